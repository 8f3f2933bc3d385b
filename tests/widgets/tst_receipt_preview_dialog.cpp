/*
 * Drives the receipt preview as a user would: it opens the dialog on a window, reads its labels,
 * presses its buttons and compares the outcome with the printed text, the printer log or a
 * listening fake printer. init() gives every test a new environment, provider and window, and
 * open() joins them into a dialog whose parts are then found by object name. A message handler
 * installed once for the whole run collects the printer's log lines in a shared list. That list is
 * emptied before each test, so the number of jobs it shows belongs to the running test. Printing
 * goes on in the event loop, so results are polled with the QTRY macros, while plain checks right
 * after a click cover what must change at once.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/EscPosReader.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/PrinterListener.h"
#include "fixtures/ReceiptFixtures.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "providers/ReceiptPrinterProvider.h"
#include "screens/monitoring/ThermalReceiptPreviewDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Test data columns carry these types through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(SessionReceipt)
Q_DECLARE_METATYPE(ClubSettingsModel)

namespace {

// Walks the object tree depth first, so the order is that in which the widgets hang under their
// parents, not their position on screen. The expected lists below rely on that order. The root
// must not be null.
QStringList texts(QWidget *root)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Labels without text are no lines of the receipt. One that shows a pixmap drops out here
        // too, because its text is empty.
        if (!label->text().isEmpty())
            out << label->text();
    }
    return out;
}

// One list shared by the message handler, which appends, and the tests, which read and clear it.
// Being a static inside a function, it is built on first use, however early a message comes.
QStringList &printerLog()
{
    static QStringList lines;
    return lines;
}

// The handler that was active before keepPrinterLines(). It is null until initTestCase() has run,
// hence the check before forwarding.
QtMessageHandler previousHandler = nullptr;

// Keeps lines by their prefix, whatever their type, and passes on everything but debug messages. A
// printer warning is therefore both stored and forwarded, while a debug message without the prefix
// ends here.
void keepPrinterLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(u"[PRINTER]"_s))
        printerLog() << message;
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

// Counts whole lines equal to this text, the three spaces included, so rewording the log message
// would make every count 0. The cast gives QCOMPARE the same type as the int literals it is
// compared with.
int jobsStarted()
{
    return int(printerLog().count(u"[PRINTER]   printSessionReceipt() called"_s));
}

PrinterSettings network(const QString &address)
{
    return *PrinterSettings::fromText(address);
}

// A divider reads as the character it is drawn with, whatever its width.
bool isRule(const QString &line)
{
    // The length is tested first, so front() is not reached on an empty line. A row of 36 dashes
    // passes, as 36 of its 36 characters equal the first; "- (Single)" is long enough with 10
    // characters but holds only one dash.
    return line.size() >= 8 && line.count(line.front()) == line.size()
           && (line.front() == QChar(0x2500) || line.front() == u'-');
}

// Makes two layouts comparable by dropping all that depends on width. Padding between a name and
// its price shrinks to one space, a name wrapped over two lines joins up again, and a divider
// becomes a mark such as [rule -], which keeps its character and place but not its length.
QString words(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << (isRule(line.trimmed()) ? u"[rule "_s + line.trimmed().front() + u']' : line.simplified());
    return out.join(u' ').simplified();
}

} // namespace

class TestReceiptPreviewDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Every dialog is opened on this window. A test that needs another size replaces it through
    // openWindow().
    std::unique_ptr<QWidget> window;
    // Dialogs receive this as a raw pointer when they are made, so a test that wants its own setup
    // must replace it before calling open().
    std::unique_ptr<ReceiptPrinterProvider> printing;

    // Assigning the new window destroys the previous one. A failed QVERIFY leaves only this
    // helper: the failure is recorded, but the caller runs on.
    void openWindow(int width, int height)
    {
        window = ReceiptFixtures::darkWindow(width, height);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Returns while the dialog is still opening, since open() does not block; callers wait for
    // isVisible() before they click. The dialog is the caller's to delete.
    ThermalReceiptPreviewDialog *open(PrinterSettings printer,
                                      SessionReceipt receipt = ReceiptFixtures::cashWithCanteen(),
                                      ClubSettingsModel club = ReceiptFixtures::club())
    {
        auto *dialog = new ThermalReceiptPreviewDialog(window.get(), std::move(receipt), std::move(club), printing.get(),
                                                      printer);
        dialog->open();
        return dialog;
    }

    // Looks the button up anew on each call and gives null if the dialog has none of that name.
    static QAbstractButton *printButton(QWidget *dialog)
    {
        return dialog->findChild<QAbstractButton *>(u"previewPrintButton"_s);
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        // Each test destroys its window. With the default setting, closing the last one would ask
        // the application to quit while later tests still need the event loop.
        qApp->setQuitOnLastWindowClosed(false);
        // The call returns the handler it replaces, which keepPrinterLines() needs for passing on
        // warnings.
        previousHandler = qInstallMessageHandler(keepPrinterLines);
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        AppConfig config = AppConfig::defaults();
        // Phone and email come back as lines of the expected paper, in the tail that both data
        // rows share.
        config.supportPhone = u"+92 300 0000000"_s;
        config.supportEmail = u"support@tavrel.example"_s;
        AppConfig::setCurrent(config);
        // The paper's date line follows this clock, not the session: the khata row shows 19:05
        // although its session ended at 09:00 AM. Without a fixed time the expected text would
        // change with every run.
        Clock::set(ReceiptFixtures::kPrintedAt);
        printerLog().clear();
        printing = std::make_unique<ReceiptPrinterProvider>();
        openWindow(1440, 900);
    }

    void cleanup()
    {
        // The window goes before the provider, because dialogs opened on it were given the
        // provider's raw pointer. Clock and configuration are shared by the whole process, so they
        // are put back for the next test.
        window.reset();
        printing.reset();
        Clock::reset();
        AppConfig::setCurrent(AppConfig::defaults());
        env.reset();
    }

    // Each row lists the label texts in order, a name and its price being two entries. Dividers
    // are 36 characters wide on screen.
    void showsThePaperLineByLine_data()
    {
        QTest::addColumn<SessionReceipt>("receipt");
        QTest::addColumn<ClubSettingsModel>("club");
        QTest::addColumn<QStringList>("expected");
        const QString line(36, QChar(0x2500));
        const QString dashes(36, u'-');
        // The first entry is one label holding a line break, so it counts as a single line in the
        // comparison.
        const QStringList tail = {u"A receipt or proof of purchase\nmust accompany returns."_s,
                                  u"Thank you for shopping with us!"_s,
                                  line,
                                  u"Powered by KESTRAN"_s,
                                  u"+92 300 0000000"_s,
                                  u"Email us:"_s,
                                  u"support@tavrel.example"_s};
        // The canteen adds up to 100.00 + 30.00 = 130.00, but the games and canteen together make
        // 630.50 while both totals read 600.00: the totals are not the sum of the lines above
        // them. From 05:00 PM to 07:05 PM gives 2h 5m.
        QTest::newRow("cash, member, canteen") << ReceiptFixtures::cashWithCanteen() << ReceiptFixtures::club()
                                               << QStringList{u"We're here to help"_s,
                                                              u"GREEN BAIZE CLUB"_s,
                                                              u"Green Baize Club"_s,
                                                              u"Phone: 0300 1234567"_s,
                                                              u"We proudly support local businesses"_s,
                                                              line,
                                                              u"Tax Invoice / Receipt"_s,
                                                              u"7/3/2025 19:05"_s,
                                                              u"Customer: Ali Raza"_s,
                                                              line,
                                                              u"Century (Single)"_s,
                                                              u"200.00 PKR"_s,
                                                              u"Frame (Double)"_s,
                                                              u"300.50 PKR"_s,
                                                              dashes,
                                                              u"CANTEEN ITEMS"_s,
                                                              dashes,
                                                              u"  Cola x2"_s,
                                                              u"100.00 PKR"_s,
                                                              u"  Chips x1"_s,
                                                              u"30.00 PKR"_s,
                                                              u"Canteen Total"_s,
                                                              u"130.00 PKR"_s,
                                                              line,
                                                              u"Sub Total"_s,
                                                              u"600.00 PKR"_s,
                                                              u"Total"_s,
                                                              u"600.00 PKR"_s,
                                                              u"CASH RECEIVED"_s,
                                                              line,
                                                              u"Started At"_s,
                                                              u"05:00 PM"_s,
                                                              u"Finished At"_s,
                                                              u"07:05 PM"_s,
                                                              u"Duration"_s,
                                                              u"2h 5m"_s,
                                                              line}
                                                      + tail;
        // Covers the fallbacks. Empty settings give a default club name and no phone line, a
        // receipt without canteen items has no dashed block, and a game without a name shows a
        // dash. Both times read 09:00 AM, yet the duration is not zero: below a minute it is given
        // in seconds.
        QTest::newRow("khata, walk-in, club without settings")
            << ReceiptFixtures::khataWalkIn() << ClubSettingsModel::empty()
            << QStringList{u"We're here to help"_s,
                           u"TAVREL"_s,
                           u"Tavrel"_s,
                           u"We proudly support local businesses"_s,
                           line,
                           u"Tax Invoice / Receipt"_s,
                           u"7/3/2025 19:05"_s,
                           u"Customer: Walk-in Customer"_s,
                           line,
                           u"Snooker Championship Frame Extended Session (Double)"_s,
                           u"1500.00 PKR"_s,
                           u"- (Single)"_s,
                           u"0.00 PKR"_s,
                           line,
                           u"Sub Total"_s,
                           u"800.00 PKR"_s,
                           u"Total"_s,
                           u"800.00 PKR"_s,
                           u"ADDED TO KHATA (UDHAAR)"_s,
                           line,
                           u"Started At"_s,
                           u"09:00 AM"_s,
                           u"Finished At"_s,
                           u"09:00 AM"_s,
                           u"Duration"_s,
                           u"59s"_s,
                           line}
                   + tail;
    }
    void showsThePaperLineByLine()
    {
        QFETCH(SessionReceipt, receipt);
        QFETCH(ClubSettingsModel, club);
        QFETCH(QStringList, expected);
        // Default printer settings name no printer, which puts the dialog into its debug mode; the
        // header and status checks below depend on that.
        ThermalReceiptPreviewDialog *dialog = open(PrinterSettings{}, receipt, club);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->frame()->width() <= 380);
        const QStringList got = texts(dialog->findChild<QWidget *>(u"previewPaper"_s));
        // Lines are compared before the counts, so a missing line is reported as the first text
        // that differs and not just as a wrong number. qMin() keeps at() within the shorter list.
        for (int i = 0; i < qMin(got.size(), expected.size()); ++i)
            QCOMPARE(got.at(i), expected.at(i));
        QCOMPARE(got.size(), expected.size());
        QVERIFY(dialog->findChild<QWidget *>(u"previewPaperScroll"_s)->height() <= 500);

        const QStringList header = texts(dialog->findChild<QWidget *>(u"previewHeader"_s));
        QCOMPARE(header, QStringList({u"Receipt Preview"_s, u"DEBUG MODE"_s}));
        QCOMPARE(dialog->statusText(), u"Debug: prints to console"_s);
        QCOMPARE(printButton(dialog)->text(), u"Print"_s);
        delete dialog;
    }

    // The preview draws the printed receipt's own lines. Leaving out what only the
    // paper carries and undoing the preview's known differences (the club's name
    // again where the paper has its address, "(UDHAAR)" on a khata payment), both
    // read word for word alike, line after line.
    void previewAndPaperAgreeLineForLine_data()
    {
        QTest::addColumn<SessionReceipt>("receipt");
        QTest::addColumn<ClubSettingsModel>("club");
        QTest::newRow("cash, member, canteen, address")
            << ReceiptFixtures::cashWithCanteen() << ReceiptFixtures::club();
        QTest::newRow("khata, walk-in, no settings") << ReceiptFixtures::khataWalkIn() << ClubSettingsModel::empty();
        // Charges 100 where the canteen alone comes to 130.00, leaving 100 - 130 = -30 for the
        // games. Its club has an address but no phone, so the address line is left out of the
        // comparison while no phone line may appear on either side.
        SessionReceipt discounted = ReceiptFixtures::cashWithCanteen();
        discounted.chargedAmount = 100;
        discounted.paymentMode = ReceiptPaymentMode::khata;
        QTest::newRow("khata, discount below the canteen, no phone")
            << discounted << ClubSettingsModel({.clubName = u"Green Baize Club"_s, .address = u"12 Mall Road"_s});
    }
    void previewAndPaperAgreeLineForLine()
    {
        QFETCH(SessionReceipt, receipt);
        QFETCH(ClubSettingsModel, club);
        // Paper and preview start from the same receipt and club, so a difference in the text can
        // only come from how each lays it out.
        const SessionReceiptInput input = receipt.printInput(club);
        PrintJournal journal;
        // Only the text layout is used here; nothing is sent to a printer.
        const QStringList paper = ThermalPrinterService(journal).receiptText(input).split(u'\n');

        QStringList printed;
        for (int i = 0; i < paper.size(); ++i) {
            const QString line = paper.at(i).trimmed();
            // value() gives an empty string past the end, so the last line needs no special case.
            const QString next = paper.value(i + 1).trimmed();
            if (line.isEmpty() || line.startsWith(u"Session Total"_s) || line.startsWith(u"Games: "_s))
                continue;
            // Tied to the fourth line of the paper, so the same text further down would still be
            // compared.
            if (i == 3 && !input.clubAddress.isEmpty() && line == input.clubAddress)
                continue; // the address line; the preview has the name again (below)
            // The name alone is not enough: it must be followed by a dashed line. Stepping i
            // consumes that rule as well, which would otherwise be left over with no partner in
            // the preview.
            if (line == input.tableName && next.startsWith(u'-')) {
                ++i; // the table's heading and the rule under it
                continue;
            }
            // last() is the last line kept, not the last one read, so skipped lines in between do
            // not hide the canteen total. It needs a kept line before the first dashed rule, which
            // the club's heading provides. Dividers of the other character do not start with a
            // dash and stay in for the count at the end.
            if (line.startsWith(u'-') && isRule(line)
                && (next.startsWith(u"Session Total"_s) || printed.last().startsWith(u"Canteen Total"_s)))
                continue; // the rules around the session's total, and the one closing the canteen
            printed << line;
        }

        ThermalReceiptPreviewDialog *dialog = open(PrinterSettings{}, receipt, club);
        QTRY_VERIFY(dialog->isVisible());
        QStringList shown = texts(dialog->findChild<QWidget *>(u"previewPaper"_s));
        delete dialog;
        // The third label is the name in its normal spelling, after the capitals. It is checked
        // before it is removed, so the removal cannot hide a wrong line.
        QCOMPARE(shown.at(2), input.clubName);
        shown.removeAt(2);
        // Changes only the matching text, so a cash receipt passes through untouched.
        shown.replaceInStrings(u"ADDED TO KHATA (UDHAAR)"_s, u"ADDED TO KHATA"_s);

        // Widths are lost in words(), so the divider count after this also pins them: 36
        // characters on screen against 48 on paper.
        QCOMPARE(words(shown), words(printed));
        // Same dividers in the same places, only narrower on screen.
        QCOMPARE(shown.count(QString(36, QChar(0x2500))), printed.count(QString(48, QChar(0x2500))));
    }

    void logOnlyPrintSaysSentAndClosesASecondLater()
    {
        // A QPointer turns null when its dialog is destroyed, so the delete at the end cannot hit
        // it a second time.
        QPointer<ThermalReceiptPreviewDialog> dialog = open(PrinterSettings{});
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(printButton(dialog), Qt::LeftButton);
        QTRY_COMPARE(dialog->statusText(), u"✅ Sent to console log"_s);
        QCOMPARE(jobsStarted(), 1);
        QVERIFY(printerLog().contains(u"[PRINTER] ✅ Print job complete (DEBUG — no real printer)"_s));
        // Success must stay readable for a moment, so the dialog may not vanish together with the
        // status change. The wait after this allows 3 seconds for a close expected after one.
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 3000);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        delete dialog;
    }

    void oneJobPerPressOnARealPrinter()
    {
        PrinterListener printer;
        QPointer<ThermalReceiptPreviewDialog> dialog = open(network(printer.address()));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(texts(dialog->findChild<QWidget *>(u"previewHeader"_s)), QStringList({u"Receipt Preview"_s}));
        QCOMPARE(dialog->statusText(), u"Printer: "_s + printer.address());
        // The spy has to be connected before the first click, or an early signal would be missed.
        QSignalSpy finished(dialog.data(), &ThermalReceiptPreviewDialog::printFinished);

        QAbstractButton *print = printButton(dialog);
        QTest::mouseClick(print, Qt::LeftButton);
        // Checked without waiting: the click itself must switch the state and disable the button,
        // before the event loop runs again. Otherwise a quick second press could start another
        // job.
        QCOMPARE(dialog->state(), ThermalReceiptPreviewDialog::State::Printing);
        QVERIFY(!print->isEnabled());
        QCOMPARE(print->text(), u"Printing..."_s);
        // Two more presses while the button is disabled; the counts below show that they started
        // nothing.
        QTest::mouseClick(print, Qt::LeftButton);
        QTest::mouseClick(print, Qt::LeftButton);

        QTRY_COMPARE(dialog->statusText(), u"✅ Sent to printer"_s);
        QVERIFY(printer.waitForJobs(1));
        // Leaves time for a surplus connection or signal to arrive, as the counts would otherwise
        // be taken too early to notice one.
        QTest::qWait(100);
        QCOMPARE(printer.connections(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(jobsStarted(), 1);
        const EscPosJob job = EscPosJob::read(printer.jobs().first());
        QVERIFY(job.complete);
        // The paper is 48 characters wide and these lines are centred: "Customer: Ali Raza" has
        // 18, so (48 - 18) / 2 = 15 spaces precede it, and the 16 of the club's name get 16.
        QVERIFY(job.text.contains(u"               Customer: Ali Raza\n"_s));
        QVERIFY(job.text.contains(u"                GREEN BAIZE CLUB\n"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 3000);
        delete dialog;
    }

    void aFailedPrintSaysWhyAndMayBeTriedAgain()
    {
        // Nothing listens on this port, so the connection is refused and the test need not wait
        // for a timeout.
        const quint16 port = PrinterListener::closedPort();
        QPointer<ThermalReceiptPreviewDialog> dialog = open(network(u"127.0.0.1:%1"_s.arg(port)));
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(printButton(dialog), Qt::LeftButton);
        const QString failure = u"Printer at 127.0.0.1:%1 refused the connection. Is it switched on?"_s.arg(port);
        QTRY_COMPARE(dialog->failureText(), failure);
        QCOMPARE(dialog->statusText(), u"Print failed"_s);
        QCOMPARE(dialog->state(), ThermalReceiptPreviewDialog::State::Failed);
        QVERIFY(dialog->findChild<QWidget *>(u"previewFailure"_s)->isVisible());
        QVERIFY(printButton(dialog)->isEnabled());
        QCOMPARE(printButton(dialog)->text(), u"Print"_s);
        // Longer than the second after which a successful print closes the dialog.
        QTest::qWait(1300);
        QVERIFY(dialog->isVisible()); // no closing on a failure: the staff must see it
        QTest::mouseClick(printButton(dialog), Qt::LeftButton);
        // The job count is awaited first, because a Failed state alone could be left from the
        // first attempt.
        QTRY_COMPARE(jobsStarted(), 2);
        QTRY_COMPARE(dialog->state(), ThermalReceiptPreviewDialog::State::Failed);
        QCOMPARE(dialog->failureText(), failure);
        delete dialog;
    }

    void closingWhilePrintingLeavesTheJobToFinishAlone()
    {
        PrinterListener printer;
        FakeHttpServer service;
        service.useAsService();
        // A slow logo keeps the job busy while the preview is closed.
        service.on("GET", "/storage/logos/club.png", FakeResponse::raw(404, "").after(2000));
        // The logo's answer takes 2000 ms but the job waits only 400 ms for it. That is long
        // enough to close the preview in the middle of the job, which then goes on without the
        // logo. The provider is replaced before open(), which hands its pointer to the dialog.
        printing = std::make_unique<ReceiptPrinterProvider>(
            ReceiptPrinterProvider::Setup{.logoTimeout = 400ms, .printerTimeout = 2000ms});
        const ClubSettingsModel club({.clubName = u"Green Baize Club"_s, .logo = u"logos/club.png"_s});
        QPointer<ThermalReceiptPreviewDialog> dialog = open(network(printer.address()),
                                                            ReceiptFixtures::cashWithCanteen(), club);
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(printButton(dialog), Qt::LeftButton);
        QCOMPARE(dialog->state(), ThermalReceiptPreviewDialog::State::Printing);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(u"previewCloseButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        // From here the job has no dialog to report to. The provider lives until cleanup(), so the
        // job can still finish.
        delete dialog;
        QVERIFY(printer.waitForJobs(1));
        // Polled, since the printer may have all its bytes before the job writes its closing line.
        QTRY_VERIFY(printerLog().contains(u"[PRINTER] ✅ Print job complete (sent to %1)"_s.arg(printer.address())));
        QVERIFY(EscPosJob::read(printer.jobs().first()).complete);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide") << 1440 << false << u"preview-1440x900"_s;
        QTest::newRow("narrow") << 800 << false << u"preview-800x900"_s;
        QTest::newRow("wide, failed print") << 1440 << true << u"preview-failed-1440x900"_s;
        QTest::newRow("narrow, failed print") << 800 << true << u"preview-failed-800x900"_s;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, failed);
        QFETCH(QString, name);
        // Replaces the 1440 wide window from init() with one of the row's width.
        openWindow(width, 900);
        // A closed port brings about the failed state; default settings leave the dialog in debug
        // mode with nothing printed.
        const PrinterSettings printer = failed ? network(u"127.0.0.1:%1"_s.arg(PrinterListener::closedPort()))
                                               : PrinterSettings{};
        ThermalReceiptPreviewDialog *dialog = open(printer);
        QTRY_VERIFY(dialog->isVisible());
        if (failed) {
            QTest::mouseClick(printButton(dialog), Qt::LeftButton);
            QTRY_COMPARE(dialog->state(), ThermalReceiptPreviewDialog::State::Failed);
        }
        // Lets pending layout and painting finish before the picture is taken.
        QTest::qWait(50);
        QVERIFY(saveShot(window.get(), u"receipt/"_s + name + u".png"_s));
        delete dialog;
    }
};

// Q_OBJECT stands in a source file here, so the moc output has to be included at the end, after
// the class it refers to.
QTEST_MAIN(TestReceiptPreviewDialog)
#include "tst_receipt_preview_dialog.moc"
