// The game pull by pages: a cursor kept per club, only what changed asked for, games
// deleted on the service removed here, a full pull in pages, and a service that knows
// no pages answered as before.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "core/session/SyncCursors.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "database/sync/PagedPull.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/TestEnv.h"

#include <QJsonArray>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

GameRepository &repo()
{
    return GameRepository::instance();
}
GameDao &dao()
{
    return GameDao::instance();
}

qint64 localGame(std::optional<qint64> serverId, int isSynced, const QString &status = QStringLiteral("unpaid"))
{
    return dao().insertOrReplace(GameModel({.serverId = serverId,
                                            .tableId = 2,
                                            .snookerClubId = 7,
                                            .gameType = QStringLiteral("Frame"),
                                            .playerMode = QStringLiteral("Single"),
                                            .startTime = QStringLiteral("2025-03-07 09:00:00"),
                                            .endTime = QStringLiteral("2025-03-07 09:30:00"),
                                            .pricePerMinute = 300,
                                            .totalPrice = 300,
                                            .isSynced = isSynced,
                                            .status = status}));
}

QJsonObject serviceGame(qint64 serverId, double total = 500)
{
    return {{"id", serverId},
            {"server_id", serverId},
            {"table_id", 3},
            {"snooker_club_id", 7},
            {"game_type", "Century"},
            {"player_mode", "Single"},
            {"start_time", "2025-03-07 08:00:00"},
            {"end_time", "2025-03-07 08:40:00"},
            {"price_per_minute", 12.5},
            {"total_price", total},
            {"game_total", total},
            {"status", "paid"},
            {"payment_mode", "cash"},
            {"member_ids", QJsonArray{}},
            {"products", QJsonArray{}}};
}

FakeResponse page(const QList<QJsonObject> &games, const QList<qint64> &deleted, const QString &next, bool more)
{
    QJsonArray data, gone;
    for (const QJsonObject &g : games)
        data.append(g);
    for (qint64 id : deleted)
        gone.append(id);
    return FakeResponse::json(
        200, {{"status", true}, {"data", data}, {"deleted", gone}, {"next", next}, {"has_more", more}});
}

QByteArray pagePath(const char *since = nullptr)
{
    QByteArray path = "/api/all?limit=" + QByteArray::number(entitysync::kPageSize);
    if (since)
        path += QByteArray("&since=") + since;
    return path;
}

QSet<qint64> serverIds()
{
    QSet<qint64> ids;
    for (const GameModel &g : dao().getAll())
        if (g.serverId())
            ids.insert(*g.serverId());
    return ids;
}

std::optional<GameModel> byServerId(qint64 id)
{
    return dao().getByServerId(id);
}

} // namespace

class TestSyncGamePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeHttpServer> m_fake;

    QList<QByteArray> listPaths() const
    {
        QList<QByteArray> paths;
        for (const FakeRequest &r : m_fake->requests())
            if (r.path.startsWith("/api/all"))
                paths << r.path;
        return paths;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        DatabaseHelper::instance().database(); // the file exists before any cursor is kept
        ApiClient::instance().resetSettingsForTesting();
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        m_fake->useAsService();
        ConnectivityService::instance().setOverrideForTesting(true);
    }
    void cleanup()
    {
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        m_fake.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // A service that knows nothing of pages answers the whole list: merged as always,
    // no cursor kept, and the next pull asks for everything again.
    void serviceWithoutPagesGetsTheOldPull()
    {
        const qint64 gone = localGame(60, 1);
        const qint64 unsent = localGame(61, 0);
        m_fake->on("GET", "/api/all",
                   FakeResponse::json(200, {{"status", true}, {"data", QJsonArray{serviceGame(51), serviceGame(52)}}}));

        QCoro::waitFor(repo().syncWithServer());
        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(serverIds(), (QSet<qint64>{51, 52, 61}));
        QVERIFY(!dao().getById(gone));
        QVERIFY(dao().getById(unsent));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::nullopt);
        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath(), pagePath()}));
    }

    // First pull on this device: every page, then games synced here that the service
    // no longer has are removed, and the last cursor is kept.
    void fullPullInPages()
    {
        const qint64 gone = localGame(60, 1);
        const qint64 unsent = localGame(61, 0);
        m_fake->on("GET", pagePath(), page({serviceGame(51), serviceGame(52)}, {}, QStringLiteral("c1"), true));
        m_fake->on("GET", pagePath("c1"), page({serviceGame(53)}, {}, QStringLiteral("c2"), false));

        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath(), pagePath("c1")}));
        QCOMPARE(serverIds(), (QSet<qint64>{51, 52, 53, 61}));
        QVERIFY(!dao().getById(gone));
        QVERIFY(dao().getById(unsent));
        QCOMPARE(byServerId(53)->isSynced(), 1);
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::optional<QString>(QStringLiteral("c2")));
    }

    // With a cursor only the changes come: updates, new games, deletions. Games absent
    // from a page of changes are not removed, and unsent changes here win.
    void changesSinceTheCursor()
    {
        syncCursors::store(QStringLiteral("games"), QStringLiteral("c2"));
        const qint64 updated = localGame(51, 1);
        const qint64 deleted = localGame(52, 1);
        const qint64 deletedButUnsent = localGame(53, 0, QStringLiteral("paid"));
        const qint64 untouched = localGame(54, 1);
        const qint64 unsentUpdate = localGame(55, 0, QStringLiteral("paid"));
        m_fake->on("GET", pagePath("c2"),
                   page({serviceGame(51, 900), serviceGame(55, 100), serviceGame(70)}, {52, 53, 99},
                        QStringLiteral("c3"), false));

        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2")}));
        QCOMPARE(dao().getById(updated)->totalPrice(), 900.0);
        QVERIFY(!dao().getById(deleted));
        QVERIFY(dao().getById(deletedButUnsent));
        QVERIFY(dao().getById(untouched));
        QCOMPARE(dao().getById(unsentUpdate)->totalPrice(), 300.0);
        QCOMPARE(dao().getById(unsentUpdate)->isSynced(), 0);
        QVERIFY(byServerId(70));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::optional<QString>(QStringLiteral("c3")));
    }

    // A page that fails leaves the cursor at the last page merged: nothing is skipped,
    // and the next pull goes on from there.
    void aFailingPageKeepsTheLastCursor()
    {
        syncCursors::store(QStringLiteral("games"), QStringLiteral("c2"));
        m_fake->on("GET", pagePath("c2"), page({serviceGame(70)}, {}, QStringLiteral("c3"), true));
        m_fake->on("GET", pagePath("c3"), FakeResponse::raw(500, "<html>down</html>"));

        QCoro::waitFor(repo().syncWithServer());
        QVERIFY(byServerId(70));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::optional<QString>(QStringLiteral("c3")));

        m_fake->on("GET", pagePath("c3"), page({serviceGame(71)}, {}, QStringLiteral("c4"), false));
        QCoro::waitFor(repo().syncWithServer());
        QVERIFY(byServerId(71));
        QCOMPARE(listPaths().last(), pagePath("c3"));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::optional<QString>(QStringLiteral("c4")));
    }

    // A full pull cut short keeps no cursor: the next one starts from the beginning, so
    // games gone from the service are still looked for.
    void aFullPullCutShortStartsAgain()
    {
        const qint64 gone = localGame(60, 1);
        m_fake->on("GET", pagePath(), page({serviceGame(51)}, {}, QStringLiteral("c1"), true));
        m_fake->on("GET", pagePath("c1"), FakeResponse::raw(500, "<html>down</html>"));

        QCoro::waitFor(repo().syncWithServer());
        QVERIFY(byServerId(51));
        QVERIFY(dao().getById(gone));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::nullopt);

        m_fake->on("GET", pagePath("c1"), page({}, {}, QStringLiteral("c2"), false));
        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(listPaths().size(), 4);
        QCOMPARE(listPaths().at(2), pagePath());
        QVERIFY(!dao().getById(gone));
    }

    // A page that crossed a write here (a game settled while it was on its way) may be
    // older than that write: it is asked for again before anything is merged.
    void aPageThatCrossedALocalWriteIsAskedAgain()
    {
        syncCursors::store(QStringLiteral("games"), QStringLiteral("c2"));
        const qint64 mine = localGame(51, 1);
        m_fake->on("GET", pagePath("c2"), page({serviceGame(51, 900)}, {}, QStringLiteral("c3"), false).after(300));
        QTimer::singleShot(100, [mine] { dao().markSynced(mine, 51); });

        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2"), pagePath("c2")}));
        QCOMPARE(dao().getById(mine)->totalPrice(), 900.0);
    }

    // The service pruned the deletions the cursor would need (410): the cursor is dropped
    // and every game pulled again, which finds those the service no longer has.
    void anExpiredCursorPullsEverything()
    {
        syncCursors::store(QStringLiteral("games"), QStringLiteral("c2"));
        const qint64 gone = localGame(60, 1);
        const qint64 unsent = localGame(61, 0);
        m_fake->on("GET", pagePath("c2"),
                   FakeResponse::json(410, {{"status", false}, {"message", "The since cursor is too old."}}));
        m_fake->on("GET", pagePath(), page({serviceGame(51)}, {}, QStringLiteral("c9"), false));

        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2"), pagePath()}));
        QCOMPARE(serverIds(), (QSet<qint64>{51, 61}));
        QVERIFY(!dao().getById(gone));
        QVERIFY(dao().getById(unsent));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::optional<QString>(QStringLiteral("c9")));
    }

    void cursorBelongsToTheSignedInClub()
    {
        syncCursors::store(QStringLiteral("games"), QStringLiteral("c9"));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::optional<QString>(QStringLiteral("c9")));

        // Another club on this device: its pull starts from the beginning.
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("other@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-2"), 8, QStringLiteral("Other")));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::nullopt);

        // Sign-out forgets every cursor.
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        syncCursors::store(QStringLiteral("members"), QStringLiteral("m1"));
        QCoro::waitFor(SessionManager::instance().clearSession());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::nullopt);
        QCOMPARE(syncCursors::load(QStringLiteral("members")), std::nullopt);

        // A new local database has none of the games a kept cursor stands for.
        syncCursors::store(QStringLiteral("games"), QStringLiteral("c9"));
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("fresh.db")));
        DatabaseHelper::instance().database();
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSyncGamePages)
#include "tst_sync_game_pages.moc"
