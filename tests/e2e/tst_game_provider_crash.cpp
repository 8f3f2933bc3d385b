// A run of the program can end at any instant (power cut, a killed process). The
// preference store (table sessions) and the games table are two stores written one
// after the other; whatever instant a run ends at, the next run must find them
// telling the same story. A child process plays a table's whole session and kills
// itself at a chosen point; the parent then starts as the program would.

#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "database/dao/ProductDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "fixtures/TestEnv.h"
#include "providers/GameProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

const char *kChildFlag = "--play-session-and-die";
const char *kCanteenFlag = "--sell-canteen-and-die";
constexpr qint64 kTable = 1;

GameModel gameRecord(const QString &type, double rate, const QString &mode)
{
    return GameModel({.tableId = kTable,
                      .snookerClubId = 7,
                      .gameType = type,
                      .playerMode = mode,
                      .startTime = GameProvider::formatTime(QDateTime::currentDateTime()),
                      .pricePerMinute = rate,
                      .isSynced = 0,
                      .status = QStringLiteral("unpaid")});
}

// The table card's calling order: two sessions, the first with an added game.
int playAndDie(const QString &folder, const QString &killAt)
{
    Preferences::useFileForTesting(QDir(folder).filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(QDir(folder).filePath(QStringLiteral("tavrel.db")));
    ConnectivityService::instance().setOverrideForTesting(false);

    GameProvider games;
    const auto point = [&](const char *name) {
        if (killAt == QLatin1String(name))
            std::raise(SIGKILL);
    };
    const auto start = [&](const QString &type, double rate, const QString &mode) {
        if (games.getGameCount(kTable) > 0)
            games.addGame(kTable, type, rate, mode);
        else
            games.startSession(kTable, type, rate, mode);
        point("start: session saved");
        const auto stored = games.createGame(gameRecord(type, rate, mode));
        point("start: game stored");
        return stored ? stored->id() : std::nullopt;
    };

    QCoro::waitFor(games.loadGames());
    games.loadSession(kTable);
    const auto first = start(QStringLiteral("Frame"), 200, QStringLiteral("Single"));
    games.addGame(kTable, QStringLiteral("Century"), 300, QStringLiteral("Double"));
    point("game added");

    games.endGame(GameProvider::formatTime(QDateTime::currentDateTime()), *first, "[]", "[]",
                  games.getTotalCost(kTable));
    point("stop: game ended");
    games.finalizeSession(kTable);
    point("stop: session finalised");
    QCoro::waitFor(games.loadGames());
    games.clearSession(kTable);
    point("stop: session cleared");
    QCoro::waitFor(games.loadGames());
    games.loadUnpaidGames();

    start(QStringLiteral("Frame"), 150, QStringLiteral("Single"));
    point("end");
    return 3; // a point name that matched nothing
}

// A game starts, two waters are sold into it (stock 10 → 8, as the canteen
// picker does) and handed to the running game, as the card does; then the run
// ends at once.
int sellCanteenAndDie(const QString &folder)
{
    Preferences::useFileForTesting(QDir(folder).filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(QDir(folder).filePath(QStringLiteral("tavrel.db")));
    ConnectivityService::instance().setOverrideForTesting(false);

    GameProvider games;
    QCoro::waitFor(games.loadGames());
    const auto stored = games.createGame(gameRecord(QStringLiteral("Frame"), 200, QStringLiteral("Single")));
    games.startSession(kTable, QStringLiteral("Frame"), 200, QStringLiteral("Single"));
    const ProductModel water = *ProductDao::instance().getLiveById(1);
    const ProductModel sold = water.copyWith({.quantity = water.quantity() - 2});
    ProductDao::instance().update(sold);
    games.keepRunningExtras(kTable, {.gameId = *stored->id(), .member = std::nullopt, .canteenItems = {{sold, 2}}});
    std::raise(SIGKILL);
    return 3;
}

} // namespace

class TestGameProviderCrash : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

private slots:
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup()
    {
        DatabaseHelper::instance().resetForTesting();
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        m_env.reset();
    }

    void bothStoresAgreeAfterAKill_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<int>("rows"); // game rows in the database
        QTest::addColumn<bool>("running"); // the table runs at the next start
        QTest::addColumn<int>("sessionGames"); // games in its restored session
        QTest::addColumn<double>("sessionCost");

        QTest::newRow("first start, before its game is stored") << "start: session saved" << 0 << false << 0 << 0.0;
        // The second start is the one that matters: the first session is over.
        QTest::newRow("first start done") << "start: game stored" << 1 << true << 1 << 200.0;
        QTest::newRow("game added") << "game added" << 1 << true << 2 << 500.0;
        QTest::newRow("stop, game ended") << "stop: game ended" << 1 << false << 0 << 0.0;
        QTest::newRow("stop, session finalised") << "stop: session finalised" << 1 << false << 0 << 0.0;
        QTest::newRow("stop, session cleared") << "stop: session cleared" << 1 << false << 0 << 0.0;
        QTest::newRow("second start done") << "end" << 2 << true << 1 << 150.0;
    }
    void bothStoresAgreeAfterAKill()
    {
        QFETCH(QString, killAt);
        QFETCH(int, rows);
        QFETCH(bool, running);
        QFETCH(int, sessionGames);
        QFETCH(double, sessionCost);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildFlag), m_env->path(QString()), killAt});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next run: open both stores afresh and restore the table as its card does.
        Preferences::useFileForTesting(m_env->path(QStringLiteral("preferences.ini")));
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        ConnectivityService::instance().setOverrideForTesting(false);
        GameProvider games;
        QCoro::waitFor(games.loadGames());
        games.loadSession(kTable);
        std::optional<GameModel> oldestRunning;
        for (const GameModel &g : games.games())
            if (g.tableId() == kTable && !g.endTime())
                oldestRunning = g;
        if (oldestRunning && games.getGameCount(kTable) == 0)
            games.startSession(kTable, oldestRunning->gameType(), oldestRunning->pricePerMinute(),
                               oldestRunning->playerMode());

        QCOMPARE(int(games.games().size()), rows);
        QCOMPARE(games.isTableActive(kTable), running);
        QCOMPARE(games.getGameCount(kTable), sessionGames);
        QCOMPARE(games.getTotalCost(kTable), sessionCost);
        // A running table has its session saved; an idle one has none left over.
        QCOMPARE(Preferences::instance().contains(GameProvider::sessionKey(kTable)), running);
        // A finished game carries what its session charged.
        for (const GameModel &g : games.games())
            if (g.endTime())
                QCOMPARE(g.totalPrice(), std::optional<double>(500));
    }

    // Goods sold into a running game are out of stock at once; a restart must
    // still bill them when the game stops.
    void canteenOfARunningGameSurvivesAKill()
    {
        Preferences::useFileForTesting(m_env->path(QStringLiteral("preferences.ini")));
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        const qint64 waterId = ProductDao::instance().insert(ProductModel({.snookerClubId = 7,
                                                                           .name = QStringLiteral("Water"),
                                                                           .cost = 60,
                                                                           .category = QStringLiteral("Drinks"),
                                                                           .quantity = 10}));
        QCOMPARE(waterId, 1);
        DatabaseHelper::instance().resetForTesting();
        Preferences::instance().close();

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kCanteenFlag), m_env->path(QString())});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        Preferences::useFileForTesting(m_env->path(QStringLiteral("preferences.ini")));
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        ConnectivityService::instance().setOverrideForTesting(false);
        QCOMPARE(ProductDao::instance().getLiveById(waterId)->quantity(), 8);

        // The next run restores the table as its card does, and stops it.
        GameProvider games;
        QCoro::waitFor(games.loadGames());
        games.loadSession(kTable);
        QVERIFY(games.isTableActive(kTable));
        const GameModel running = games.games().first();
        const auto kept = games.runningExtras(kTable, *running.id());
        QVERIFY(kept);
        QCOMPARE(kept->canteenItems.size(), 1);
        QCOMPARE(kept->canteenItems.first().quantity, 2);
        QCOMPARE(kept->canteenItems.first().product.id(), std::optional<qint64>(waterId));

        QList<GameProduct> lines;
        for (const SelectedCanteenItem &item : kept->canteenItems)
            lines.append(GameProduct({.productId = *item.product.id(),
                                      .name = item.product.name(),
                                      .quantity = item.quantity,
                                      .unitCost = item.product.cost(),
                                      .totalCost = item.lineTotal()}));
        const double total = games.chargeAtStop(kTable, lines);
        QVERIFY(games.endGame(GameProvider::formatTime(QDateTime::currentDateTime()), *running.id(),
                              QStringLiteral("[]"), GameModel::encodeProducts(lines), total));
        games.finalizeSession(kTable);
        games.clearSession(kTable);

        const GameModel stopped = games.games().first();
        QCOMPARE(stopped.totalPrice(), std::optional<double>(320));
        QCOMPARE(stopped.productsList().size(), 1);
        QCOMPARE(stopped.productsList().first().quantity(), 2);
        QCOMPARE(stopped.productsList().first().name(), QStringLiteral("Water"));
        // The stop leaves nothing of the session behind.
        QVERIFY(!Preferences::instance().contains(GameProvider::extrasKey(kTable)));
        QVERIFY(!games.runningExtras(kTable, *running.id()));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kCanteenFlag) == 0) {
        QCoreApplication app(argc, argv);
        return sellCanteenAndDie(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        return playAndDie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestGameProviderCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_game_provider_crash.moc"
