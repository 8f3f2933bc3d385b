/*
 * Checks the dashboard's overview tab: how amounts and durations are written, what the sales,
 * recent sessions and top tables show, and how the sync button, spinner and error box behave. A
 * test seeds tables through the bed and games through store(), then openTab() builds the tab over
 * the providers made in init() and waits for loading to end. Results are read from child widgets
 * by object name, so renaming a widget breaks the tests that look for it. For the sync test the
 * real runs are swapped for one that waits on a Gate, and cleanup() takes that swap back.
 */
#include "widgets/MonitoringTestBed.h"

#include "database/dao/GameDao.h"
#include "database/sync/SyncService.h"
#include "fixtures/Screenshot.h"
#include "providers/DashboardProvider.h"
#include "providers/SettingsProvider.h"
#include "screens/dashboard/tabs/overview/OverviewFigures.h"
#include "screens/dashboard/tabs/overview/OverviewTab.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Writes a game straight to the database, past the providers, so the tests call it before
// openTab(). A running game passes nullopt for both end and total. The creation time equals the
// start, so sorting by either gives the same order.
qint64 store(qint64 table, const QString &start, std::optional<QString> end, std::optional<double> total)
{
    return GameDao::instance().insertOrReplace(GameModel({.tableId = table,
                                                          .snookerClubId = 7,
                                                          .gameType = u"Frame"_s,
                                                          .playerMode = u"Single"_s,
                                                          .startTime = start,
                                                          .endTime = end,
                                                          .pricePerMinute = 200,
                                                          .totalPrice = total,
                                                          .createdAt = start}));
}

// Collects the labels of one name that are not hidden inside root, in object tree order.
// Comparisons with ordered lists therefore also check the order of the rows.
QStringList texts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        if (label->isVisibleTo(root))
            out << label->text();
    return out;
}

// Holds a sync run until the test lets it finish.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Wakes a run that is already waiting. A signal is not remembered, so opening the gate before
    // the run reaches its co_await would leave that run waiting for the next call.
    void open() { emit opened(); }
signals:
    void opened();
};

} // namespace

// The overview tab on a club whose clock stands at Friday 7 March 2025, 21:05.
class TestOverviewTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<SettingsProvider> settings;
    // Built on raw pointers into the bed and the settings, so it must be destroyed before both.
    std::unique_ptr<DashboardProvider> dashboard;
    // Holds the tab, which points at the dashboard and the bed's providers; it has to go first.
    std::unique_ptr<QWidget> window;
    // Owned by the window; valid from openTab() until cleanup().
    OverviewTab *tab = nullptr;

    // Needs the data to be seeded already. The default size gives the desktop layout, and a test
    // resizes the window to reach the narrow one.
    void openTab(QSize size = {1440, 900})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        tab = new OverviewTab(dashboard.get(), bed->games.get(), bed->tables.get(), bed->pricelists.get(),
                              window.get());
        layout->addWidget(tab);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The dashboard and the games load separately, so both must be done before figures are
        // read; the short pause after it lets pending updates settle.
        QTRY_VERIFY(!dashboard->isLoading() && !bed->games->isLoading());
        QTest::qWait(30);
    }

    // Reads the first label of that name, visible or not. The name must exist, as the result of
    // the search is used without a check.
    QString value(const QString &name) const { return tab->findChild<QLabel *>(name)->text(); }

private slots:
    void initTestCase() { prepareApplication(); }
    void init()
    {
        // The bed comes first because the dashboard provider takes pointers into it.
        bed = std::make_unique<MonitoringTestBed>();
        settings = std::make_unique<SettingsProvider>();
        dashboard = std::make_unique<DashboardProvider>(bed->pricelists.get(), settings.get(), bed->tables.get());
    }
    void cleanup()
    {
        // The service is shared by all tests and a test's run refers to that test's locals, so the
        // run is removed before anything else.
        SyncService::instance().setRunsForTesting(std::nullopt);
        // Takes the objects down in the reverse order of their creation, users before what they
        // use.
        window.reset();
        tab = nullptr;
        dashboard.reset();
        settings.reset();
        bed.reset();
    }

    // Rounding comes before grouping: 999.5 becomes 1000 and so gets its comma, while 999.4 stays
    // 999. Negative amounts are not grouped, so -1500 has no comma.
    void numberForm_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded up, grouped") << 1234.6 << u"1,235"_s;
        QTest::newRow("rounded down") << 999.4 << u"999"_s;
        QTest::newRow("just a thousand") << 999.5 << u"1,000"_s;
        QTest::newRow("twelve thousand") << 12000.0 << u"12,000"_s;
        QTest::newRow("millions") << 1234567.0 << u"1,234,567"_s;
        QTest::newRow("negative, no separators") << -1500.0 << u"-1500"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
    }
    void numberForm()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(overviewFigures::fmt(amount), text);
        // The money form is the plain number with "Rs. " in front, so 1234.6 reads "Rs. 1,235".
        QCOMPARE(overviewFigures::money(amount), u"Rs. "_s + text);
    }

    // Seconds are dropped, not rounded: 59 minutes 59 seconds is "59m", and 1:05:30 is "1h 5m".
    // The hour part starts at 60 minutes. A missing or unreadable end gives "0m" rather than an
    // error.
    void durations_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("59m 59s") << u"2025-03-07 10:00:00"_s << u"2025-03-07 10:59:59"_s << u"59m"_s;
        QTest::newRow("an hour") << u"2025-03-07 10:00:00"_s << u"2025-03-07 11:00:00"_s << u"1h 0m"_s;
        QTest::newRow("1h 5m") << u"2025-03-07 10:00:00"_s << u"2025-03-07 11:05:30"_s << u"1h 5m"_s;
        QTest::newRow("running") << u"2025-03-07 10:00:00"_s << u""_s << u"0m"_s;
        QTest::newRow("unreadable end") << u"2025-03-07 10:00:00"_s << u"later"_s << u"0m"_s;
    }
    void durations()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, text);
        // The data column holds plain strings, so an empty one stands for a game without an end
        // and is turned into nullopt here.
        const GameModel game({.startTime = start, .endTime = end.isEmpty() ? std::nullopt : std::optional(end)});
        QCOMPARE(overviewFigures::duration(game), text);
    }

    // With nothing stored, both lists show their placeholder and the counts read zero. The date
    // label comes from the fixed clock, so its text can be compared exactly.
    void noGames()
    {
        openTab();
        QCOMPARE(value(u"statSalesValue"_s), u"Rs. 0"_s);
        QVERIFY(tab->findChild<QLabel *>(u"noSessions"_s)->isVisible());
        QVERIFY(tab->findChild<QLabel *>(u"noData"_s)->isVisible());
        QCOMPARE(value(u"recentSubtitle"_s), u"Last 0 games played"_s);
        QCOMPARE(value(u"overviewDate"_s), u"07 Mar, 2025"_s);
        // Nothing waits for the service: no sync button.
        QVERIFY(!tab->findChild<QPushButton *>(u"overviewSyncButton"_s)->isVisible());
        QCOMPARE(value(u"statTablesFooter"_s), u"All synced"_s);
    }

    // Today's sales count games that ended today; the recent sessions are the
    // five newest; top tables by earnings, ties to the table with the newer game;
    // a table that is gone is "Deleted table".
    void figures()
    {
        // The store() calls below name tables by id, so the order in which these three are added
        // matters.
        bed->addTable(u"Snooker A"_s); // 1, not yet on the service
        bed->addTable(u"Snooker B"_s); // 2
        bed->addTable(u"Pool 1"_s); // 3
        store(1, u"2025-03-06 23:10:00"_s, u"2025-03-06 23:59:00"_s, 400); // ended yesterday
        store(2, u"2025-03-06 23:30:00"_s, u"2025-03-07 00:20:00"_s, 100); // ended today
        store(1, u"2025-03-07 12:00:00"_s, u"2025-03-07 12:59:59"_s, 100);
        // No table has id 9, which is what makes this row a "Deleted table".
        store(9, u"2025-03-07 13:00:00"_s, u"2025-03-07 13:30:00"_s, 34.6);
        store(2, u"2025-03-07 15:00:00"_s, u"2025-03-07 16:00:00"_s, 400);
        store(3, u"2025-03-07 20:30:00"_s, std::nullopt, std::nullopt); // running
        openTab();
        // Adds the four games that ended on 7 March: 100 + 100 + 34.6 + 400 = 634.6, shown as 635.
        // The 400 from the evening before is left out, and so is the running game.
        QTRY_COMPARE(value(u"statSalesValue"_s), u"Rs. 635"_s);
        // Sorted by start, newest first. Six games are stored and five fit, so the one from 23:10
        // on the day before drops out.
        QCOMPARE(texts(tab, u"sessionTable"_s),
                 (QStringList{u"Pool 1"_s, u"Snooker B"_s, u"Deleted table"_s, u"Snooker A"_s, u"Snooker B"_s}));
        // The running game has no end and reads "0m"; 12:00:00 to 12:59:59 reads "59m" because
        // seconds are dropped.
        QCOMPARE(texts(tab, u"sessionDuration"_s), (QStringList{u"0m"_s, u"1h 0m"_s, u"30m"_s, u"59m"_s, u"50m"_s}));
        QCOMPARE(texts(tab, u"sessionAmount"_s).first(), u"Rs. 0"_s);
        QCOMPARE(texts(tab, u"sessionDate"_s).first(), u"2025-03-07"_s);
        QCOMPARE(value(u"recentSubtitle"_s), u"Last 5 games played"_s);
        // Snooker A and B both earned 500; B's latest game is newer.
        QCOMPARE(texts(tab, u"topName"_s), (QStringList{u"Snooker B"_s, u"Snooker A"_s, u"Deleted table"_s}));
        // Earnings here are not limited to today: Snooker A has 400 from yesterday plus 100, and
        // Snooker B has 100 + 400. Pool 1 has earned nothing yet and gets no row.
        QCOMPARE(texts(tab, u"topAmount"_s), (QStringList{u"Rs. 500"_s, u"Rs. 500"_s, u"Rs. 35"_s}));
        QCOMPARE(value(u"statTablesValue"_s), u"3"_s);
        auto *sync = tab->findChild<QPushButton *>(u"overviewSyncButton"_s);
        QVERIFY(sync->isVisible());
        // Matches the three added tables; the six stored games do not raise the count.
        QCOMPARE(sync->text(), u"Sync (3)"_s);
        QVERIFY(value(u"statTablesFooter"_s).contains(u"Unsynced"_s));
        saveShot(window.get(), u"overview/tab_1440.png"_s);

        // A game ends: the figures follow at once.
        const GameModel running = bed->games->games().first();
        // The running game is the newest and therefore first in the list. Its 1200 takes the day
        // from 634.6 to 1834.6, shown as 1,835, and puts Pool 1 on top. The checks that follow do
        // not wait, so the tab has to update within this call.
        QVERIFY(bed->games->endGame(u"2025-03-07 21:00:00"_s, *running.id(), u"[]"_s, u"[]"_s, 1200));
        QCOMPARE(value(u"statSalesValue"_s), u"Rs. 1,835"_s);
        QCOMPARE(texts(tab, u"topName"_s).first(), u"Pool 1"_s);
        QCOMPARE(texts(tab, u"sessionDuration"_s).first(), u"30m"_s);

        // The same tab is narrowed rather than rebuilt, so the figures must carry over into the
        // other layout.
        window->resize(800, 900);
        QTRY_VERIFY(!tab->isDesktopLayout());
        QTest::qWait(50);
        QVERIFY(tab->findChild<QToolButton *>(u"overviewMobileSync"_s)->isVisible());
        // The narrow layout has just an icon button, so the "Sync (3)" text moves into its
        // tooltip.
        QCOMPARE(tab->findChild<QToolButton *>(u"overviewMobileSync"_s)->toolTip(), u"Sync (3)"_s);
        QCOMPARE(value(u"miniUnsyncedValue"_s), u"3"_s);
        saveShot(window.get(), u"overview/tab_800.png"_s);
    }

    // The sync button counts what waits for the service and turns while the
    // sync runs; on a phone a failed sync leaves its error in the red box until
    // the next sync starts. The desktop shows no box.
    void syncSpinnerAndErrorBox()
    {
        // Two tables and one price rule make up the three waiting items.
        bed->addTable(u"Snooker A"_s);
        bed->addTable(u"Snooker B"_s);
        bed->addRule(u"Frame"_s, 200);
        // The run below refers to these locals, so they must stay alive as long as a run can be
        // waiting on the gate.
        Gate gate;
        int runs = 0;
        bool fail = false;
        SyncService::instance().setRunsForTesting(std::vector<SyncService::Run>{[&]() -> QCoro::Task<> {
            // Only the frame's own values are used once the run has waited.
            Gate *held = &gate;
            // A lambda's captures belong to the lambda object, not to the coroutine, and may be
            // gone after the wait; local pointers live in the coroutine's own frame. As a pointer
            // it also reads the flag at the time the gate opens.
            const bool *failing = &fail;
            // Counted before the wait, so a second run would show up even if it never finished.
            ++runs;
            co_await qCoro(held, &Gate::opened);
            if (*failing)
                throw std::runtime_error("Network is unreachable");
        }});
        openTab();
        auto *button = tab->findChild<QPushButton *>(u"overviewSyncButton"_s);
        auto *icon = tab->findChild<QWidget *>(u"overviewSyncIcon"_s);
        auto *spinner = tab->findChild<QWidget *>(u"overviewSyncSpinner"_s);
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->text(), u"Sync (3)"_s);
        QVERIFY(icon->isVisible());
        QVERIFY(!spinner->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        // The spinner shows that the sync has begun, so the gate is opened only after this.
        QTRY_VERIFY(spinner->isVisible());
        QVERIFY(!icon->isVisible());
        saveShot(window.get(), u"overview/syncing_1440.png"_s);
        QTest::mouseClick(button, Qt::LeftButton); // a second press while it runs
        gate.open();
        QTRY_VERIFY(!dashboard->isSyncing());
        // The second press must be ignored while a sync runs, not queued for later.
        QCOMPARE(runs, 1);
        QVERIFY(!spinner->isVisible());
        QVERIFY(icon->isVisible());
        // Nothing was sent: the same count.
        QCOMPARE(button->text(), u"Sync (3)"_s);

        // From here on the same tab is tested in its narrow form, where a badge carries the count
        // and gives way to the spinner during a sync.
        window->resize(800, 900);
        QTRY_VERIFY(!tab->isDesktopLayout());
        auto *mobile = tab->findChild<QToolButton *>(u"overviewMobileSync"_s);
        auto *badge = tab->findChild<QLabel *>(u"overviewMobileBadge"_s);
        auto *mobileSpinner = tab->findChild<QWidget *>(u"overviewMobileSpinner"_s);
        auto *errorBox = tab->findChild<QWidget *>(u"overviewError"_s);
        QTRY_VERIFY(mobile->isVisible());
        QCOMPARE(mobile->toolTip(), u"Sync (3)"_s);
        QCOMPARE(badge->text(), u"3"_s);
        QVERIFY(badge->isVisible());
        QVERIFY(!mobileSpinner->isVisible());
        QVERIFY(!errorBox->isVisible());

        fail = true;
        QTest::mouseClick(mobile, Qt::LeftButton);
        QTRY_VERIFY(mobileSpinner->isVisible());
        QVERIFY(!badge->isVisible());
        gate.open();
        // The text of the run's exception ends up after "Sync failed: " in the box, while the
        // count stays at three because nothing was sent.
        QTRY_VERIFY(errorBox->isVisible());
        QCOMPARE(value(u"overviewErrorText"_s), u"Sync failed: Network is unreachable"_s);
        QVERIFY(!mobileSpinner->isVisible());
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), u"3"_s);
        saveShot(window.get(), u"overview/sync_error_800.png"_s);
        // Going to the desktop layout only hides the error. It must still be there when the window
        // is narrow again.
        window->resize(1440, 900);
        QTRY_VERIFY(tab->isDesktopLayout());
        QVERIFY(!errorBox->isVisible());
        window->resize(800, 900);
        QTRY_VERIFY(!tab->isDesktopLayout());
        QVERIFY(errorBox->isVisible());

        // The box has to vanish when the new sync starts, so it is checked once before the gate
        // opens and again after the sync has ended.
        fail = false;
        QTest::mouseClick(mobile, Qt::LeftButton);
        QTRY_VERIFY(mobileSpinner->isVisible());
        QVERIFY(!errorBox->isVisible());
        gate.open();
        QTRY_VERIFY(!dashboard->isSyncing());
        QVERIFY(!errorBox->isVisible());
        // One run on the desktop, one that failed and this last one; the ignored press adds none.
        QCOMPARE(runs, 3);
    }

    // One table with earnings: one row, its bar full.
    void oneTableFullBar()
    {
        bed->addTable(u"Snooker A"_s);
        store(1, u"2025-03-07 12:00:00"_s, u"2025-03-07 13:00:00"_s, 250);
        openTab();
        QTRY_COMPARE(texts(tab, u"topName"_s), QStringList{u"Snooker A"_s});
        // Searches from the row to its bar and then to the fill, so a bar of the same name
        // elsewhere cannot be picked up by mistake.
        auto *bar = tab->findChild<QWidget *>(u"topRow_0"_s)->findChild<QFrame *>(u"topBar"_s);
        auto *fill = bar->findChild<QFrame *>(u"topBarFill"_s);
        // Widths settle only after layout has run, so the comparison is retried.
        QTRY_COMPARE(fill->width(), bar->width());
    }
};

// Covers both Gate and the test class, which have Q_OBJECT in this .cpp file and need the moc
// output included below.
QTEST_MAIN(TestOverviewTab)
#include "tst_overview_tab.moc"
