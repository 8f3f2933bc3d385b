// The table cards ask GameProvider's live queries once a second each; this prints
// what one question costs with a big history, and what reloading the games costs.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/bench_game_provider

#include "core/Clock.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "providers/GameIndex.h"
#include "providers/GameProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kGames = 200000;
constexpr int kTables = 100;
constexpr int kQueries = 2000000;

void print(const char *what, double value, const char *unit)
{
    std::printf("%-44s %12.1f %s\n", what, value, unit);
}

// The machine may be shared with other work: CPU time of this process says what
// the work itself costs, wall time what a user would have waited.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Span
{
    QElapsedTimer wall;
    double cpu = cpuMs();
    Span() { wall.start(); }
    void print(const char *what, double scale, const char *unit) const
    {
        std::printf("%-44s %12.1f %s wall, %10.1f %s cpu\n", what, double(wall.nsecsElapsed()) / 1e6 * scale, unit,
                    (cpuMs() - cpu) * scale, unit);
    }
};

template <typename Query>
void timeQuery(const char *what, Query query, int count = kQueries)
{
    volatile double sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        sink = sink + query(i);
    print(what, double(timer.nsecsElapsed()) / count, "ns/query");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Preferences::useFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(dir.filePath(QStringLiteral("tavrel.db")));
    ConnectivityService::instance().setOverrideForTesting(false);

    // A club's years: games over 100 tables and 400 days, one running game on
    // every other table, the rest finished.
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = DatabaseHelper::instance().database();
    db.transaction();
    const QDateTime first = QDateTime::currentDateTime().addDays(-400);
    for (int i = 0; i < kGames; ++i) {
        const qint64 table = i % kTables + 1;
        const bool running = i >= kGames - kTables && table % 2 == 0;
        const QDateTime start = first.addSecs(qint64(i) * 400 * 86400 / kGames);
        GameModel::Fields f{.tableId = table,
                            .snookerClubId = 7,
                            .gameType = QStringLiteral("Frame"),
                            .playerMode = QStringLiteral("Single"),
                            .startTime = GameProvider::formatTime(start),
                            .pricePerMinute = 200};
        if (!running) {
            f.endTime = GameProvider::formatTime(start.addSecs(1800));
            f.totalPrice = 200 + i % 7 * 50;
        }
        GameDao::instance().insertOrReplace(GameModel(f));
    }
    db.commit();
    print("filling the database", double(timer.elapsed()), "ms");

    GameProvider provider;
    {
        const Span span;
        QCoro::waitFor(provider.loadGames());
        std::printf("games loaded: %lld\n", qlonglong(provider.games().size()));
        span.print("reloading games (loadGames: store + index)", 1, "ms");
    }
    {
        const Span span;
        const QList<GameModel> again = GameDao::instance().getAll();
        span.print("  of which reading the games once", 1, "ms");
    }

    // A screen holding a copy of the list, as the history tab does: every change
    // to the provider's list then has to copy it.
    const QList<GameModel> games = provider.games();
    {
        GameIndex index;
        const Span span;
        index.reset(games);
        span.print("  of which rebuilding the index", 1, "ms");
    }

    std::optional<GameModel> created;
    {
        const Span span;
        created = provider.createGame(GameModel({.tableId = 1,
                                                 .gameType = QStringLiteral("Frame"),
                                                 .playerMode = QStringLiteral("Single"),
                                                 .startTime = GameProvider::formatTime(QDateTime::currentDateTime()),
                                                 .pricePerMinute = 200}));
        span.print("createGame (store + list + index)", 1000, "us");
    }
    {
        const Span span;
        provider.createGame(GameModel({.tableId = 2,
                                       .gameType = QStringLiteral("Frame"),
                                       .playerMode = QStringLiteral("Single"),
                                       .startTime = GameProvider::formatTime(QDateTime::currentDateTime()),
                                       .pricePerMinute = 200}));
        span.print("a second createGame", 1000, "us");
    }
    {
        const Span span;
        provider.endGame(GameProvider::formatTime(QDateTime::currentDateTime()), *created->id(), "[]", "[]", 200);
        span.print("endGame (store + list + index)", 1000, "us");
    }

    timeQuery("isTableActive", [&](int i) { return provider.isTableActive(i % kTables + 1) ? 1.0 : 0.0; });
    timeQuery("hasActiveGames", [&](int) { return provider.hasActiveGames() ? 1.0 : 0.0; });
    timeQuery("todaySales (system clock)", [&](int) { return provider.todaySales(); });
    Clock::set(QDateTime::currentDateTime());
    timeQuery(
        "todaySales (clock pinned, as in tests)", [&](int) { return provider.todaySales(); }, kQueries / 20);
    Clock::reset();
    std::printf("today's sales: %.1f\n", provider.todaySales());

    // For comparison: one scan of the list, as the definitions read.
    timer.restart();
    bool any = false;
    for (const GameModel &g : games)
        any = any || (g.tableId() == 50 && !g.endTime());
    print("one isTableActive by scanning the list", double(timer.nsecsElapsed()) / 1000.0, "us");
    return any ? 0 : 0;
}
