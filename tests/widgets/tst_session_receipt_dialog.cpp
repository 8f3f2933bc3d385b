/*
 * Checks the receipt summary dialog and the printing preview that follows it, against fixture
 * sessions and a fixed clock and configuration. Some tests build the dialog themselves and read
 * its labels or take pictures of it. The others start the awaited call that shows it, drive that
 * call with mouse clicks from outside, and watch a shared flag to learn when it has ended. The
 * parent window owns the dialogs, so it is closed first after each test, while the clock,
 * configuration and environment are still in place.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/ReceiptFixtures.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "screens/monitoring/SessionReceiptDialog.h"
#include "screens/monitoring/ThermalReceiptPreviewDialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Test rows carry whole receipts: addColumn and QFETCH need the type known to Qt's meta-type
// system. The macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(SessionReceipt)

namespace {

// Every non-empty label text under `root`, in the order the dialog lays them out.
QStringList texts(QWidget *root)
{
    QStringList out;
    // The search is recursive and follows the object tree, not positions on screen. Adding widgets
    // to their parents in another order changes this list, even if the dialog looks the same.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            out << label->text();
    }
    return out;
}

// Finds a dialog by its type, since the awaited call hands out no pointer to it. Hidden ones are
// passed over, so null means that none is on screen at this moment; wait with QTRY_VERIFY before
// using the result.
template <typename D>
D *shown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Runs a task to its end and then sets the flag. Both arguments are taken by value so that they
// live in the coroutine's frame: a test that fails and returns early leaves a valid flag behind
// for a call that finishes later.
QCoro::Task<> keepDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

class TestSessionReceiptDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Parent of the dialogs under test: resetting it destroys those still open.
    std::unique_ptr<QWidget> window;
    // Handed to present() by address, so it is a member and not a local: a call may still be
    // waiting when a failed check leaves the test function.
    ReceiptPrinterProvider printing;

    void openWindow(int width, int height)
    {
        // The assignment destroys the window opened before, together with its dialogs, so a test
        // can call this again to get another size.
        window = ReceiptFixtures::darkWindow(width, height);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        // Tests close their only window while the event loop is still needed. Without this, Qt
        // would ask the application to quit at that point.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        // Starts from the defaults and replaces the whole configuration, so nothing set by an
        // earlier test stays.
        AppConfig config = AppConfig::defaults();
        config.supportPhone = u"+92 300 0000000"_s;
        config.supportEmail = u"support@tavrel.example"_s;
        config.printer = u"none"_s;
        AppConfig::setCurrent(config);
        // A fixed time keeps texts and pictures that depend on the clock the same from run to run.
        Clock::set(ReceiptFixtures::kPrintedAt);
        openWindow(1440, 900);
    }

    void cleanup()
    {
        // Goes before the rest, since dialogs still open are destroyed here and their waiting
        // calls may resume.
        window.reset();
        Clock::reset();
        AppConfig::setCurrent(AppConfig::defaults());
        env.reset();
    }

    void showsTheSessionAsSettled_data()
    {
        QTest::addColumn<SessionReceipt>("receipt");
        QTest::addColumn<QStringList>("expected");
        const QStringList head = {u"TAVREL"_s, u"Snooker Club Management"_s};
        QTest::newRow("cash, member, canteen, a discount")
            << ReceiptFixtures::cashWithCanteen()
            << head
                   + QStringList{u"TABLE NAME"_s, u"Table 3"_s, u"STARTED AT"_s, u"05:00 PM"_s, u"GAMES PLAYED"_s,
                                 u"2"_s, u"TOTAL GAMES"_s, u"2"_s, u"GAME"_s, u"MODE"_s, u"COST"_s, u"Century"_s,
                                 u"Single"_s, u"PKR 200"_s, u"Frame"_s, u"Double"_s, u"PKR 301"_s,
                                 // 600 charged less 130 of canteen, not the games' 500.50
                                 u"Session Total"_s, u"PKR 470"_s, u"PLAYER:  Ali Raza"_s, u"CANTEEN ITEM"_s, u"QTY"_s,
                                 u"AMOUNT"_s, u"Cola"_s, u"2"_s, u"PKR 100"_s, u"Chips"_s, u"1"_s, u"PKR 30"_s,
                                 u"Canteen Subtotal"_s, u"PKR 130"_s, u"Total Payable"_s,
                                 u"Session + Canteen charges"_s, u"PKR 600"_s, u"CASH RECEIVED"_s,
                                 u"TAVREL - SECURE BILLING SYSTEM"_s};
        // The games cost 1500 and 0, yet the session total is 800: the charge comes from the
        // session, not from adding up the rows. The unknown game still gets a row, with a dash for
        // its name, Single and PKR 0. Without canteen items the canteen header, lines and subtotal
        // are all absent.
        QTest::newRow("khata, walk-in, no canteen, a game with nothing known")
            << ReceiptFixtures::khataWalkIn()
            << head
                   + QStringList{u"TABLE NAME"_s,
                                 u"Table 1"_s,
                                 u"STARTED AT"_s,
                                 u"09:00 AM"_s,
                                 u"GAMES PLAYED"_s,
                                 u"2"_s,
                                 u"TOTAL GAMES"_s,
                                 u"2"_s,
                                 u"GAME"_s,
                                 u"MODE"_s,
                                 u"COST"_s,
                                 u"Snooker Championship Frame Extended Session"_s,
                                 u"Double"_s,
                                 u"PKR 1500"_s,
                                 u"-"_s,
                                 u"Single"_s,
                                 u"PKR 0"_s,
                                 u"Session Total"_s,
                                 u"PKR 800"_s,
                                 u"PLAYER:  Walk-in Customer"_s,
                                 u"Total Payable"_s,
                                 u"Session charge only"_s,
                                 u"PKR 800"_s,
                                 u"ADDED TO KHATA"_s,
                                 u"TAVREL - SECURE BILLING SYSTEM"_s};
        // Both the list and the count are cleared, so both counters read 0. The game headers and
        // the Session Total line disappear with the list, while the 800 payable stays.
        SessionReceipt noGames = ReceiptFixtures::khataWalkIn();
        noGames.games.clear();
        noGames.gamesCount = 0;
        QTest::newRow("no games listed") << noGames
                                         << head
                                                + QStringList{u"TABLE NAME"_s,
                                                              u"Table 1"_s,
                                                              u"STARTED AT"_s,
                                                              u"09:00 AM"_s,
                                                              u"GAMES PLAYED"_s,
                                                              u"0"_s,
                                                              u"TOTAL GAMES"_s,
                                                              u"0"_s,
                                                              u"PLAYER:  Walk-in Customer"_s,
                                                              u"Total Payable"_s,
                                                              u"Session charge only"_s,
                                                              u"PKR 800"_s,
                                                              u"ADDED TO KHATA"_s,
                                                              u"TAVREL - SECURE BILLING SYSTEM"_s};
    }
    void showsTheSessionAsSettled()
    {
        QFETCH(SessionReceipt, receipt);
        QFETCH(QStringList, expected);
        // Built directly instead of through present(), so the test holds the pointer and decides
        // when the dialog goes.
        auto *dialog = new SessionReceiptDialog(window.get(), receipt);
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->title(), u"Session Completed"_s);
        QVERIFY(dialog->closeButton()->isVisible());
        QCOMPARE(dialog->frame()->width(), 440);
        const QStringList got = texts(dialog->content());
        // Comparing item by item first makes a failure show the first text that differs. The loop
        // stops at the shorter list, so a missing or extra label at the end is caught by the size
        // check after it.
        for (int i = 0; i < qMin(got.size(), expected.size()); ++i)
            QCOMPARE(got.at(i), expected.at(i));
        QCOMPARE(got.size(), expected.size());
        QCOMPARE(dialog->closeActionButton()->text(), u"Close"_s);
        QCOMPARE(dialog->printButton()->text(), u"Print Receipt"_s);
        // The table must exist exactly when there are canteen items; an empty one left in place
        // would fail too.
        QCOMPARE(dialog->content()->findChild<QWidget *>(u"receiptCanteenTable"_s) != nullptr,
                 !receipt.canteenItems.isEmpty());
        // Deleting it also takes it off the window's list of children, so cleanup() does not
        // delete it twice. If a check above returns early, the window deletes it instead.
        delete dialog;
    }

    void closeEndsItAndPrintReceiptLeadsToThePreview()
    {
        // Close: the summary goes, nothing follows.
        auto done = std::make_shared<bool>(false);
        // The returned task is dropped on purpose: the call has started and waits for the user,
        // and the checks below run the event loop that carries it on.
        keepDone(
            SessionReceiptDialog::present(window.get(), ReceiptFixtures::cashWithCanteen(), ReceiptFixtures::club(),
                                          &printing),
            done);
        QTRY_VERIFY(shown<SessionReceiptDialog>());
        QTest::mouseClick(shown<SessionReceiptDialog>()->closeActionButton(), Qt::LeftButton);
        QTRY_VERIFY(*done);
        QVERIFY(!shown<ThermalReceiptPreviewDialog>());

        // A tap outside the card closes it as well.
        *done = false;
        keepDone(
            SessionReceiptDialog::present(window.get(), ReceiptFixtures::cashWithCanteen(), ReceiptFixtures::club(),
                                          &printing),
            done);
        QTRY_VERIFY(shown<SessionReceiptDialog>());
        // The click goes to the dialog widget itself, which reaches beyond its card; (10, 10) is
        // near its top left corner, away from the centred buttons.
        QTest::mouseClick(shown<SessionReceiptDialog>(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(*done);
        QVERIFY(!shown<ThermalReceiptPreviewDialog>());

        // Print Receipt: the summary closes and the preview opens with the same session.
        *done = false;
        keepDone(
            SessionReceiptDialog::present(window.get(), ReceiptFixtures::cashWithCanteen(), ReceiptFixtures::club(),
                                          &printing),
            done);
        QTRY_VERIFY(shown<SessionReceiptDialog>());
        QTest::mouseClick(shown<SessionReceiptDialog>()->printButton(), Qt::LeftButton);
        QTRY_VERIFY(shown<ThermalReceiptPreviewDialog>());
        QVERIFY(!shown<SessionReceiptDialog>());
        // One call covers both dialogs: it is still waiting while the preview is open and ends
        // only after the preview's close button is pressed.
        QVERIFY(!*done);
        ThermalReceiptPreviewDialog *preview = shown<ThermalReceiptPreviewDialog>();
        const QStringList paper = texts(preview->findChild<QWidget *>(u"previewPaper"_s));
        QVERIFY(paper.contains(u"Customer: Ali Raza"_s));
        QVERIFY(paper.contains(u"GREEN BAIZE CLUB"_s));
        // contains() compares whole entries, so the two leading spaces that indent the item are
        // part of what is checked.
        QVERIFY(paper.contains(u"  Cola x2"_s));
        QTest::mouseClick(preview->findChild<QAbstractButton *>(u"previewCloseButton"_s), Qt::LeftButton);
        QTRY_VERIFY(*done);
    }

    // The window closes under an open summary or preview (the program quits, the shell is
    // rebuilt): the dialog goes with it and the waiting call ends without touching it.
    void windowClosedUnderTheDialogs_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("summary") << false;
        QTest::newRow("preview") << true;
    }
    void windowClosedUnderTheDialogs()
    {
        QFETCH(bool, preview);
        auto done = std::make_shared<bool>(false);
        keepDone(
            SessionReceiptDialog::present(window.get(), ReceiptFixtures::cashWithCanteen(), ReceiptFixtures::club(),
                                          &printing),
            done);
        QTRY_VERIFY(shown<SessionReceiptDialog>());
        if (preview) {
            QTest::mouseClick(shown<SessionReceiptDialog>()->printButton(), Qt::LeftButton);
            QTRY_VERIFY(shown<ThermalReceiptPreviewDialog>());
        }
        // The call is suspended at this point, and the dialog it waits for is destroyed as a child
        // of the window. The call must notice that and finish, or the flag stays false and the
        // next check times out.
        window.reset();
        QTRY_VERIFY(*done);
        QTest::qWait(50); // deferred deletions run: none may reach a dialog that is gone
        openWindow(1440, 900);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<SessionReceipt>("receipt");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide, cash") << 1440 << ReceiptFixtures::cashWithCanteen() << u"summary-cash-1440x900"_s;
        QTest::newRow("narrow, cash") << 800 << ReceiptFixtures::cashWithCanteen() << u"summary-cash-800x900"_s;
        QTest::newRow("wide, khata") << 1440 << ReceiptFixtures::khataWalkIn() << u"summary-khata-1440x900"_s;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(SessionReceipt, receipt);
        QFETCH(QString, name);
        // Replaces the 1440 wide window from init() with one of the row's width.
        openWindow(width, 900);
        auto *dialog = new SessionReceiptDialog(window.get(), receipt);
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        // Gives pending layout and paint events time to run before the picture is taken.
        QTest::qWait(50);
        // The window is passed, not the dialog. The first row is stored as
        // receipt/summary-cash-1440x900.png.
        QVERIFY(saveShot(window.get(), u"receipt/"_s + name + u".png"_s));
        delete dialog;
    }
};

QTEST_MAIN(TestSessionReceiptDialog)
#include "tst_session_receipt_dialog.moc"
