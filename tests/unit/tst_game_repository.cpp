/*
 * Checks how the game repository keeps games in a local database and exchanges them with a remote
 * service, which a fake HTTP server plays. A typical test makes games through the repository,
 * queues or registers the service's answers, runs a coroutine to its end with QCoro::waitFor, then
 * compares the stored rows and the requests the server received. The repository, DAOs, session and
 * connectivity service are singletons shared by all tests, so init and cleanup must repoint and
 * reset them around each one. The cases cover uploading, settlements, pulls, table history and
 * deletion, both online and when the service refuses or fails.
 */
#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "core/session/SessionManager.h"
#include "database/dao/GameDao.h"
#include "database/dao/SettlementDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "database/sync/PendingChanges.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/LocalRows.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"

#include <QJsonArray>
#include <QRegularExpression>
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

// A running game: no end time, total or ticket yet. The club id 7 is the same number that init
// passes to saveSession.
GameModel newGame(qint64 tableId)
{
    return GameModel({.tableId = tableId,
                      .snookerClubId = 7,
                      .gameType = QStringLiteral("Frame"),
                      .playerMode = QStringLiteral("Single"),
                      .startTime = QStringLiteral("2025-03-07 09:05:00"),
                      .pricePerMinute = 300});
}

// Creates a game and ends it, so the row is ready to upload but still unsent. The total of 460 is
// handed in as it is, and the upload test expects the same 460.0 back as game_total. The members
// go in as the text [3] and the products as a JSON text with one entry.
qint64 finishedGame(qint64 tableId)
{
    // createGame must return a model with an id, since the optional is dereferenced without a
    // check.
    const qint64 id = *repo().createGame(newGame(tableId)).id();
    repo().endGame(QStringLiteral("2025-03-07 09:35:00"), id, QStringLiteral("[3]"),
                   QStringLiteral(R"([{"productId":4,"name":"Cola","quantity":2,"unit_cost":80,"total_cost":160}])"),
                   460);
    return id;
}

// Reads the row afresh from the database, so a test sees what was really written and not a model
// it still holds. A missing row gives a default GameModel instead of dereferencing an empty
// optional.
GameModel stored(qint64 id)
{
    const auto g = dao().getById(id);
    return g ? *g : GameModel();
}

// The answer to an upload; the id under data is what the game's serverId becomes. The table_id is
// fixed at 2 even when the game was played on table 1 or 3, so tests using it for those tables
// compare only ids and sync state.
FakeResponse storedGame(qint64 serverId)
{
    return FakeResponse::json(200, {{"data", QJsonObject{{"id", serverId}, {"table_id", 2}}}});
}

// A game as the service lists it in a pull or a table history. It differs on purpose from what
// finishedGame stores (Century, Double, 08:00 to 08:40), and it carries no ticket_id or
// payment_mode, so a test can tell which local values outlive a merge.
QJsonObject serviceGame(qint64 serverId, const QString &status, double total)
{
    return {{"id", serverId},
            {"server_id", serverId},
            {"table_id", 2},
            {"game_type", "Century"},
            {"player_mode", "Double"},
            {"start_time", "2025-03-07 08:00:00"},
            {"end_time", "2025-03-07 08:40:00"},
            {"total_price", total},
            {"status", status},
            {"member_ids", QJsonArray{}},
            {"products", QJsonArray{}},
            {"refs", "service"}};
}

// Reduces a list to local ids in the same order, so one comparison checks both content and
// sorting. Each game must have been stored, because its id is dereferenced.
QList<qint64> ids(const QList<GameModel> &games)
{
    QList<qint64> result;
    for (const GameModel &g : games)
        result.append(*g.id());
    return result;
}

} // namespace

// Qt Test runs init before and cleanup after every test function, and for a data-driven test
// around every data row, so no row of data sees another's games.
class TestGameRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Declared after m_env, so it is also destroyed first if cleanup did not get to reset it.
    std::unique_ptr<FakeHttpServer> m_fake;

private slots:
    // The order matters: the environment comes first because the database path is taken from it,
    // and the path is set before the session or the repository is used, so that they work on this
    // test's own file.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        ApiClient::instance().resetSettingsForTesting();
        // A new server per test starts with no recorded requests and no answers left over, which
        // the exact request counts below depend on.
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        m_fake->useAsService();
        // Forces the online state, so the outcome does not depend on the network of the machine
        // running the tests. Offline tests switch it to false after their setup.
        ConnectivityService::instance().setOverrideForTesting(true);
        localrows::sameIdsAsService();
    }
    // Undoes init in reverse: the override is cleared so that it does not leak into the next test,
    // and the database helper is reset while the environment that supplied its path still exists.
    void cleanup()
    {
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        m_fake.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // Creating a game stamps it from Clock, keeps it local and sends nothing. A creation time that
    // the caller already supplies is kept.
    void createGameIsLocalAndUnsent()
    {
        // The clock is pinned with 250 milliseconds so that the exact text,
        // 2025-03-07T09:05:00.250, can be compared, fraction included.
        Clock::set(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 0, 250)));
        // The caller claims the game is synced; createGame must override that with 0, or the game
        // would never be picked up for upload.
        const GameModel created = repo().createGame(newGame(2).copyWith({.isSynced = 1}));
        QVERIFY(created.id());
        QCOMPARE(stored(*created.id()).createdAt(), created.createdAt());
        QCOMPARE(stored(*created.id()).isSynced(), 0);
        QCOMPARE(created.createdAt(), std::optional<QString>(QStringLiteral("2025-03-07T09:05:00.250")));
        QCOMPARE(created.updatedAt(), created.createdAt());
        QCOMPARE(created.isSynced(), 0);
        QCOMPARE(created.status(), QStringLiteral("unpaid"));

        const GameModel kept = repo().createGame(
            newGame(2).copyWith({.createdAt = QStringLiteral("2025-01-01T00:00:00.000")}));
        QCOMPARE(kept.createdAt(), std::optional<QString>(QStringLiteral("2025-01-01T00:00:00.000")));
        QVERIFY(m_fake->requests().isEmpty());
        // Both games count as pending, the one with the supplied creation time too.
        QCOMPARE(repo().getPendingSyncCount(), 2);
    }

    // Offline, syncPending returns 0 without trying a request, and the game stays pending for a
    // later run.
    void syncPendingOffline()
    {
        finishedGame(2);
        ConnectivityService::instance().setOverrideForTesting(false);
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 0);
        QVERIFY(m_fake->requests().isEmpty());
        QCOMPARE(repo().getPendingSyncCount(), 1);
    }

    // A game the service refuses is marked so with the reason and the staff are told;
    // the others still go. It is not sent again until it changes.
    void syncPendingGoesOnPastARefusedGame()
    {
        const qint64 a = finishedGame(1);
        const qint64 b = finishedGame(2);
        const qint64 c = finishedGame(3);
        // Queued answers are used up in request order, so game a gets 501, b gets the 422 and c
        // gets 503. This relies on the games being sent in the order they were created.
        m_fake->enqueue(storedGame(501));
        m_fake->enqueue(FakeResponse::json(422, {{"message", "Table unknown"}}));
        m_fake->enqueue(storedGame(503));

        // Must be registered before the sync runs. It also acts as a check, since Qt Test fails
        // the test if the announced message never appears.
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC ERROR] Game %1 refused by the service: Table unknown").arg(b)));
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 2);

        QCOMPARE(m_fake->requests().size(), 3);
        QCOMPARE(m_fake->requests().at(0).path, QByteArray("/api/gameend/1"));
        QCOMPARE(m_fake->requests().at(2).path, QByteArray("/api/gameend/3"));
        QCOMPARE(stored(a).serverId(), std::optional<qint64>(501));
        QCOMPARE(stored(a).isSynced(), 1);
        // isSynced has three states here: 0 is unsent, 1 is synced and 2 is refused. A refused
        // game is left out of the pending count and counted by pendingChanges::refused instead,
        // hence 0 pending and 1 refused below.
        QCOMPARE(stored(b).isSynced(), 2);
        QVERIFY(!stored(b).serverId());
        QCOMPARE(stored(c).serverId(), std::optional<qint64>(503));
        QCOMPARE(repo().getPendingSyncCount(), 0);
        QCOMPARE(pendingChanges::refused(), 1);
        const QStringList told = pendingChanges::takeNewNotices();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("refused the game started 2025-03-07 09:05:00")),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("Table unknown.")), qPrintable(told.first()));

        // Not sent again as it stands; sent again once it changed.
        m_fake->clearRequests();
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 0);
        QVERIFY(m_fake->requests().isEmpty());
        // Assigning a ticket changes the row, which makes the refused game eligible again. Once it
        // is accepted as 502, the refused count falls back to 0.
        repo().assignTicket({b}, 77);
        m_fake->enqueue(storedGame(502));
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 1);
        QCOMPARE(stored(b).serverId(), std::optional<qint64>(502));
        QCOMPARE(pendingChanges::refused(), 0);
    }

    // The service keeps what it was sent, and the pull copies it back over synced
    // games: the end, the settlement and the table must travel with the game.
    void aSettledGameTellsTheServiceItsState()
    {
        const qint64 id = finishedGame(2);
        repo().assignTicket({id}, 1741324530123);
        repo().markTicketPaid(QStringLiteral("khata"), 1741324530123);
        m_fake->enqueue(storedGame(600));
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 1);

        const QJsonObject body = m_fake->lastRequest().json();
        QCOMPARE(body.value("end_time").toString(), QStringLiteral("2025-03-07 09:35:00"));
        QCOMPARE(body.value("status").toString(), QStringLiteral("paid"));
        QCOMPARE(body.value("payment_mode").toString(), QStringLiteral("khata"));
        QCOMPARE(body.value("ticket_id").toInteger(), 1741324530123);
        QCOMPARE(body.value("table_id").toInteger(), 2);
        QCOMPARE(body.value("game_total").toDouble(), 460.0);
        // The members were stored as the text [3] but must travel as a real JSON array, not as a
        // string.
        QCOMPARE(body.value("member_ids").toArray(), QJsonArray{3});
        QCOMPARE(body.value("products").toArray().size(), 1);
        // The game has not been acknowledged before, so it has no service id to name; sending one
        // would mark it as an update.
        QVERIFY(!body.contains("server_id"));
    }

    // While a ticket's settlement waits to be sent, its games go up unpaid: the
    // settlement reaches the service once, through /api/settle, which then names the
    // games by the ids the uploads brought back.
    void aSettlementWaitingSendsItsGamesUnpaidThenSettles()
    {
        const qint64 id = finishedGame(2);
        repo().assignTicket({id}, 1741324530123);
        repo().settleTicket(1741324530123, QStringLiteral("cash"), std::nullopt, 460);
        // Answers are tied to method and path here, not queued, so the order of upload and
        // settlement is proved by the recorded requests and not dictated by the setup.
        m_fake->on("POST", "/api/gameend/2", storedGame(600));
        m_fake->on("POST", "/api/settle", FakeResponse::json(200, {{"status", true}, {"message", "Ticket settled"}}));

        const GameRepository::SettlementsSent sent = QCoro::waitFor(repo().sendSettlements());
        QCOMPARE(sent.sent, 1);
        QCOMPARE(m_fake->requests().size(), 2);
        const QJsonObject upload = m_fake->requests().at(0).json();
        QCOMPARE(upload.value("status").toString(), QStringLiteral("unpaid"));
        QVERIFY(!upload.contains("payment_mode") || upload.value("payment_mode").isNull());
        const FakeRequest settle = m_fake->requests().at(1);
        QCOMPARE(settle.path, QByteArray("/api/settle"));
        // 600 is the id from the upload's answer, not the local one, so the settlement can only be
        // built after its games have been uploaded.
        QCOMPARE(settle.json().value("game_ids").toArray(), QJsonArray{600});
        QCOMPARE(settle.json().value("payment_mode").toString(), QStringLiteral("cash"));
        QCOMPARE(settle.json().value("amount").toDouble(), 460.0);
        // The key contains the ticket number, so a repeated send of the same settlement can be
        // recognised as the same one.
        QVERIFY(settle.header("Idempotency-Key").contains(":settlement:1741324530123"));
        // Only the upload said unpaid; the local row stays paid throughout.
        QCOMPARE(stored(id).status(), QStringLiteral("paid"));
        // Sent once: nothing is left to send.
        QCOMPARE(QCoro::waitFor(repo().sendSettlements()).sent, 0);
        QCOMPARE(m_fake->requests().size(), 2);
        // A ticket is settled here once.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 repo().settleTicket(1741324530123, QStringLiteral("cash"), std::nullopt, 460));
    }

    // A copy of the service's older than our settlement (a page that left before it
    // arrived, another counter's stale write) never turns a paid game unpaid.
    void aPullNeverTurnsAPaidGameUnpaid()
    {
        const qint64 id = finishedGame(2);
        dao().markSynced(id, 700);
        repo().assignTicket({id}, 5);
        repo().markTicketPaid(QStringLiteral("khata"), 5);
        // Taking a ticket and being paid made the row unsent again. It is marked synced once more
        // so that the pull meets a row without local changes; otherwise the rule that unsent rows
        // are kept, see tableHistoryMerge, could hide a failure here.
        dao().markSynced(id, 700);
        m_fake->on("GET", "/api/all", FakeResponse::json(200, {{"data", QJsonArray{serviceGame(700, "unpaid", 460)}}}));
        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(stored(id).status(), QStringLiteral("paid"));
        QCOMPARE(stored(id).paymentMode(), std::optional<QString>(QStringLiteral("khata")));
        // The pulled copy names no ticket and no payment mode, so these values must come from the
        // local row.
        QCOMPARE(stored(id).ticketId(), std::optional<qint64>(5));
    }

    // A game deleted here before its first send was answered: the service made it all the
    // same. The pull does not bring it back (it would be billable again); it is deleted
    // there, and nothing is left waiting.
    void aGameDeletedBeforeItsSendWasAnsweredIsDeletedThere()
    {
        const qint64 id = finishedGame(2);
        repo().deleteLocalGame(id);
        // The row is gone, but its deletion is remembered as one waiting change, because the
        // service may still have received the game.
        QCOMPARE(pendingChanges::count(), 1);
        QJsonObject made = serviceGame(700, "unpaid", 460);
        // The deleted row never learned the id 700. The key, built from the local id, is the only
        // field in the service's copy that ties it to the remembered deletion.
        made.insert("idempotency_key", idempotency::keyFor(QStringLiteral("game"), id));
        m_fake->on("GET", "/api/all", FakeResponse::json(200, {{"data", QJsonArray{made}}}));
        m_fake->on("DELETE", "/api/delete/700", FakeResponse::json(200, {{"status", true}}));

        QCoro::waitFor(repo().syncWithServer());

        QCOMPARE(dao().getByServerId(700), std::nullopt);
        QCOMPARE(dao().getAll().size(), 0);
        QVERIFY(m_fake->requests().last().path == "/api/delete/700");
        QCOMPARE(pendingChanges::count(), 0);
    }

    // A game sent while it ran, then ended and paid, is sent again as an update of
    // the same service record, never as a second game.
    void aGameSentBeforeItsEndIsResentAsTheSameRecord()
    {
        const qint64 id = *repo().createGame(newGame(2)).id();
        m_fake->enqueue(storedGame(700));
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 1);
        QVERIFY(!m_fake->lastRequest().json().contains("server_id"));
        // The game is still running, so its first upload has a null end time and no server_id.
        QVERIFY(m_fake->lastRequest().json().value("end_time").isNull());

        repo().endGame(QStringLiteral("2025-03-07 09:35:00"), id, QStringLiteral("[]"), QStringLiteral("[]"), 300);
        repo().assignTicket({id}, 55);
        repo().markTicketPaid(QStringLiteral("cash"), 55);
        // Three changes to one game still make one pending item, because what is sent is the row's
        // current state and not a list of edits.
        QCOMPARE(repo().getPendingSyncCount(), 1);

        m_fake->enqueue(storedGame(700));
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 1);
        QCOMPARE(m_fake->lastRequest().json().value("server_id").toInteger(), 700);
        QCOMPARE(m_fake->lastRequest().json().value("status").toString(), QStringLiteral("paid"));
        QCOMPARE(stored(id).serverId(), std::optional<qint64>(700));
        QCOMPARE(stored(id).isSynced(), 1);
    }

    // A service restored from a backup holds an older copy of a game paid since: the
    // game goes to it again, but paid only through a settlement. Settled at another
    // counter, it goes up unpaid and that counter's settlement (sent again) books the
    // khata with it; sent paid, it would take the ticket without the khata.
    void aGameSentAgainOverAnOlderCopyIsPaidOnlyThroughASettlement_data()
    {
        QTest::addColumn<bool>("settledHere");
        QTest::addColumn<QString>("sentStatus");
        QTest::newRow("settled elsewhere") << false << "unpaid";
        QTest::newRow("settled here") << true << "paid";
    }
    void aGameSentAgainOverAnOlderCopyIsPaidOnlyThroughASettlement()
    {
        QFETCH(bool, settledHere);
        QFETCH(QString, sentStatus);
        const qint64 id = *repo().createGame(newGame(2)).id();
        repo().endGame(QStringLiteral("2025-03-07 09:35:00"), id, QStringLiteral("[]"), QStringLiteral("[]"), 300);
        // The row now looks like one settled at another counter and pulled from the service: it
        // has the service id 700 and is paid by khata on ticket 55, with no settlement recorded
        // here.
        dao().markSynced(id, 700);
        dao().setSettlementFromService(id, QStringLiteral("paid"), QStringLiteral("khata"), 55);
        // The amount is in paisa: the game's total of 300 becomes 30000.
        if (settledHere)
            SettlementDao::instance().add({.ticketId = 55,
                                           .paymentMode = QStringLiteral("khata"),
                                           .memberId = 3,
                                           .amountPaisa = 30000,
                                           .idempotencyKey = QStringLiteral("k-55")});
        // Marked as sent so that it does not count as waiting, since games whose settlement still
        // waits go up unpaid and the expected status here is paid.
        if (settledHere)
            SettlementDao::instance().markSent(55);
        // Queues the game for upload again while it keeps its service id, which is why the request
        // below must carry server_id 700.
        dao().markUnsent(id, QStringLiteral("game"));

        m_fake->enqueue(storedGame(700));
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 1);
        QCOMPARE(m_fake->lastRequest().json().value("server_id").toInteger(), 700);
        QCOMPARE(m_fake->lastRequest().json().value("status").toString(), sentStatus);
    }

    // The game ends while its earlier state is on the way: the answer must not mark
    // the end as sent.
    void aGameThatChangesWhileBeingSentStaysUnsent()
    {
        const qint64 id = *repo().createGame(newGame(2)).id();
        // The answer is held back by 300 while the timer fires after 50 ms, so the game ends after
        // the request left and before the answer arrives. Both run in the event loop that waitFor
        // keeps turning; bringing the two times close together would make the overlap a matter of
        // luck.
        m_fake->enqueue(storedGame(800).after(300));
        QTimer::singleShot(50, [id] {
            repo().endGame(QStringLiteral("2025-03-07 09:35:00"), id, QStringLiteral("[]"), QStringLiteral("[]"), 300);
        });
        QCOMPARE(QCoro::waitFor(repo().syncPending()), 1);
        QCOMPARE(stored(id).endTime(), std::optional<QString>(QStringLiteral("2025-03-07 09:35:00")));
        // The upload counts as sent and its service id is kept, so the next send updates record
        // 800, yet the row stays unsent because its end has not gone out.
        QCOMPARE(stored(id).isSynced(), 0);
        QCOMPARE(stored(id).serverId(), std::optional<qint64>(800));
    }

    // Offline, the history comes from local rows of that table alone. Both games start at the same
    // time, so the expected order c, a puts the one created later first.
    void tableHistoryOfflineIsLocal()
    {
        const qint64 a = finishedGame(2);
        finishedGame(3);
        const qint64 c = finishedGame(2);
        ConnectivityService::instance().setOverrideForTesting(false);
        QCOMPARE(ids(QCoro::waitFor(repo().getTableHistory(2))), (QList<qint64>{c, a}));
        QVERIFY(m_fake->requests().isEmpty());
    }

    // New service games are added, synced copies replaced, and a local game with
    // unsent changes (here: paid at the counter) keeps them.
    void tableHistoryMerge()
    {
        const qint64 synced = finishedGame(2);
        dao().markSynced(synced, 501);
        const qint64 settled = finishedGame(2);
        dao().markSynced(settled, 502);
        repo().assignTicket({settled}, 9);
        repo().markTicketPaid(QStringLiteral("cash"), 9);

        // One answer covers three cases: 500 is unknown here and gets added, 501 is synced and
        // goes from 460 to 610, and 502 has unsent changes, so the service's unpaid status must
        // not replace the local one.
        m_fake->on(
            "GET", "/api/table-history/2",
            FakeResponse::json(200, {{"data", QJsonArray{serviceGame(500, "paid", 999), serviceGame(501, "paid", 610),
                                                         serviceGame(502, "unpaid", 460)}}}));
        const QList<GameModel> history = QCoro::waitFor(repo().getTableHistory(2));
        QCOMPARE(history.size(), 3);

        const auto added = dao().getByServerId(500);
        QVERIFY(added);
        QCOMPARE(added->isSynced(), 1);
        QCOMPARE(added->totalPrice(), std::optional<double>(999));
        // The added game comes first although it started at 08:00, before the 09:05 of the settled
        // one, so the order does not follow the start time.
        QCOMPARE(history.first().id(), added->id());

        QCOMPARE(stored(synced).totalPrice(), std::optional<double>(610));
        QCOMPARE(stored(synced).status(), QStringLiteral("paid"));
        QCOMPARE(stored(synced).isSynced(), 1);

        QCOMPARE(stored(settled).status(), QStringLiteral("paid"));
        QCOMPARE(stored(settled).paymentMode(), std::optional<QString>(QStringLiteral("cash")));
        QCOMPARE(stored(settled).isSynced(), 0);
    }

    // Two ways a history answer can be unusable: one broken item in the middle, or an error for
    // the whole request.
    void tableHistoryStopsAtAGameWithoutServerId_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("game without server id") << "bad item";
        QTest::newRow("service error") << "error";
    }
    void tableHistoryStopsAtAGameWithoutServerId()
    {
        QFETCH(QString, answer);
        const qint64 local = finishedGame(2);
        // Only server_id is removed; the item keeps an id of 0, which must not be taken in its
        // place.
        QJsonObject anonymous = serviceGame(0, "paid", 1);
        anonymous.remove("server_id");
        if (answer == QLatin1String("bad item"))
            m_fake->on("GET", "/api/table-history/2",
                       FakeResponse::json(200, {{"data", QJsonArray{serviceGame(510, "paid", 100), anonymous,
                                                                    serviceGame(511, "paid", 200)}}}));
        else
            m_fake->on("GET", "/api/table-history/2", FakeResponse::json(500, {{"message", "Down"}}));

        // runTask records an exception instead of letting it escape, so the test can state that
        // neither case throws to the caller.
        const auto r = runTask(repo().getTableHistory(2));
        QVERIFY(!r.threw);
        QVERIFY(!dao().getByServerId(511));
        if (answer == QLatin1String("bad item")) {
            // Items are stored one by one: 510, ahead of the broken item, stays, and 511 behind it
            // is not reached. The result is therefore the local game plus 510.
            QVERIFY(dao().getByServerId(510));
            QCOMPARE(r.value->size(), 2);
        } else {
            QCOMPARE(ids(*r.value), QList<qint64>{local});
        }
    }

    // The row goes only when the service confirms. Offline and never sent games cause no request
    // at all; a refusal costs one request and leaves the row in place.
    void deleteGame_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("rowKept");
        QTest::addColumn<int>("requests");
        QTest::newRow("online") << "online" << true << false << 1;
        QTest::newRow("offline") << "offline" << false << true << 0;
        QTest::newRow("never sent") << "never sent" << false << true << 0;
        QTest::newRow("service refuses") << "refused" << false << true << 1;
    }
    void deleteGame()
    {
        QFETCH(QString, situation);
        QFETCH(bool, result);
        QFETCH(bool, rowKept);
        QFETCH(int, requests);
        const qint64 id = finishedGame(2);
        // Without markSynced the game has no service id, so there is nothing to name in a delete
        // request.
        if (situation != QLatin1String("never sent"))
            dao().markSynced(id, 90);
        if (situation == QLatin1String("offline"))
            ConnectivityService::instance().setOverrideForTesting(false);
        m_fake->on("DELETE", "/api/delete/90",
                   situation == QLatin1String("refused") ? FakeResponse::json(403, {{"message", "No"}})
                                                         : FakeResponse::json(200, {{"status", true}}));
        // The game is read again after markSynced, so the model passed in carries the service id
        // 90.
        QCOMPARE(QCoro::waitFor(repo().deleteGame(stored(id))), result);
        QCOMPARE(dao().getById(id).has_value(), rowKept);
        QCOMPARE(m_fake->requests().size(), requests);

        // deleteLocalGame removes the row without needing the service's consent, even offline or
        // after a refusal. In the online case the row is already gone, so it must also accept an
        // id without a row.
        repo().deleteLocalGame(id);
        QVERIFY(!dao().getById(id));
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop without a display. The
// moc include after it is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestGameRepository)
#include "tst_game_repository.moc"
