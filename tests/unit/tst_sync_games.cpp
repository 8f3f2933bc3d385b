// The pull of games from the service ("/api/all") and how it meets local games.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/TestEnv.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Runs the game pull, GameRepository::syncWithServer(), against a fake HTTP service and a
// throwaway database, then reads the rows back through GameDao. A case stores local games, scripts
// the answer to GET /api/all, waits for the pull and checks which rows are left and whose values
// they hold. The repository, DAO, session and connectivity objects are singletons shared by the
// cases, so init() and cleanup() must set them up and reset them around each one.
GameRepository &repo()
{
    return GameRepository::instance();
}
GameDao &dao()
{
    return GameDao::instance();
}

// A game stored here, in the given sync state.
qint64 localGame(std::optional<qint64> serverId, int isSynced, const QString &status = QStringLiteral("unpaid"),
                 std::optional<QString> paymentMode = std::nullopt, std::optional<qint64> ticketId = std::nullopt)
{
    // Table 2, the 09:30 end and the total of 300 differ from what serviceGame() gives, so a
    // single field tells which copy a row holds. The id returned is the local one, not serverId.
    const qint64 id = dao().insertOrReplace(GameModel({.serverId = serverId,
                                                       .tableId = 2,
                                                       .snookerClubId = 7,
                                                       .gameType = QStringLiteral("Frame"),
                                                       .playerMode = QStringLiteral("Single"),
                                                       .startTime = QStringLiteral("2025-03-07 09:00:00"),
                                                       .endTime = QStringLiteral("2025-03-07 09:30:00"),
                                                       .pricePerMinute = 300,
                                                       .totalPrice = 300,
                                                       .isSynced = isSynced,
                                                       .status = status,
                                                       .paymentMode = paymentMode,
                                                       .ticketId = ticketId}));
    return id;
}

// A settled game: paid, with a payment mode and a ticket. The id appears under both "id" and
// "server_id", so a case can drop one and leave the other.
QJsonObject serviceGame(qint64 serverId, double total)
{
    return {{"id", serverId},
            {"server_id", serverId},
            {"table_id", 3},
            {"snooker_club_id", 7},
            {"game_type", "Century"},
            {"player_mode", "Double"},
            {"start_time", "2025-03-07 08:00:00"},
            {"end_time", "2025-03-07 08:40:00"},
            {"price_per_minute", 12.5},
            {"total_price", total},
            {"game_total", total},
            {"status", "paid"},
            {"payment_mode", "khata"},
            {"ticket_id", 1741330000000LL},
            {"member_ids", QJsonArray{3}},
            {"products", QJsonArray{}}};
}

// With no games this is still a successful answer, with an empty "data" array.
FakeResponse list(const QList<QJsonObject> &games)
{
    QJsonArray data;
    for (const QJsonObject &g : games)
        data.append(g);
    return FakeResponse::json(200, {{"status", true}, {"data", data}});
}

// Empty once the row is gone, so QVERIFY(game(id)) tests for presence; dereference it only where
// the row must exist.
std::optional<GameModel> game(qint64 id)
{
    return dao().getById(id);
}

// Collects every match instead of the first, so a duplicate shows as a size of 2. Games without a
// server id never match.
QList<GameModel> withServerId(qint64 serverId)
{
    QList<GameModel> found;
    for (const GameModel &g : dao().getAll())
        if (g.serverId() == serverId)
            found.append(g);
    return found;
}

} // namespace

class TestSyncGames : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeHttpServer> m_fake;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        ApiClient::instance().resetSettingsForTesting();
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        m_fake->useAsService();
        // Set by hand so that the result does not hang on the network of the machine running the
        // tests.
        ConnectivityService::instance().setOverrideForTesting(true);
    }
    // Also runs after a failed check, which only returns from the test function. The database is
    // reset before m_env goes, because its file lies under that environment's path.
    void cleanup()
    {
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        m_fake.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void offlineChangesNothing()
    {
        const qint64 id = localGame(51, 1);
        ConnectivityService::instance().setOverrideForTesting(false);

        QCoro::waitFor(repo().syncWithServer());

        // No request at all: the pull stopped before the network instead of failing on it.
        QCOMPARE(m_fake->requests().size(), 0);
        QCOMPARE(dao().getAll().size(), 1);
        QVERIFY(game(id));
    }

    // Each local state against the service's list.
    void mergeRules()
    {
        const qint64 synced = localGame(51, 1);
        // Cash and ticket 99 differ from the service's khata and its ticket, so an overwrite would
        // show.
        const qint64 unsent = localGame(52, 0, QStringLiteral("paid"), QStringLiteral("cash"), 99);
        const qint64 droppedThere = localGame(53, 1);
        const qint64 unsentDroppedThere = localGame(54, 0);
        const qint64 neverSent = localGame(std::nullopt, 0);
        m_fake->on("GET", "/api/all", list({serviceGame(51, 500), serviceGame(52, 700), serviceGame(55, 900)}));
        // Must come before the pull. It is a check too: the test fails if the message never
        // appears. The number in it is the local id, not 52.
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC] SKIPPED overwrite for game %1 (unsynced local)").arg(unsent)));

        QCoro::waitFor(repo().syncWithServer());

        // A synced game takes the service's copy, settlement included.
        const GameModel updated = *game(synced);
        QCOMPARE(updated.totalPrice(), std::optional<double>(500));
        QCOMPARE(updated.status(), QStringLiteral("paid"));
        QCOMPARE(updated.paymentMode(), std::optional<QString>(QStringLiteral("khata")));
        // Too large for 32 bits, so this also catches a ticket id narrowed on its way into the
        // row.
        QCOMPARE(updated.ticketId(), std::optional<qint64>(1741330000000LL));
        QCOMPARE(updated.endTime(), std::optional<QString>(QStringLiteral("2025-03-07 08:40:00")));
        // Taking the service's copy must not make the row look like a local change waiting to be
        // sent.
        QCOMPARE(updated.isSynced(), 1);
        // A game with unsent changes keeps them.
        const GameModel kept = *game(unsent);
        QCOMPARE(kept.totalPrice(), std::optional<double>(300));
        QCOMPARE(kept.paymentMode(), std::optional<QString>(QStringLiteral("cash")));
        QCOMPARE(kept.ticketId(), std::optional<qint64>(99));
        QCOMPARE(kept.isSynced(), 0);
        // Gone from the service: removed when synced, kept with unsent changes.
        QVERIFY(!game(droppedThere));
        QVERIFY(game(unsentDroppedThere));
        QVERIFY(game(neverSent));
        // New on the service: added once, with its settlement, under a local id.
        const QList<GameModel> added = withServerId(55);
        // Checked first because a failure returns here, before first() is called on an empty list.
        QCOMPARE(added.size(), 1);
        // Local and service ids are separate number ranges; a row stored under 55 could collide
        // with an unrelated local game.
        QVERIFY(*added.first().id() != 55);
        QCOMPARE(added.first().status(), QStringLiteral("paid"));
        QCOMPARE(added.first().paymentMode(), std::optional<QString>(QStringLiteral("khata")));
        QCOMPARE(added.first().tableId(), qint64(3));
        QCOMPARE(added.first().isSynced(), 1);
        // Five rows before, minus 53, plus 55: five again.
        QCOMPARE(dao().getAll().size(), 5);

        // Pulling the same list again changes nothing more.
        QCoro::waitFor(repo().syncWithServer());
        // Game 55 now has a local row, so this time it is matched by its server id instead of
        // added.
        QCOMPARE(dao().getAll().size(), 5);
        QCOMPARE(withServerId(55).size(), 1);
    }

    // In mergeRules() a synced game missing from the list is removed; a list with no games at all
    // is the exception.
    void emptyListRemovesNothing()
    {
        const qint64 id = localGame(51, 1);
        m_fake->on("GET", "/api/all", list({}));

        QCoro::waitFor(repo().syncWithServer());

        QVERIFY(game(id));
    }

    // A game without its service id spoils the list: nothing of it is merged.
    void gameWithoutServerIdEndsTheRun()
    {
        // Synced and absent from the list below, so it would be removed if the run got as far as
        // removals.
        const qint64 id = localGame(53, 1);
        QJsonObject bad = serviceGame(60, 100);
        // "id" stays at 60, so the case also shows that it does not stand in for "server_id".
        bad.remove(QStringLiteral("server_id"));
        // The good game comes first, so a merge that stored games one by one until it met the bad
        // one would leave 55 behind.
        m_fake->on("GET", "/api/all", list({serviceGame(55, 900), bad}));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[SYNC ERROR\\] game pull ended: ")));

        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(withServerId(55).size(), 0);
        QVERIFY(game(id));
    }

    void failingFetchChangesNothing()
    {
        const qint64 id = localGame(53, 1);
        // Neither the status nor the body is usable; such an answer must not be read as a list
        // from which game 53 is missing.
        m_fake->on("GET", "/api/all", FakeResponse::raw(500, "<html>down</html>"));

        QCoro::waitFor(repo().syncWithServer());

        QVERIFY(game(id));
        QCOMPARE(dao().getAll().size(), 1);
    }

    // A service that does not report the settlement does not undo it here.
    void settlementTheServiceLeavesOutIsKept()
    {
        const qint64 id = localGame(51, 1, QStringLiteral("paid"), QStringLiteral("cash"), 99);
        QJsonObject copy = serviceGame(51, 450);
        // The keys are absent altogether, not sent as null.
        for (const char *key : {"end_time", "status", "payment_mode", "ticket_id"})
            copy.remove(QLatin1String(key));
        m_fake->on("GET", "/api/all", list({copy}));

        QCoro::waitFor(repo().syncWithServer());

        const GameModel g = *game(id);
        // The new total proves that the row was merged, so the values checked below were kept
        // field by field and not because the game was skipped.
        QCOMPARE(g.totalPrice(), std::optional<double>(450));
        QCOMPARE(g.status(), QStringLiteral("paid"));
        QCOMPARE(g.paymentMode(), std::optional<QString>(QStringLiteral("cash")));
        QCOMPARE(g.ticketId(), std::optional<qint64>(99));
        QCOMPARE(g.endTime(), std::optional<QString>(QStringLiteral("2025-03-07 09:30:00")));
    }

    // A game sent while the list was on its way is missing from that list, but
    // the service has it: it must stay.
    void gameSentDuringTheFetchStays()
    {
        const qint64 id = localGame(std::nullopt, 0);
        // The list must hold some game, here 60: an empty one removes nothing anyway and would
        // prove nothing. The delay leaves time to change the row before the answer arrives.
        m_fake->on("GET", "/api/all", list({serviceGame(60, 100)}).after(300));

        // A QCoro task starts at once, so the request goes out without anyone awaiting it yet.
        QCoro::Task<> running = repo().syncWithServer();
        QVERIFY(m_fake->waitForRequests(1));
        // Does what a finished send would do. The row is now synced with an id the list lacks,
        // just like the game removed in mergeRules(); only the timing tells them apart.
        dao().markSynced(id, 61);
        QCoro::waitFor(std::move(running));

        QVERIFY(game(id));
        QCOMPARE(game(id)->serverId(), std::optional<qint64>(61));
    }
};

// Gives the tests a QCoreApplication, whose event loop the network and coroutines need, without a
// GUI.
QTEST_GUILESS_MAIN(TestSyncGames)
#include "tst_sync_games.moc"
