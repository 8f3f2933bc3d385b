// The synchronisation of the five record stores (tables, price lists, members,
// products, expenses) against the scripted service: every case runs on each.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "core/session/SessionManager.h"
#include "database/dao/SyncNoticeDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "database/sync/PendingChanges.h"
#include "database/sync/ServiceRestore.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/LocalRows.h"
#include "fixtures/TestEnv.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/SyncedStores.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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
    QJsonObject badItem; // an item the merge cannot take (label "Bad")
};

Entity entityNamed(const QString &name)
{
    Entity e;
    static_cast<SyncedStore &>(e) = syncedStore(name);
    if (name == QLatin1String("tables")) {
        e.row = {{"snooker_club_id", 7}, {"default_minutes", 45}};
        e.item = {{"default_minutes", 60}};
        e.badItem = {{"default_minutes", 60}, {"table_name", QJsonValue::Null}};
    } else if (name == QLatin1String("pricelists")) {
        e.row = {{"snooker_club_id", 7}, {"cost", 100.0}, {"rate_type", "fixed"}};
        e.item = {{"cost", 300.5}, {"rate_type", "per_minute"}};
        e.badItem = {{"cost", "300"}, {"rate_type", "fixed"}};
    } else if (name == QLatin1String("members")) {
        // No dues on the local rows: a member created here with dues sends them as
        // an opening change after its create (the member tests cover that).
        e.row = {{"snooker_club_id", 7}, {"number", "03001234567"}, {"current_balance", 0.0}, {"history_log", "[]"}};
        e.item = {{"number", "03007654321"}, {"current_balance", "250"}, {"history_log", QJsonArray{}}};
        e.badItem = {{"current_balance", "250"}, {"name", 12}};
    } else if (name == QLatin1String("products")) {
        e.row = {{"snooker_club_id", 7}, {"cost", 80.0}, {"category", "Drinks"}, {"quantity", 24}};
        e.item = {{"cost", 50}, {"category", "Snacks"}, {"quantity", "12"}};
        e.badItem = {{"cost", 50}, {"quantity", 3}};
    } else {
        e.row = {{"snooker_club_id", 7}, {"cost", 350.0}, {"date", "2025-03-07"}};
        e.item = {{"cost", "1200"}, {"date", "2025-03-06"}};
        e.badItem = {{"cost", "1200"}};
    }
    return e;
}

const QStringList kEntities = syncedStoreNames();

using localrows::exec;

struct Row
{
    bool exists = false;
    QString label;
    QVariant serverId;
    int isSynced = -1;
    int isDeleted = -1;
};

} // namespace

class TestSyncEntities : public QObject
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

    // A local row in one of the row states, written directly.
    qint64 addRow(const QString &label, std::optional<qint64> serverId, int isSynced, int isDeleted = 0)
    {
        return localrows::insert(m_e.table, m_e.row, m_e.label, label, serverId, isSynced, isDeleted);
    }

    Row row(qint64 id)
    {
        QSqlQuery q = exec(
            QStringLiteral("SELECT %1, server_id, is_synced, is_deleted FROM %2 WHERE id = ?").arg(m_e.label, m_e.table),
            {id});
        if (!q.next())
            return {};
        return {true, q.value(0).toString(), q.value(1), q.value(2).toInt(), q.value(3).toInt()};
    }

    QList<qint64> idsWithServerId(qint64 serverId, bool deleted)
    {
        QSqlQuery q = exec(
            QStringLiteral("SELECT id FROM %1 WHERE server_id = ? AND is_deleted = ? ORDER BY id").arg(m_e.table),
            {serverId, deleted ? 1 : 0});
        QList<qint64> ids;
        while (q.next())
            ids.append(q.value(0).toLongLong());
        return ids;
    }

    QString dump()
    {
        QSqlQuery q = exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(m_e.table));
        QStringList lines;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            lines << fields.join(QLatin1Char('|'));
        }
        return lines.join(QLatin1Char('\n'));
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

    FakeResponse list(const QList<QJsonObject> &items)
    {
        QJsonArray data;
        for (const QJsonObject &o : items)
            data.append(o);
        return FakeResponse::json(200, {{"status", true}, {"data", data}});
    }

    QByteArray at(const QByteArray &pattern, qint64 serverId)
    {
        return QString::fromLatin1(pattern).arg(serverId).toLatin1();
    }

    QList<QByteArray> requestLines()
    {
        QList<QByteArray> lines;
        for (const FakeRequest &r : m_fake->requests())
            lines.append(r.method + ' ' + r.path);
        return lines;
    }

    void sync() { QCoro::waitFor(m_e.sync()); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        QVERIFY(m_fake->isListening());
        m_e = entityNamed(QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0));
        DatabaseHelper::instance().database();
    }
    void cleanup()
    {
        QCoro::waitFor(m_e.background());
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void offlineChangesNothing_data() { entitiesColumn(); }
    void offlineChangesNothing()
    {
        addRow(QStringLiteral("New"), std::nullopt, 0);
        addRow(QStringLiteral("Edited"), 12, 0);
        addRow(QStringLiteral("Synced"), 13, 1);
        addRow(QStringLiteral("Deleted"), 14, 0, 1);
        const QString before = dump();
        ConnectivityService::instance().setOverrideForTesting(false);

        sync();

        QCOMPARE(m_fake->requests().size(), 0);
        QCOMPARE(dump(), before);
    }

    // Deletions, then changes, then the list: every row state ends where it should.
    void oneRunInOrder_data() { entitiesColumn(); }
    void oneRunInOrder()
    {
        const qint64 deleted = addRow(QStringLiteral("Gone"), 11, 0, 1);
        const qint64 fresh = addRow(QStringLiteral("Fresh"), std::nullopt, 0);
        const qint64 edited = addRow(QStringLiteral("Edited"), 12, 0);
        const qint64 synced = addRow(QStringLiteral("Synced"), 13, 1);
        const qint64 dropped = addRow(QStringLiteral("Dropped on the service"), 14, 1);
        m_fake->on("DELETE", at(m_e.deletePath, 11), FakeResponse::json(200, {{"status", true}}));
        m_fake->on("POST", m_e.createPath,
                   FakeResponse::json(201, {{"status", true}, {"data", QJsonObject{{"id", 21}}}}));
        m_fake->on("PUT", at(m_e.updatePath, 12), FakeResponse::json(200, {{"status", true}}));
        m_fake->on("GET", m_e.listPath,
                   list({item(12, "Edited"), item(13, "Renamed there"), item(21, "Fresh"), item(31, "Made there")}));

        sync();

        QCOMPARE(requestLines(),
                 (QList<QByteArray>{"DELETE " + at(m_e.deletePath, 11), "POST " + m_e.createPath,
                                    "PUT " + at(m_e.updatePath, 12), "GET " + m_e.listPath + "?limit=500"}));
        QCOMPARE(m_fake->requests().at(1).json().value(m_e.label).toString(), QStringLiteral("Fresh"));
        QCOMPARE(m_fake->requests().at(2).json().value(m_e.label).toString(), QStringLiteral("Edited"));
        QVERIFY(!row(deleted).exists);
        QCOMPARE(row(fresh).serverId.toLongLong(), 21);
        QCOMPARE(row(fresh).isSynced, 1);
        QCOMPARE(row(edited).isSynced, 1);
        QCOMPARE(row(synced).label, QStringLiteral("Renamed there"));
        QCOMPARE(row(synced).isSynced, 1);
        QVERIFY(!row(dropped).exists);
        const QList<qint64> made = idsWithServerId(31, false);
        QCOMPARE(made.size(), 1);
        QCOMPARE(row(made.first()).label, QStringLiteral("Made there"));
        QCOMPARE(row(made.first()).isSynced, 1);
        QCOMPARE(liveRows(), 4);
    }

    // A row that fails stays for the next run (refused: until it is edited); the others
    // go on, and rows never sent are not removed by the list.
    void failingRowsStay_data() { entitiesColumn(); }
    void failingRowsStay()
    {
        const qint64 stuckDelete = addRow(QStringLiteral("Stuck"), 11, 0, 1);
        const qint64 goneDelete = addRow(QStringLiteral("Gone"), 12, 0, 1);
        const qint64 refusedNew = addRow(QStringLiteral("Refused"), std::nullopt, 0);
        const qint64 acceptedNew = addRow(QStringLiteral("Accepted"), std::nullopt, 0);
        m_fake->enqueue(FakeResponse::json(500, {{"message", "Database busy"}}));
        m_fake->enqueue(FakeResponse::json(200, {{"status", true}}));
        m_fake->enqueue(FakeResponse::json(422, {{"message", "The name is taken."}}));
        m_fake->enqueue(FakeResponse::json(201, {{"data", QJsonObject{{"id", 22}}}}));
        m_fake->enqueue(list({item(22, "Accepted"), item(40, "Other")}));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC ERROR] %1 %2 delete: Database busy").arg(m_e.noun).arg(stuckDelete)));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC ERROR] %1 %2 create refused: The name is taken. (kept until it is edited)")
                           .arg(m_e.noun)
                           .arg(refusedNew)));

        sync();

        QCOMPARE(m_fake->requests().size(), 5);
        QCOMPARE(row(stuckDelete).isDeleted, 1);
        QVERIFY(!row(goneDelete).exists);
        QCOMPARE(row(refusedNew).isSynced, 2);
        QVERIFY(row(refusedNew).serverId.isNull());
        QCOMPARE(row(acceptedNew).serverId.toLongLong(), 22);
        QCOMPARE(row(acceptedNew).isSynced, 1);
        QCOMPARE(idsWithServerId(40, false).size(), 1);
        // The stuck deletion is not brought back by the list either.
        QCOMPARE(idsWithServerId(11, false).size(), 0);
    }

    void emptyListRemovesNothing_data() { entitiesColumn(); }
    void emptyListRemovesNothing()
    {
        const qint64 a = addRow(QStringLiteral("A"), 13, 1);
        const qint64 b = addRow(QStringLiteral("B"), 14, 1);
        m_fake->on("GET", m_e.listPath, list({}));

        sync();

        QVERIFY(row(a).exists);
        QVERIFY(row(b).exists);
    }

    // A local change the service has not taken meets the service's copy: it is kept,
    // whether the service refused it (it waits, marked, for an edit) or it could not be
    // sent for want of a connection (it goes out later).
    void unsentChangeMeetsServiceCopy_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("state");
        for (const QString &name : kEntities) {
            QTest::addRow("%s refused", qPrintable(name)) << name << "refused" << 2;
            QTest::addRow("%s timed out", qPrintable(name)) << name << "timeout" << 0;
        }
    }
    void unsentChangeMeetsServiceCopy()
    {
        QFETCH(QString, failure);
        QFETCH(int, state);
        const qint64 id = addRow(QStringLiteral("Local edit"), 12, 0);
        if (failure == QLatin1String("refused")) {
            m_fake->on("PUT", at(m_e.updatePath, 12), FakeResponse::json(422, {{"message", "The name is taken."}}));
        } else {
            ApiClient::instance().setTimeout(std::chrono::milliseconds(300));
            m_fake->on("PUT", at(m_e.updatePath, 12), FakeResponse::json(200, {}).after(3000));
        }
        m_fake->on("GET", m_e.listPath, list({item(12, "Service copy")}));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC] SKIPPED overwrite for %1 %2 (unsynced local)").arg(m_e.noun).arg(id)));

        sync();

        QCOMPARE(row(id).label, QStringLiteral("Local edit"));
        QCOMPARE(row(id).isSynced, state);
        QCOMPARE(liveRows(), 1);
    }

    // A create or change the service refuses is marked with its reason, counted apart
    // from what waits to be sent, and told once; it is not sent again until it is
    // edited, and then it is.
    void aRefusedChangeWaitsForAnEdit_data() { entitiesColumn(); }
    void aRefusedChangeWaitsForAnEdit()
    {
        const qint64 fresh = addRow(QStringLiteral("Refused new"), std::nullopt, 0);
        const qint64 edited = addRow(QStringLiteral("Refused edit"), 12, 0);
        m_fake->on("POST", m_e.createPath, FakeResponse::json(422, {{"message", "The name is taken."}}));
        m_fake->on("PUT", at(m_e.updatePath, 12), FakeResponse::json(422, {{"message", "Too long"}}));
        m_fake->on("GET", m_e.listPath, list({item(12, "Service copy")}));

        sync();

        QCOMPARE(row(fresh).isSynced, 2);
        QCOMPARE(row(edited).isSynced, 2);
        QCOMPARE(row(edited).label, QStringLiteral("Refused edit"));
        QCOMPARE(SyncNoticeDao::instance().refusalOf(m_e.table, fresh), std::optional<QString>("The name is taken."));
        QCOMPARE(SyncNoticeDao::instance().refusalOf(m_e.table, edited), std::optional<QString>("Too long"));
        QCOMPARE(pendingChanges::count(), 0);
        QCOMPARE(pendingChanges::refused(), 2);
        const QStringList told = pendingChanges::takeNewNotices();
        QCOMPARE(told.size(), 2);
        QVERIFY2(told.join('\n').contains(QStringLiteral("“Refused edit”: Too long. Edit it to send it again.")),
                 qPrintable(told.join('\n')));
        QVERIFY(pendingChanges::takeNewNotices().isEmpty());

        m_fake->clearRequests();
        sync();
        QCOMPARE(requestLines(), QList<QByteArray>{"GET " + m_e.listPath + "?limit=500"});

        exec(QStringLiteral("UPDATE %1 SET %2 = 'Renamed', is_synced = 0 WHERE id = ?").arg(m_e.table, m_e.label),
             {fresh});
        m_fake->on("POST", m_e.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 21}}}}));
        m_fake->on("GET", m_e.listPath, list({item(12, "Service copy"), item(21, "Renamed")}));
        sync();
        QCOMPARE(row(fresh).isSynced, 1);
        QCOMPARE(row(fresh).serverId.toLongLong(), 21);
        QCOMPARE(SyncNoticeDao::instance().refusalOf(m_e.table, fresh), std::nullopt);
        QCOMPARE(pendingChanges::refused(), 1);
    }

    // A change of a record another counter deleted meanwhile follows the deletion: the
    // row goes, the staff are told, and nothing is left waiting.
    void aChangeOfARecordDeletedElsewhereFollowsTheDeletion_data() { entitiesColumn(); }
    void aChangeOfARecordDeletedElsewhereFollowsTheDeletion()
    {
        const qint64 id = addRow(QStringLiteral("Edited here"), 12, 0);
        m_fake->on("PUT", at(m_e.updatePath, 12), FakeResponse::json(404, {{"message", "Not found."}}));
        m_fake->on("GET", m_e.listPath, list({item(40, "Other")}));

        sync();

        QVERIFY(!row(id).exists);
        QCOMPARE(pendingChanges::count(), 0);
        const QStringList told = pendingChanges::takeNewNotices();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("“Edited here” was deleted at another counter")),
                 qPrintable(told.first()));
    }

    // A service restored from an older backup no longer has the record either, but it
    // names another state of its records in the 404: nobody deleted the record, so the
    // change waits (the next pull reads the lists again and sends what the service lacks).
    void aChangeOfARecordTheServiceLostWaits_data() { entitiesColumn(); }
    void aChangeOfARecordTheServiceLostWaits()
    {
        serviceRestore::checkEpoch(QStringLiteral("aaaa"));
        const qint64 id = addRow(QStringLiteral("Edited here"), 12, 0);
        m_fake->on("PUT", at(m_e.updatePath, 12),
                   FakeResponse::json(404, {{"message", "Not found."}, {"epoch", "bbbb"}}));
        m_fake->on("GET", m_e.listPath, FakeResponse::json(503, {{"message", "Busy"}}));

        sync();

        QCOMPARE(row(id).isSynced, 0);
        QCOMPARE(pendingChanges::count(), 1);
        QVERIFY(pendingChanges::takeNewNotices().isEmpty());
    }

    // A row deleted here before the service answered its create. The service made the
    // record all the same (the answer was lost): the pull does not bring it back, and it
    // is deleted there. Had the service never made it, the mark has nothing left to send
    // after the pull, but the deletion is remembered.
    void aDeletionBeforeTheCreateWasAnswered_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<bool>("madeThere");
        for (const QString &name : kEntities) {
            QTest::addRow("%s made there", qPrintable(name)) << name << true;
            QTest::addRow("%s never made", qPrintable(name)) << name << false;
        }
    }
    void aDeletionBeforeTheCreateWasAnswered()
    {
        QFETCH(bool, madeThere);
        const qint64 gone = addRow(QStringLiteral("Deleted here"), std::nullopt, 0, 1);
        QJsonObject made = item(55, "Deleted here");
        made.insert(QStringLiteral("idempotency_key"), idempotency::keyFor(m_e.table.chopped(1), gone));
        m_fake->on(
            "GET", m_e.listPath,
            list(madeThere ? QList<QJsonObject>{made, item(40, "Other")} : QList<QJsonObject>{item(40, "Other")}));
        // The first deletion fails too.
        m_fake->on("DELETE", at(m_e.deletePath, 55), FakeResponse::json(503, {{"message", "Busy"}}));

        sync();

        QVERIFY(!row(gone).exists);
        QCOMPARE(idsWithServerId(55, false).size(), 0);
        QCOMPARE(requestLines().contains("DELETE " + at(m_e.deletePath, 55)), madeThere);
        QCOMPARE(pendingChanges::count(), madeThere ? 1 : 0);

        // The next run: the deletion goes through, and the service no longer lists it.
        m_fake->clearRequests();
        m_fake->on("DELETE", at(m_e.deletePath, 55), FakeResponse::json(200, {{"status", true}}));
        m_fake->on("GET", m_e.listPath, list({item(40, "Other")}));
        sync();
        QCOMPARE(idsWithServerId(55, false).size(), 0);
        QCOMPARE(pendingChanges::count(), 0);
        if (madeThere)
            QCOMPARE(requestLines().first(), "DELETE " + at(m_e.deletePath, 55));
        else
            QCOMPARE(requestLines(), QList<QByteArray>{"GET " + m_e.listPath + "?limit=500"});

        // Later another counter that pulled the record before the service lost it (a
        // restore from a backup) makes it there again under its key: it is deleted
        // there again, not brought back here.
        m_fake->clearRequests();
        made.insert(QStringLiteral("id"), 77);
        m_fake->on("GET", m_e.listPath, list({made, item(40, "Other")}));
        m_fake->on("DELETE", at(m_e.deletePath, 77), FakeResponse::json(200, {{"status", true}}));
        sync();
        QCOMPARE(idsWithServerId(77, false).size(), 0);
        QVERIFY(requestLines().contains("DELETE " + at(m_e.deletePath, 77)));
        QCOMPARE(pendingChanges::count(), 0);
    }

    // Changes made while the list is on its way are newer than it: an edit is kept,
    // and a row that learnt its service id meanwhile is not taken for one the
    // service dropped.
    void changesDuringTheListFetch_data() { entitiesColumn(); }
    void changesDuringTheListFetch()
    {
        const qint64 edited = addRow(QStringLiteral("Before"), 12, 1);
        const qint64 fresh = addRow(QStringLiteral("Fresh"), std::nullopt, 0);
        m_fake->on("POST", m_e.createPath, FakeResponse::json(422, {{"message", "Try later"}}));
        m_fake->on("GET", m_e.listPath, list({item(12, "Service copy"), item(40, "Other")}).after(300));

        QCoro::Task<> running = m_e.sync();
        QVERIFY(m_fake->waitForRequests(2));
        exec(QStringLiteral("UPDATE %1 SET %2 = 'During', is_synced = 0 WHERE id = ?").arg(m_e.table, m_e.label),
             {edited});
        exec(QStringLiteral("UPDATE %1 SET server_id = 33, is_synced = 1 WHERE id = ?").arg(m_e.table), {fresh});
        QCoro::waitFor(std::move(running));

        QCOMPARE(row(edited).label, QStringLiteral("During"));
        QCOMPARE(row(edited).isSynced, 0);
        QVERIFY(row(fresh).exists);
    }

    // The service creates the row while something happens to it here.
    void whileTheCreateIsOnItsWay_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("meanwhile");
        for (const QString &name : kEntities) {
            QTest::addRow("%s edited", qPrintable(name)) << name << "edited";
            QTest::addRow("%s created by another sender", qPrintable(name)) << name << "created elsewhere";
            QTest::addRow("%s deleted", qPrintable(name)) << name << "deleted";
        }
    }
    void whileTheCreateIsOnItsWay()
    {
        QFETCH(QString, meanwhile);
        const qint64 id = addRow(QStringLiteral("First"), std::nullopt, 0);
        m_fake->on("POST", m_e.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 42}}}}).after(300));
        m_fake->on("PUT", at(m_e.updatePath, 42), FakeResponse::json(200, {}));
        m_fake->on("DELETE", at(m_e.deletePath, 42), FakeResponse::json(200, {}));
        m_fake->on("GET", m_e.listPath, list({}));

        QCoro::Task<> running = m_e.sync();
        QVERIFY(m_fake->waitForRequests(1));
        if (meanwhile == QLatin1String("edited"))
            exec(QStringLiteral("UPDATE %1 SET %2 = 'Second' WHERE id = ?").arg(m_e.table, m_e.label), {id});
        else if (meanwhile == QLatin1String("created elsewhere"))
            exec(QStringLiteral("UPDATE %1 SET server_id = 41, is_synced = 1 WHERE id = ?").arg(m_e.table), {id});
        else
            exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(m_e.table), {id});
        QCoro::waitFor(std::move(running));

        const QList<QByteArray> lines = requestLines();
        if (meanwhile == QLatin1String("edited")) {
            // The change goes out to the record just made, and only then is the row synced.
            QCOMPARE(lines.at(1), "PUT " + at(m_e.updatePath, 42));
            QCOMPARE(m_fake->requests().at(1).json().value(m_e.label).toString(), QStringLiteral("Second"));
            QCOMPARE(row(id).serverId.toLongLong(), 42);
            QCOMPARE(row(id).isSynced, 1);
        } else if (meanwhile == QLatin1String("created elsewhere")) {
            // The second record would come back as a duplicate row.
            QCOMPARE(lines.at(1), "DELETE " + at(m_e.deletePath, 42));
            QCOMPARE(row(id).serverId.toLongLong(), 41);
            QCOMPARE(row(id).isSynced, 1);
        } else {
            QCOMPARE(lines.at(1), "DELETE " + at(m_e.deletePath, 42));
            QVERIFY(!row(id).exists);
        }
    }

    // A deletion the service did not take yet is not undone by the list, which
    // still has the record: no second row, no revived one.
    void pendingDeleteStaysDeleted_data() { entitiesColumn(); }
    void pendingDeleteStaysDeleted()
    {
        const qint64 id = addRow(QStringLiteral("Deleted here"), 11, 0, 1);
        m_fake->on("DELETE", at(m_e.deletePath, 11), FakeResponse::json(500, {{"message", "Down for upkeep"}}));
        m_fake->on("GET", m_e.listPath, list({item(11, "Still there"), item(12, "Other")}));
        QTest::ignoreMessage(
            QtDebugMsg, qPrintable(QStringLiteral("[SYNC ERROR] %1 %2 delete: Down for upkeep").arg(m_e.noun).arg(id)));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC] SKIPPED service copy of %1 %2 (deleted here, deletion not sent yet)")
                           .arg(m_e.noun)
                           .arg(id)));

        sync();

        QCOMPARE(idsWithServerId(11, true), QList<qint64>{id});
        QCOMPARE(idsWithServerId(11, false), QList<qint64>{});
        QCOMPARE(row(id).label, QStringLiteral("Deleted here"));
        QCOMPARE(liveRows(), 1);
    }

    // A deletion the service answers "not found" to was done elsewhere already:
    // the row goes here too instead of waiting for a deletion for ever. Any other
    // refusal keeps it (pendingDeleteStaysDeleted).
    void deletionAlreadyDoneOnTheService_data() { entitiesColumn(); }
    void deletionAlreadyDoneOnTheService()
    {
        const qint64 id = addRow(QStringLiteral("Deleted twice"), 11, 0, 1);
        m_fake->on("DELETE", at(m_e.deletePath, 11), FakeResponse::json(404, {{"message", "Not found."}}));
        m_fake->on("GET", m_e.listPath, list({item(12, "Other")}));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("[SYNC] %1 %2 was already gone from the service (11); removed here too")
                           .arg(m_e.noun)
                           .arg(id)));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(
                QStringLiteral("[SYNC] %1 synchronisation done: 1 sent, 0 failed, 1 merged, 0 removed").arg(m_e.noun)));

        sync();

        QVERIFY(!row(id).exists);
        QCOMPARE(liveRows(), 1);
    }

    // An item that does not fit ends the run: what was merged before it stays,
    // nothing after it is merged, and nothing is removed.
    void unfitItemEndsTheRun_data() { entitiesColumn(); }
    void unfitItemEndsTheRun()
    {
        const qint64 synced = addRow(QStringLiteral("Not on the list"), 15, 1);
        QJsonObject bad = m_e.badItem;
        bad.insert(QStringLiteral("id"), 13);
        if (!bad.contains(m_e.label))
            bad.insert(m_e.label, QStringLiteral("Bad"));
        m_fake->on("GET", m_e.listPath, list({item(12, "Good"), bad, item(14, "After")}));
        QTest::ignoreMessage(
            QtDebugMsg,
            QRegularExpression(QStringLiteral("^\\[SYNC ERROR\\] %1 synchronisation ended: ").arg(m_e.noun)));

        sync();

        QCOMPARE(idsWithServerId(12, false).size(), 1);
        QCOMPARE(idsWithServerId(13, false).size(), 0);
        QCOMPARE(idsWithServerId(14, false).size(), 0);
        QVERIFY(row(synced).exists);
    }
};

QTEST_GUILESS_MAIN(TestSyncEntities)
#include "tst_sync_entities.moc"
