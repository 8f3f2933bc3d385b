#include "widgets/MonitoringTestBed.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "fixtures/Screenshot.h"
#include "screens/monitoring/TableHistoryDialog.h"
#include "screens/monitoring/DashboardGate.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A game without an end and a total stands for one still running.
GameModel game(qint64 tableId, const QString &start, std::optional<QString> end, std::optional<double> total,
               const QString &mode = QStringLiteral("Single"))
{
    return GameModel({.tableId = tableId,
                      .snookerClubId = 7,
                      .gameType = QStringLiteral("Frame"),
                      .playerMode = mode,
                      .startTime = start,
                      .endTime = end,
                      .pricePerMinute = 200,
                      .totalPrice = total});
}

// Gathers one column of the history: the rows share object names, so each name gives one text per
// row, in the order findChildren() returns them.
QStringList texts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        if (!label->isHidden() || label->parentWidget()->isVisible())
            out << label->text();
    return out;
}

} // namespace

// Each run gets a fresh bed, and a window whose navigator already shows the monitoring route;
// dialogs are opened on behalf of that screen.
class TestTableHistoryDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // navigator and caller point into this window and are valid only as long as it is.
    std::unique_ptr<QWidget> window;
    Navigator *navigator = nullptr;
    QWidget *caller = nullptr;

private slots:
    void initTestCase() { prepareApplication(); }
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        auto *layout = new QVBoxLayout(window.get());
        // No real screen is built: a label with the route's name is enough, as the tests ask the
        // navigator for the route and its arguments.
        navigator = new Navigator([](const QString &name, const QVariantMap &args) -> QWidget * {
            auto *label = new QLabel(name);
            label->setProperty("initialTab", args.value(QStringLiteral("initialTab")));
            return label;
        });
        layout->addWidget(navigator);
        navigator->pushNamed(AppRoutes::monitoring);
        caller = navigator->currentScreen();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The PIN function goes first because it is static and refers to a local variable of the
    // finished test. The window goes before the bed because the dialog was given the bed's games
    // provider.
    void cleanup()
    {
        DashboardGate::setPinCheck({});
        window.reset();
        bed.reset();
    }

    void tableWithoutGamesSaysSo()
    {
        showHistoryDialog(caller, bed->games.get(), QStringLiteral("Table 01"), 1);
        TableHistoryDialog *dialog = nullptr;
        // The macro repeats the assignment until it yields a dialog; the inner parentheses mark it
        // as an intended assignment and not a comparison.
        QTRY_VERIFY((dialog = shownDialog<TableHistoryDialog>()));
        QCOMPARE(dialog->title(), QStringLiteral("Session History"));
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("historyEmpty"))->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("historyEmptyText"))->text(),
                 QStringLiteral("No sessions found for this table"));
        dialog->reject();
    }

    void rowsShowTimesDurationAndAmount()
    {
        auto &repo = GameRepository::instance();
        // From 00:15 to 02:20 is 125 minutes, shown as "2h 5m"; the amount 900.4 is shown as 900.
        repo.createGame(game(1, QStringLiteral("2025-03-07 00:15:00"), QStringLiteral("2025-03-07 02:20:00"), 900.4));
        // Lasts 45 seconds, so start and end read the same minute and the duration falls back to
        // seconds.
        repo.createGame(game(1, QStringLiteral("2025-03-07 19:05:00"), QStringLiteral("2025-03-07 19:05:45"), 200,
                             QStringLiteral("Double")));
        repo.createGame(game(1, QStringLiteral("2025-03-07 21:00:00"), std::nullopt, std::nullopt));
        // Belongs to another table; its 500 must not turn up in the three-row lists below.
        repo.createGame(game(2, QStringLiteral("2025-03-07 10:00:00"), QStringLiteral("2025-03-07 11:00:00"), 500));
        showHistoryDialog(caller, bed->games.get(), QStringLiteral("Table 01"), 1);
        TableHistoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<TableHistoryDialog>()));
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("historyList"))->isVisible());
        // Newest first; the running game shows "--" and 0.
        QCOMPARE(texts(dialog, QStringLiteral("historyStart")),
                 QStringList({"9:00 PM | 7 Mar", "7:05 PM | 7 Mar", "12:15 AM | 7 Mar"}));
        QCOMPARE(texts(dialog, QStringLiteral("historyEnd")), QStringList({"--", "7:05 PM", "2:20 AM"}));
        QCOMPARE(texts(dialog, QStringLiteral("historyDuration")), QStringList({"--", "45s", "2h 5m"}));
        QCOMPARE(texts(dialog, QStringLiteral("historyAmount")), QStringList({"Rs 0", "Rs 200", "Rs 900"}));
        QCOMPARE(texts(dialog, QStringLiteral("historyMode")), QStringList({"Single", "Double", "Single"}));
        QTest::qWait(30);
        saveShot(window.get(), QStringLiteral("monitoring/dialog_table_history.png"));
        dialog->reject();
    }

    // The provider holds one history at a time: a second table's dialog must
    // never show what the first one loaded.
    void secondTableNeverShowsTheFirstTablesGames()
    {
        auto &repo = GameRepository::instance();
        repo.createGame(game(1, QStringLiteral("2025-03-07 10:00:00"), QStringLiteral("2025-03-07 11:00:00"), 500));
        showHistoryDialog(caller, bed->games.get(), QStringLiteral("Table 01"), 1);
        TableHistoryDialog *first = nullptr;
        QTRY_VERIFY((first = shownDialog<TableHistoryDialog>()));
        // Waits until the first history is really loaded; otherwise the provider would hold
        // nothing that could leak into the second dialog.
        QTRY_COMPARE(texts(first, QStringLiteral("historyAmount")), QStringList({"Rs 500"}));
        first->reject();
        QTRY_VERIFY(!shownDialog<TableHistoryDialog>());

        showHistoryDialog(caller, bed->games.get(), QStringLiteral("Table 02"), 2);
        TableHistoryDialog *second = nullptr;
        QTRY_VERIFY((second = shownDialog<TableHistoryDialog>()));
        // Checked at once, while the second table's own load may still be running: this is the
        // moment when old rows would show.
        QVERIFY(texts(second, QStringLiteral("historyAmount")).isEmpty());
        QTRY_VERIFY(second->findChild<QWidget *>(QStringLiteral("historyEmpty"))->isVisible());
        QVERIFY(texts(second, QStringLiteral("historyAmount")).isEmpty());
        second->reject();
    }

    void viewFullHistoryPassesThePinCheck_data()
    {
        QTest::addColumn<bool>("passed");
        QTest::newRow("PIN refused") << false;
        QTest::newRow("PIN accepted") << true;
    }
    void viewFullHistoryPassesThePinCheck()
    {
        QFETCH(bool, passed);
        int asked = 0;
        // Answers in place of the PIN prompt and counts the calls, so that a check skipped or
        // asked twice is noticed.
        DashboardGate::setPinCheck([&asked, passed](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            co_return passed;
        });
        showHistoryDialog(caller, bed->games.get(), QStringLiteral("Table 01"), 1);
        TableHistoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<TableHistoryDialog>()));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("viewFullHistoryButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(asked, 1);
        // The history closes whether the PIN is accepted or refused.
        QTRY_VERIFY(!shownDialog<TableHistoryDialog>());
        // Gives a late navigation time to happen, so the refused case does not pass merely because
        // it looked too early.
        QTest::qWait(20);
        if (passed) {
            QCOMPARE(navigator->currentRoute(), AppRoutes::dashboard);
            // The dashboard is told which tab to open through its route arguments; the history
            // button asks for tab 5.
            QCOMPARE(navigator->currentArguments().value(QStringLiteral("initialTab")).toInt(), 5);
        } else {
            QCOMPARE(navigator->currentRoute(), AppRoutes::monitoring);
        }
    }
};

QTEST_MAIN(TestTableHistoryDialog)
#include "tst_table_history_dialog.moc"
