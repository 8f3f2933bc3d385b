// The game history and overview tabs over 200,000 games (about 60,000 tickets)
// on a 1440 × 900 window: opening the history tab, a keystroke in its search, a
// change of table and of period, and the overview's redraw after a game ends;
// and the memory the ticket index takes. Prints the figures; decides nothing.
//
//   cmake --preset bench && cmake --build build/bench --target bench_history_tabs -j2
//   QT_QPA_PLATFORM=offscreen build/bench/bench/bench_history_tabs

#include "BenchKit.h"
#include "core/Clock.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "providers/GameHistoryIndex.h"
#include "providers/GameProvider.h"
#include "providers/TableProvider.h"
#include "screens/dashboard/tabs/history/GameHistoryTab.h"
#include "screens/dashboard/tabs/overview/OverviewTab.h"
#include "widgets/AppDropdown.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTable.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

using bench::ms;

namespace {

// At 630 seconds a game this spans about 1458 days, from January 2022 to late December 2025; the
// date search further down relies on 2025 being covered.
constexpr int kGames = 200'000;
constexpr int kTables = 14;

const char *const kTypes[] = {"Century", "Frame", "8 Ball", "Pool 9", "Snooker Full", "Practice"};

// Four years of a busy club, oldest first; games settled in tickets of one to
// six games (about 3.3 on average).
void fillClub()
{
    QSqlDatabase db = DatabaseHelper::instance().database();
    // One transaction around the whole fill, so that 200,000 inserts do not each pay for a commit.
    db.transaction();
    QDateTime at(QDate(2022, 1, 1), QTime(10, 0));
    int inTicket = 0;
    qint64 ticket = 0;
    for (int i = 0; i < kGames; ++i) {
        if (inTicket == 0) {
            // i = 0 starts a run of one game, i = 1 a run of 1 + 7919 % 6 = 6. The largest
            // product, 199,999 × 7919 = 1,583,792,081, still fits an int; a larger kGames could
            // overflow it.
            inTicket = 1 + (i * 7919) % 6;
            // The start of the run's first game in milliseconds; `at` moves on with every game, so
            // no two runs share an id.
            ticket = at.toMSecsSinceEpoch();
        }
        --inTicket;
        // Games last 20 to 69 minutes. A table's turn comes again after 14 games, 147 minutes
        // later, so no table has two games at once.
        const QDateTime end = at.addSecs(1200 + (i % 50) * 60);
        const QString start = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Every tenth game has no server id and counts as unsynced, every ninth is unpaid.
        // `inTicket` is already lowered here: it is 5 only for the first game of a run of six,
        // which gets no ticket id.
        GameDao::instance().insertOrReplace(GameModel({
            .serverId = i % 10 ? std::optional<qint64>(i + 1) : std::nullopt,
            .tableId = 1 + (i * 31) % kTables,
            .snookerClubId = 7,
            .gameType = QString::fromLatin1(kTypes[i % 6]),
            .playerMode = i % 4 ? QStringLiteral("Single") : QStringLiteral("Double"),
            .startTime = start,
            .endTime = end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            .pricePerMinute = 10,
            .totalPrice = 100.0 + (i % 40) * 10,
            .createdAt = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
            .isSynced = i % 10 ? 1 : 0,
            .status = i % 9 ? QStringLiteral("paid") : QStringLiteral("unpaid"),
            .ticketId = inTicket + 1 < 6 ? std::optional<qint64>(ticket) : std::nullopt,
        }));
        at = at.addSecs(630);
    }
    db.commit();
    // Pins the program's clock just after the last game starts, so periods such as "Today" cover
    // the same games whenever the benchmark is run.
    Clock::set(at);
}

void report(const char *what, QList<double> samples)
{
    // Needs at least one sample, as the median is read by index; with an even number it is the
    // upper of the middle two, the eighth of 14.
    bench::report(what, std::move(samples), 62, 8);
}

size_t heapInUse()
{
    // Returns free pages to the system first, so that a residentBytes() read right after this is
    // not swollen by them. uordblks leaves out blocks that malloc maps on their own; the resident
    // figure includes them as far as they are touched.
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Resident memory in bytes (a sanitiser's allocator hides from mallinfo2).
size_t residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The value is in kB: a line with 2048 kB gives 2,097,152 bytes.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toULongLong() * 1024;
    return 0;
}

void choose(AppDropdown *field, const QString &item)
{
    // Emits the signal without opening the list; slots connected directly have run when this
    // returns, so a timer around the call includes them.
    emit field->changed(item);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Has to come before fillClub(): it points the database at the temporary folder, where the
    // games are then written.
    bench::prepareClub(app, dir);
    fillClub();

    // Declared ahead of the windows and so destroyed after them: the tabs are given pointers to
    // both providers.
    GameProvider games;
    TableProvider tables;
    QCoro::waitFor(tables.loadTables());
    QElapsedTimer loadTimer;
    loadTimer.start();
    QCoro::waitFor(games.loadGames());
    std::printf("games loaded: %lld, tickets: %lld (load with every index: %.0f ms)\n",
                static_cast<long long>(games.games().size()), static_cast<long long>(games.history().tickets().size()),
                ms(loadTimer));

    // Memory: a second index over the same list (the records are shared, so what
    // it adds is what the provider's own index takes).
    {
        const size_t before = heapInUse();
        const size_t residentBefore = residentBytes();
        QElapsedTimer timer;
        timer.start();
        auto *index = new GameHistoryIndex;
        index->reset(games.games());
        // Taken before tickets(), so anything that call builds on demand counts in the memory but
        // not in the time.
        const double built = ms(timer);
        index->tickets();
        const size_t after = heapInUse();
        std::printf("ticket index over %lld games: heap %.1f MB, resident %.1f MB, built in %.0f ms\n",
                    static_cast<long long>(games.games().size()), (after - before) / 1048576.0,
                    (residentBytes() - residentBefore) / 1048576.0, built);
        // Only now, since the resident memory is read among the arguments above and the index must
        // still exist then.
        delete index;
    }

    // Opening the history tab: built over the loaded list, shown, laid out, painted.
    report("opening the history tab (first paint)", bench::firstPaints<GameHistoryTab>(app, &games, &tables));

    QWidget window;
    auto *tab = bench::showTab<GameHistoryTab>(window, &games, &tables);
    // Lets work queued by the showing finish here instead of inside the first timed keystroke.
    app.processEvents();
    QLineEdit *search = tab->header()->searchField();
    QListView *view = tab->desktopTable()->view();

    // Five rounds of seven letters: 35 samples.
    report("keystroke in the search until the list is painted",
           bench::keystrokes(app, search, view, QStringLiteral("century")));
    QList<double> dates;
    for (int round = 0; round < 10; ++round) {
        // The first six characters are set and settled outside the timer; only the last digit is
        // measured. It runs from 1 to 9, then the tenth round takes 1 again.
        search->setText(QStringLiteral("2025-0"));
        app.processEvents();
        QElapsedTimer timer;
        timer.start();
        search->insert(QString::number(round % 9 + 1));
        // repaint() paints before it returns, where update() would leave the painting to the event
        // loop, after the sample is taken.
        view->viewport()->repaint();
        dates << ms(timer);
    }
    report("keystroke of a date search (\"2025-03\")", dates);
    // The changes of table and period are measured without a search text.
    search->clear();
    app.processEvents();

    QList<double> tableChanges;
    for (int round = 0; round < 14; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Even rounds pick tables 1, 3, 5 up to 13 and odd ones go back to all, so each round is a
        // real change and the last leaves no table chosen for the period test.
        choose(tab->tableField(),
               round % 2 ? QStringLiteral("All Tables") : QStringLiteral("Table #%1").arg(1 + round));
        view->viewport()->repaint();
        tableChanges << ms(timer);
    }
    report("change of table", tableChanges);

    QList<double> periodChanges;
    const QStringList periods{QStringLiteral("Today"), QStringLiteral("This Week"), QStringLiteral("This Month"),
                              QStringLiteral("All Time")};
    for (int round = 0; round < 16; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Four passes over the four periods; the last round, 15, picks "All Time", which is what
        // the row count printed below refers to.
        choose(tab->periodField(), periods.at(round % 4));
        view->viewport()->repaint();
        periodChanges << ms(timer);
    }
    report("change of period", periodChanges);
    std::printf("rows shown after the last change: %d\n", view->model()->rowCount());

    // The overview beside the history tab, as in the dashboard: a game starts and
    // ends on the live screen; the end is timed up to the repainted overview.
    QWidget overviewWindow;
    overviewWindow.resize(1440, 900);
    auto *overviewLayout = new QVBoxLayout(&overviewWindow);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    auto *overview = new OverviewTab(nullptr, &games, &tables, nullptr, &overviewWindow);
    overviewLayout->addWidget(overview);
    overviewWindow.show();
    overviewWindow.repaint();
    app.processEvents();
    QList<double> redraws;
    QList<double> gameEnds;
    for (int round = 0; round < 15; ++round) {
        // Starting the game is not timed. Tables 1 to 14 take turns and round 14 is back at table
        // 1, whose earlier game has ended by then.
        const auto started = games.createGame(GameModel({.tableId = 1 + round % kTables,
                                                         .snookerClubId = 7,
                                                         .gameType = QStringLiteral("Frame"),
                                                         .playerMode = QStringLiteral("Single"),
                                                         .startTime = GameProvider::formatTime(Clock::now()),
                                                         .pricePerMinute = 10}));
        // Also takes up painting left over from the round before, such as the history tab's, which
        // the timed part does not force.
        app.processEvents();
        // Half an hour in milliseconds; at 10 a minute this makes the 300 passed as the price.
        Clock::advance(30 * 60 * 1000);
        QElapsedTimer timer;
        timer.start();
        games.endGame(GameProvider::formatTime(Clock::now()), *started->id(), QStringLiteral("[]"),
                      QStringLiteral("[]"), 300);
        overviewWindow.repaint();
        gameEnds << ms(timer);
        // A timer of its own, started after the game's end is painted: refresh() is called again
        // with nothing changed, which separates the overview's own cost from that of the store and
        // the indexes.
        QElapsedTimer redraw;
        redraw.start();
        overview->refresh();
        overviewWindow.repaint();
        redraws << ms(redraw);
    }
    report("a game ends: store, indexes, both tabs, overview painted", gameEnds);
    report("overview redraw (figures and paint)", redraws);
    return 0;
}
