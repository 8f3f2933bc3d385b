// What a synchronisation must never do to the club's records, whatever the timing:
// make a second copy of a record whose create was answered too late, undo a change
// sent while the service's list was on its way, or store an amount it could not read
// as 0.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "core/network/IdempotencyKey.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/LocalRows.h"
#include "fixtures/TestEnv.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/SyncedStores.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// A synced store with what the cases put in its rows.
struct Entity : SyncedStore
{
    QVariantMap row; // the other columns of a local row
    QJsonObject item; // the other keys of a service item
};

Entity entityNamed(const QString &name)
{
    Entity e;
    static_cast<SyncedStore &>(e) = syncedStore(name);
    if (name == QLatin1String("tables")) {
        e.row = {{"snooker_club_id", 7}, {"default_minutes", 45}};
        e.item = {{"default_minutes", 60}};
    } else if (name == QLatin1String("pricelists")) {
        e.row = {{"snooker_club_id", 7}, {"cost", 100.0}, {"rate_type", "fixed"}};
        e.item = {{"cost", 300.5}, {"rate_type", "fixed"}};
    } else if (name == QLatin1String("members")) {
        e.row = {{"snooker_club_id", 7}, {"current_balance", 150.0}, {"history_log", "[]"}};
        e.item = {{"current_balance", 150.0}, {"history_log", QJsonArray{}}};
    } else if (name == QLatin1String("products")) {
        e.row = {{"snooker_club_id", 7}, {"cost", 80.0}, {"category", "Drinks"}, {"quantity", 24}};
        e.item = {{"cost", 80}, {"category", "Drinks"}, {"quantity", 24}};
    } else {
        e.row = {{"snooker_club_id", 7}, {"cost", 350.0}, {"date", "2025-03-07"}};
        e.item = {{"cost", 350.0}, {"date", "2025-03-07"}};
    }
    return e;
}

const QStringList kEntities = syncedStoreNames();

using localrows::exec;

FakeResponse listOf(const QList<QJsonObject> &items)
{
    QJsonArray data;
    for (const QJsonObject &o : items)
        data.append(o);
    return FakeResponse::json(200, {{"status", true}, {"data", data}});
}

GameDao &games()
{
    return GameDao::instance();
}

qint64 localGame(std::optional<qint64> serverId, int isSynced,
                 std::optional<QString> end = QStringLiteral("2025-03-07 09:30:00"))
{
    return games().insertOrReplace(GameModel({.serverId = serverId,
                                              .tableId = 2,
                                              .snookerClubId = 7,
                                              .gameType = QStringLiteral("Frame"),
                                              .playerMode = QStringLiteral("Single"),
                                              .startTime = QStringLiteral("2025-03-07 09:00:00"),
                                              .endTime = end,
                                              .pricePerMinute = 300,
                                              .totalPrice = 300,
                                              .isSynced = isSynced,
                                              .status = QStringLiteral("unpaid")}));
}

QJsonObject serviceGame(qint64 serverId, const QString &status = QStringLiteral("unpaid"))
{
    return {{"id", serverId},
            {"server_id", serverId},
            {"table_id", 2},
            {"snooker_club_id", 7},
            {"game_type", "Frame"},
            {"player_mode", "Single"},
            {"start_time", "2025-03-07 09:00:00"},
            {"end_time", "2025-03-07 09:30:00"},
            {"price_per_minute", 300},
            {"total_price", 300},
            {"status", status},
            {"payment_mode", QJsonValue()},
            {"ticket_id", QJsonValue()},
            {"member_ids", QJsonArray{}},
            {"products", QJsonArray{}}};
}

} // namespace

class TestSyncIntegrity : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    Entity m_e;

    void entitiesColumn()
    {
        QTest::addColumn<QString>("entity");
        for (const QString &name : kEntities)
            QTest::newRow(qPrintable(name)) << name;
    }

    qint64 addRow(const QString &label, std::optional<qint64> serverId, int isSynced)
    {
        return localrows::insert(m_e.table, m_e.row, m_e.label, label, serverId, isSynced);
    }

    QVariant column(qint64 id, const QString &name)
    {
        QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(name, m_e.table), {id});
        return q.next() ? q.value(0) : QVariant();
    }

    int liveRows()
    {
        QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE is_deleted = 0").arg(m_e.table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QJsonObject item(qint64 serverId, const QString &label)
    {
        QJsonObject o = m_e.item;
        o.insert(QStringLiteral("id"), serverId);
        o.insert(m_e.label, label);
        return o;
    }

    QList<QByteArray> keysSentTo(const QByteArray &method, const QByteArray &pathStart)
    {
        QList<QByteArray> keys;
        for (const FakeRequest &r : m_fake->requests())
            if (r.method == method && r.path.startsWith(pathStart))
                keys.append(r.header("Idempotency-Key"));
        return keys;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        QVERIFY(m_fake->isListening());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
        m_e = entityNamed(kEntities.contains(tag) ? tag : QStringLiteral("tables"));
        DatabaseHelper::instance().database();
    }
    void cleanup()
    {
        QCoro::waitFor(m_e.background());
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // ── Creates whose answer was lost ────────────────────────────────────────

    // A create that timed out is sent again under the same key: the device's id,
    // the entity and the row's local id.
    void createIsRepeatedUnderTheSameKey_data() { entitiesColumn(); }
    void createIsRepeatedUnderTheSameKey()
    {
        ApiClient::instance().setTimeout(std::chrono::milliseconds(200));
        const qint64 id = addRow(QStringLiteral("New"), std::nullopt, 0);
        m_fake->on("POST", m_e.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 42}}}}).after(600));
        m_fake->on("GET", m_e.listPath, listOf({}));
        // A member's opening balance follows its create; the service is busy for it.
        m_fake->on("POST", "/api/members/42/changes", FakeResponse::json(503, {{"message", "Busy"}}));

        QCoro::waitFor(m_e.sync());
        QVERIFY(column(id, QStringLiteral("server_id")).isNull());
        m_fake->on("POST", m_e.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 42}}}}));
        QCoro::waitFor(m_e.sync());

        const QList<QByteArray> keys = keysSentTo("POST", m_e.createPath);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0), idempotency::keyFor(m_e.keyEntity, id).toUtf8());
        QCOMPARE(keys.at(1), keys.at(0));
        QVERIFY(keys.at(0).startsWith(idempotency::deviceId().toUtf8() + ':'));
        QCOMPARE(column(id, QStringLiteral("server_id")).toLongLong(), 42);
        QCOMPARE(column(id, QStringLiteral("is_synced")).toInt(), 1);
    }

    // The service stored the create but its answer never came: its list carries the
    // record with our key. The row it came from takes the record's id; no second
    // row is added, and the row's own state goes out with the next run.
    void pullMapsAnOwnRecordOntoItsRow_data() { entitiesColumn(); }
    void pullMapsAnOwnRecordOntoItsRow()
    {
        const qint64 id = addRow(QStringLiteral("Mine"), std::nullopt, 0);
        m_fake->on("POST", m_e.createPath, FakeResponse::dropped());
        QJsonObject stored = item(77, QStringLiteral("Mine"));
        stored.insert(QStringLiteral("idempotency_key"), idempotency::keyFor(m_e.keyEntity, id));
        m_fake->on("GET", m_e.listPath, listOf({stored, item(78, QStringLiteral("Other"))}));

        QCoro::waitFor(m_e.sync());

        QCOMPARE(liveRows(), 2);
        QCOMPARE(column(id, QStringLiteral("server_id")).toLongLong(), 77);
        QCOMPARE(column(id, m_e.label).toString(), QStringLiteral("Mine"));
        // Another device's key, or another entity's, names none of our rows.
        const qint64 other = addRow(QStringLiteral("Second"), std::nullopt, 0);
        QJsonObject foreign = item(79, QStringLiteral("Foreign"));
        foreign.insert(QStringLiteral("idempotency_key"),
                       QStringLiteral("another-device:%1:%2").arg(m_e.keyEntity).arg(other));
        m_fake->on("GET", m_e.listPath, listOf({stored, item(78, QStringLiteral("Other")), foreign}));
        QCoro::waitFor(m_e.sync());
        QVERIFY(column(other, QStringLiteral("server_id")).isNull());
        QCOMPARE(liveRows(), 4);
    }

    // The row's own background create and a run's create both get the same record
    // back (the key): that record is the row's, not a duplicate to delete.
    void sameRecordFromTwoSendersIsKept_data() { entitiesColumn(); }
    void sameRecordFromTwoSendersIsKept()
    {
        const qint64 id = addRow(QStringLiteral("First"), std::nullopt, 0);
        m_fake->on("POST", m_e.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 42}}}}).after(300));
        m_fake->on("GET", m_e.listPath, listOf({item(42, QStringLiteral("First"))}));

        QCoro::Task<> running = m_e.sync();
        QVERIFY(m_fake->waitForRequests(1));
        exec(QStringLiteral("UPDATE %1 SET server_id = 42, is_synced = 1 WHERE id = ?").arg(m_e.table), {id});
        QCoro::waitFor(std::move(running));

        for (const FakeRequest &r : m_fake->requests())
            QVERIFY2(r.method != "DELETE", r.path.constData());
        QCOMPARE(column(id, QStringLiteral("server_id")).toLongLong(), 42);
        QCOMPARE(liveRows(), 1);
    }

    void gameSendCarriesItsKeyAndAResendDoesNot()
    {
        localrows::sameIdsAsService();
        const qint64 fresh = localGame(std::nullopt, 0);
        const qint64 resent = localGame(51, 0);
        m_fake->on("POST", "/api/gameend/2", FakeResponse::json(201, {{"data", QJsonObject{{"id", 60}}}}));

        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 2);

        QCOMPARE(m_fake->requests().size(), 2);
        QCOMPARE(m_fake->requests().at(0).header("Idempotency-Key"), idempotency::keyFor("game", fresh).toUtf8());
        QVERIFY(!m_fake->requests().at(1).hasHeader("Idempotency-Key"));
        QCOMPARE(m_fake->requests().at(1).json().value("server_id").toInteger(), 51);
        QVERIFY(games().getById(resent));
    }

    // The game the service stored from a send whose answer was lost is ours: no
    // second local game, no running ghost.
    void gamePullMapsAnOwnGameOntoItsRow()
    {
        localrows::sameIdsAsService();
        const qint64 running = localGame(std::nullopt, 0, std::nullopt);
        QJsonObject stored = serviceGame(77);
        stored.insert("end_time", QJsonValue());
        stored.insert("idempotency_key", idempotency::keyFor("game", running));
        m_fake->on("GET", "/api/all", listOf({stored, serviceGame(78)}));

        QCoro::waitFor(GameRepository::instance().syncWithServer());

        QCOMPARE(games().getAll().size(), 2);
        const GameModel mine = *games().getById(running);
        QCOMPARE(mine.serverId(), std::optional<qint64>(77));
        QCOMPARE(mine.isSynced(), 0);
        int runningGames = 0;
        for (const GameModel &g : games().getAll())
            runningGames += !g.endTime();
        QCOMPARE(runningGames, 1);

        // Its next send updates that record.
        m_fake->on("POST", "/api/gameend/2", FakeResponse::json(200, {{"data", QJsonObject{{"id", 77}}}}));
        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 1);
        QCOMPARE(m_fake->lastRequest().json().value("server_id").toInteger(), 77);
    }

    // The service no longer has the game (deleted on another counter): that 404 is
    // a deletion already done. A game still running here stays and is sent afresh.
    void gameGoneFromTheServiceIsRemovedHere()
    {
        localrows::sameIdsAsService();
        const qint64 finished = localGame(51, 0);
        const qint64 running = localGame(52, 0, std::nullopt);
        m_fake->on("POST", "/api/gameend/2", FakeResponse::json(404, {{"message", "Game not found."}}));

        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 2);

        QVERIFY(!games().getById(finished));
        QVERIFY(games().getById(running));
        QVERIFY(!games().getById(running)->serverId());
        QCOMPARE(games().getById(running)->isSynced(), 0);
    }

    // ── A pull and a change made while its list was on its way ───────────────

    // Settled and sent while the older list was on its way: the list must not make
    // the game unpaid again (it could then be settled twice).
    void gamePullKeepsASettlementSentMeanwhile()
    {
        const qint64 id = localGame(51, 1);
        m_fake->on("GET", "/api/all", listOf({serviceGame(51, QStringLiteral("unpaid"))}).after(300));

        QCoro::Task<> pull = GameRepository::instance().syncWithServer();
        QVERIFY(m_fake->waitForRequests(1));
        games().assignTicket({id}, 99);
        games().markTicketPaid(QStringLiteral("khata"), 99);
        games().markSynced(id, 51); // as the push does once the service took it
        QCoro::waitFor(std::move(pull));

        const GameModel g = *games().getById(id);
        QCOMPARE(g.status(), QStringLiteral("paid"));
        QCOMPARE(g.paymentMode(), std::optional<QString>(QStringLiteral("khata")));
    }

    void tableHistoryKeepsASettlementSentMeanwhile()
    {
        localrows::sameIdsAsService();
        const qint64 id = localGame(51, 1);
        QJsonObject unpaid = serviceGame(51, QStringLiteral("unpaid"));
        unpaid.insert("refs", "service");
        m_fake->on("GET", "/api/table-history/2", listOf({unpaid}).after(300));

        QCoro::Task<QList<GameModel>> history = GameRepository::instance().getTableHistory(2);
        QVERIFY(m_fake->waitForRequests(1));
        games().assignTicket({id}, 99);
        games().markTicketPaid(QStringLiteral("cash"), 99);
        games().markSynced(id, 51);
        QCoro::waitFor(std::move(history));

        QCOMPARE(games().getById(id)->status(), QStringLiteral("paid"));
    }

    void entityPullKeepsAChangeSentMeanwhile_data() { entitiesColumn(); }
    void entityPullKeepsAChangeSentMeanwhile()
    {
        const qint64 id = addRow(QStringLiteral("Before"), 12, 1);
        m_fake->on("GET", m_e.listPath, listOf({item(12, QStringLiteral("Before"))}).after(300));

        QCoro::Task<> running = m_e.sync();
        QVERIFY(m_fake->waitForRequests(1));
        // Edited and sent (marked synced) while the list was on its way.
        exec(
            QStringLiteral("UPDATE %1 SET %2 = 'Sent meanwhile', is_synced = 1 WHERE id = ?").arg(m_e.table, m_e.label),
            {id});
        QCoro::waitFor(std::move(running));

        QCOMPARE(column(id, m_e.label).toString(), QStringLiteral("Sent meanwhile"));
        QCOMPARE(liveRows(), 1);
    }

    // ── Amounts that cannot be read ──────────────────────────────────────────

    void unreadableAmountKeepsTheLocalRow_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QVariant>("kept");
        QTest::addRow("members balance with a thousands separator")
            << "members"
            << "current_balance" << QJsonValue("1,500.00") << QVariant(150.0);
        QTest::addRow("members balance missing")
            << "members"
            << "current_balance" << QJsonValue(QJsonValue::Undefined) << QVariant(150.0);
        QTest::addRow("members balance null") << "members"
                                              << "current_balance" << QJsonValue(QJsonValue::Null) << QVariant(150.0);
        QTest::addRow("products stock with a unit") << "products"
                                                    << "quantity" << QJsonValue("12 pcs") << QVariant(24);
        QTest::addRow("products stock missing") << "products"
                                                << "quantity" << QJsonValue(QJsonValue::Undefined) << QVariant(24);
        QTest::addRow("products price unreadable") << "products"
                                                   << "cost" << QJsonValue("1,200") << QVariant(80.0);
        QTest::addRow("expenses cost unreadable") << "expenses"
                                                  << "cost" << QJsonValue("n/a") << QVariant(350.0);
    }
    void unreadableAmountKeepsTheLocalRow()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QVariant, kept);
        const qint64 id = addRow(QStringLiteral("Kept"), 12, 1);
        QJsonObject bad = item(12, QStringLiteral("Changed there"));
        if (value.isUndefined())
            bad.remove(field);
        else
            bad.insert(field, value);
        m_fake->on("GET", m_e.listPath, listOf({bad, item(13, QStringLiteral("Readable"))}));

        QCoro::waitFor(m_e.sync());

        QCOMPARE(column(id, field).toDouble(), kept.toDouble());
        QCOMPARE(column(id, m_e.label).toString(), QStringLiteral("Kept"));
        // The rest of the list is merged as ever, and the unreadable one is not taken
        // for a record the service dropped.
        QCOMPARE(liveRows(), 2);
    }

    // A first load stores the readable members and skips the rest.
    void firstLoadSkipsAnUnreadableBalance()
    {
        m_fake->on("GET", "/api/allmembers",
                   listOf({QJsonObject{{"id", 1}, {"name", "Ali"}, {"current_balance", "1,500.00"}},
                           QJsonObject{{"id", 2}, {"name", "Bilal"}, {"current_balance", "250"}}}));
        const QList<MemberModel> members = QCoro::waitFor(MemberRepository::instance().getMembers());
        QCOMPARE(members.size(), 1);
        QCOMPARE(members.first().name(), QStringLiteral("Bilal"));
        QCOMPARE(members.first().currentBalance(), 250.0);
    }

    // A new database file starts local ids at 1 again: it gets a device id of its
    // own, so the keys of records made from the old file name none of its rows.
    void newDatabaseFileGetsANewDeviceId()
    {
        const QString before = idempotency::deviceId();
        QCOMPARE(idempotency::deviceId(), before);
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("second.db")));
        DatabaseHelper::instance().database();
        QVERIFY(idempotency::deviceId() != before);
        QVERIFY(!idempotency::localIdOf(QStringLiteral("%1:game:12").arg(before), QStringLiteral("game")));
        QCOMPARE(idempotency::localIdOf(idempotency::keyFor(QStringLiteral("game"), 12), QStringLiteral("game")),
                 std::optional<qint64>(12));
    }
};

QTEST_GUILESS_MAIN(TestSyncIntegrity)
#include "tst_sync_integrity.moc"
