// The local-first behaviour the five record stores share (tables, price lists,
// members, products, expenses): every case runs on each of them against the
// scripted service.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/ExpenseDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/PricelistDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/TableDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/SyncedStores.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The flags of one stored row, as rowState reads them. A missing row keeps these defaults, and the
// -1 values match neither 0 nor 1, so a flag check on a row that is gone fails instead of passing
// by accident.
struct RowState
{
    bool exists = false;
    // Kept as a QVariant so that SQL NULL (no service id yet) stays apart from an id of 0.
    QVariant serverId;
    int isSynced = -1;
    int isDeleted = -1;
};

// One store as the cases see it.
// A synced store with how the cases make, change and remove its rows.
struct Entity : SyncedStore
{
    // The cases sort a copy before comparing, because QJsonObject::keys() returns its keys sorted.
    QStringList createKeys; // keys of the create body, in order
    QStringList updateKeys;
    // Makes a local row through the store and returns its local id, which is not the service's id.
    std::function<qint64()> create;
    // With staleCopy true the store is handed a model without its server id, while the stored row
    // keeps the id it has.
    std::function<void(qint64 id, bool staleCopy)> update; // changes the row through the store
    std::function<void(qint64 id)> remove;
    std::function<QCoro::Task<int>()> load; // the first load; how many rows it returns
    QJsonObject serviceItem; // one list item the service sends ("id" added per use)
};

// The row as a screen may hold it: read before the service's id was recorded.
template <typename Model>
Model copyOf(const Model &row, bool withoutServerId)
{
    // The server id is dropped by a round trip through the model's own map: without the
    // "server_id" entry, fromJson builds a model that has no such id while the other entries pass
    // through.
    if (!withoutServerId)
        return row;
    QVariantMap map = row.toJson();
    map.remove(QStringLiteral("server_id"));
    return Model::fromJson(map);
}

// Reduces the differently typed lists of the five stores to one type, so that Entity::load can
// have a single signature. The task is taken by value so that it lives in the coroutine's frame; a
// reference to the caller's temporary would dangle once this coroutine suspends.
template <typename T>
QCoro::Task<int> countOf(QCoro::Task<QList<T>> task)
{
    const QList<T> list = co_await std::move(task);
    co_return int(list.size());
}

// The store's row of the shared table, with the cases' own parts.
Entity withStore(const QString &name, Entity e)
{
    // Assigns just the base part: the table name, paths and background task come from the shared
    // table, and the fields Entity adds keep the values the caller gave.
    static_cast<SyncedStore &>(e) = syncedStore(name);
    return e;
}

// Builds the Entity for a store name. The lambdas refer to the repository singletons, not to
// locals, so they stay usable after this returns. Names without a branch of their own end up at
// expenses, so another store needs its branch before that.
Entity entityNamed(const QString &name)
{
    if (name == QLatin1String("tables")) {
        auto &repo = TableRepository::instance();
        // The initialisers are positional: the empty braces stand for the SyncedStore base, which
        // withStore fills, and the rest follow the order in which Entity declares its fields.
        // Moving a field there means moving it in all five blocks.
        return withStore("tables", {{},
                                    {"table_name", "default_minutes"},
                                    {"table_name", "default_minutes"},
                                    [&repo] { return *repo.createTable(QStringLiteral("Table 1"), 45).id(); },
                                    [&repo](qint64 id, bool stale) {
                                        // The row is read again at the moment of the update, then
                                        // one field is changed. An edit fired from a timer
                                        // therefore starts from what the table holds at that time.
                                        repo.updateTable(copyOf(TableDao::instance().getById(id)->copyWith(
                                                                    {.tableName = QStringLiteral("VIP")}),
                                                                stale));
                                    },
                                    [&repo](qint64 id) { repo.deleteTable(*TableDao::instance().getById(id)); },
                                    [&repo] { return countOf(repo.getTables()); },
                                    {{"table_name", "Snooker 1"}, {"default_minutes", 60}}});
    }
    if (name == QLatin1String("pricelists")) {
        auto &repo = PricelistRepository::instance();
        // The cost is given to the store as a number but comes from the service as text
        // ("300.50"), so the first loads also run over amounts sent as strings.
        return withStore(
            "pricelists",
            {{},
             {"game_type", "cost", "rate_type"},
             {"game_type", "cost", "rate_type"},
             [&repo] {
                 return *repo.createPricelist(QStringLiteral("Century"), QStringLiteral("per_minute"), 12.5).id();
             },
             [&repo](qint64 id, bool stale) {
                 repo.updatePricelist(copyOf(
                     PricelistDao::instance().getById(id)->copyWith({.gameType = QStringLiteral("Frame")}), stale));
             },
             [&repo](qint64 id) { repo.deletePricelist(*PricelistDao::instance().getById(id)); },
             [&repo] { return countOf(repo.getPricelists()); },
             {{"game_type", "Frame"}, {"cost", "300.50"}}});
    }
    if (name == QLatin1String("members")) {
        auto &repo = MemberRepository::instance();
        return withStore(
            "members",
            {{},
             {"name", "number"},
             {"name", "number"}, // the balance moves by changes, never as a total
             [&repo] { return *repo.createMember(QStringLiteral("Ali"), QStringLiteral("03001234567")).id(); },
             [&repo](qint64 id, bool stale) {
                 repo.updateMember(
                     copyOf(MemberDao::instance().getById(id)->copyWith({.name = QStringLiteral("Ali Raza")}), stale));
             },
             [&repo](qint64 id) { repo.deleteMember(*MemberDao::instance().getById(id)); },
             [&repo] { return countOf(repo.getMembers()); },
             {{"name", "Bilal"}, {"current_balance", "250"}, {"history_log", QJsonArray{}}}});
    }
    if (name == QLatin1String("products")) {
        auto &repo = ProductRepository::instance();
        // The one store whose two key lists differ: quantity is in the create body and must be
        // absent from the update body, which backgroundUpdate checks by comparing the whole key
        // list.
        return withStore(
            "products",
            {{},
             // The stock moves by its own changes: an update carries the other fields.
             {"name", "cost", "category", "quantity"},
             {"name", "cost", "category"},
             [&repo] { return *repo.createProduct(QStringLiteral("Drinks"), QStringLiteral("Cola"), 24, 80).id(); },
             [&repo](qint64 id, bool stale) {
                 repo.updateProduct(copyOf(
                     ProductDao::instance().getById(id)->copyWith({.name = QStringLiteral("Cola Zero")}), stale));
             },
             [&repo](qint64 id) { repo.deleteProduct(*ProductDao::instance().getById(id)); },
             [&repo] { return countOf(repo.getProducts()); },
             {{"name", "Chips"}, {"cost", 50}, {"category", "Snacks"}, {"quantity", "12"}}});
    }
    // Reached when none of the names above matched.
    auto &repo = ExpenseRepository::instance();
    return withStore(
        "expenses",
        {{},
         {"name", "cost", "date"},
         {"name", "cost", "date"},
         [&repo] { return *repo.createExpense(QStringLiteral("2025-03-07"), QStringLiteral("Chalk"), 350).id(); },
         [&repo](qint64 id, bool stale) {
             repo.updateExpense(
                 copyOf(ExpenseDao::instance().getById(id)->copyWith({.name = QStringLiteral("Cloth")}), stale));
         },
         [&repo](qint64 id) { repo.deleteExpense(*ExpenseDao::instance().getById(id)); },
         [&repo] { return countOf(repo.getExpenses()); },
         {{"name", "Bulbs"}, {"cost", "1200"}, {"date", "2025-03-06"}}});
}

// Each name serves as the argument of entityNamed and as the first word of a data tag, so it must
// not contain a space. The data functions that loop over this list pick up a new name by
// themselves; firstLoadWithARepeatedServerId spells out its rows and has to be extended by hand.
const QStringList kEntities = syncedStoreNames();

// Reads the table directly, past the DAOs, so that a row marked as deleted is still seen with its
// flags.
RowState rowState(const QString &table, qint64 id)
{
    QSqlQuery query(DatabaseHelper::instance().database());
    // A table name cannot be bound as a value in SQL, so it is put into the text; the id is bound.
    query.prepare(QStringLiteral("SELECT server_id, is_synced, is_deleted FROM %1 WHERE id = ?").arg(table));
    query.addBindValue(id);
    // A query that fails and an id that is not there give the same result: exists is false.
    if (!query.exec() || !query.next())
        return {};
    return {true, query.value(0), query.value(1).toInt(), query.value(2).toInt()};
}

// Counts stored rows whatever their flags, including those waiting for their delete to be sent. A
// failed query gives -1, which no expected count equals.
int rowCount(const QString &table)
{
    QSqlQuery query(DatabaseHelper::instance().database());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return query.next() ? query.value(0).toInt() : -1;
}

// Puts a row into the synced state by SQL alone, so that no store code runs and no request is
// made. The placeholders are positional: the service's id is bound first, the local id second.
void markSyncedRaw(const QString &table, qint64 id, qint64 serverId)
{
    QSqlQuery query(DatabaseHelper::instance().database());
    query.prepare(QStringLiteral("UPDATE %1 SET server_id = ?, is_synced = 1 WHERE id = ?").arg(table));
    query.addBindValue(serverId);
    query.addBindValue(id);
    query.exec();
}

// Fills a service id into a path pattern: QString::arg replaces the lowest-numbered marker. The
// result goes back to bytes, the type in which the fake server's request paths are compared.
QByteArray at(const QByteArray &pattern, qint64 serverId)
{
    return QString::fromLatin1(pattern).arg(serverId).toLatin1();
}

} // namespace

// Runs each data row in a fresh environment. A case scripts the answers on m_fake, acts through
// m_entity, lets the background work finish with settle, then checks the table by SQL and the
// requests the fake received. Checks placed before settle see the local state; those after it see
// what the answer made of the row.
class TestEntityRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    // Not owned: it points into m_scripted and is valid from init until cleanup resets that.
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    // Set again by init for each data row, from the row's tag.
    Entity m_entity;

    // For cases that need one row per store. The tag is what selects the store, in init; the
    // column carries the same name.
    void entitiesColumn()
    {
        QTest::addColumn<QString>("entity");
        for (const QString &name : kEntities)
            QTest::newRow(qPrintable(name)) << name;
    }

    // Runs the event loop until the store's background work is done. Delayed answers and
    // single-shot timers started by a case fire in here.
    void settle() { QCoro::waitFor(m_entity.background()); }

    // Creates a row the service already holds (id 31), without a request.
    qint64 syncedRow()
    {
        // Offline, the create stays local, so the request log is still empty when the case starts
        // and its counts cover just the case's own requests.
        ConnectivityService::instance().setOverrideForTesting(false);
        const qint64 id = m_entity.create();
        // Has to finish before the connection comes back, or the pending create could still be
        // sent and answered over the state set next.
        settle();
        markSyncedRaw(m_entity.table, id, 31);
        ConnectivityService::instance().setOverrideForTesting(true);
        return id;
    }

private slots:
    // Called by Qt Test before every data row, when the current tag is already known.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // A database file inside this row's own environment, so rows left by one case cannot reach
        // the next.
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        QVERIFY(m_fake->isListening());
        // The tag's first word names the store: "tables never sent" gives "tables". Tags must
        // therefore begin with the store name followed by a space or nothing.
        if (QTest::currentDataTag())
            m_entity = entityNamed(QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0));
    }
    void cleanup()
    {
        // The repositories are singletons that outlive a case. Their background work is drained
        // for all the stores before the service and the database it uses are taken away.
        for (const QString &name : kEntities)
            QCoro::waitFor(entityNamed(name).background());
        m_scripted.reset();
        // Reset before m_env, whose path holds the database file.
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // create → unsent at once (the caller gets the local row) → synced with the
    // service's id when the service accepts it; offline or refused it stays unsent.
    void backgroundCreate_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("service");
        // Four outcomes per store: one where the row becomes synced and three where it must stay
        // unsent.
        for (const QString &name : kEntities) {
            QTest::addRow("%s online", qPrintable(name)) << name << "accepts";
            QTest::addRow("%s offline", qPrintable(name)) << name << "offline";
            QTest::addRow("%s refused", qPrintable(name)) << name << "refuses";
            QTest::addRow("%s unreachable", qPrintable(name)) << name << "drops";
        }
    }
    void backgroundCreate()
    {
        QFETCH(QString, service);
        if (service == QLatin1String("offline"))
            ConnectivityService::instance().setOverrideForTesting(false);
        // The offline case also falls to the last branch, but its scripted answer is not used: the
        // case ends by checking that no request was made.
        if (service == QLatin1String("accepts"))
            m_fake->on("POST", m_entity.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 31}}}}));
        else if (service == QLatin1String("refuses"))
            m_fake->on("POST", m_entity.createPath, FakeResponse::json(422, {{"message", "Refused"}}));
        else
            m_fake->on("POST", m_entity.createPath, FakeResponse::dropped());

        // The state is read before settle, so it shows what the caller gets without waiting for
        // the service, the same in all four outcomes.
        const qint64 id = m_entity.create();
        const RowState fresh = rowState(m_entity.table, id);
        QVERIFY(fresh.exists);
        QVERIFY(fresh.serverId.isNull());
        QCOMPARE(fresh.isSynced, 0);

        settle();
        const RowState after = rowState(m_entity.table, id);
        if (service == QLatin1String("accepts")) {
            QCOMPARE(after.serverId.toLongLong(), 31);
            QCOMPARE(after.isSynced, 1);
            QCOMPARE(m_fake->requests().size(), 1);
            // Comparing the full key list catches an extra field as well as a missing one. For
            // products the expected order after sorting is category, cost, name, quantity.
            QCOMPARE(m_fake->lastRequest().json().keys(), [&] {
                auto k = m_entity.createKeys;
                k.sort();
                return k;
            }());
            // Shows that the background request goes out under the session that
            // ScriptedService::SignedIn set up.
            QCOMPARE(m_fake->lastRequest().header("Authorization"), QByteArray("Bearer tok-1"));
        } else {
            // A failed create leaves the row as it was made: no service id, unsent and not marked
            // deleted, so the record is still there to be sent later.
            QVERIFY(after.serverId.isNull());
            QCOMPARE(after.isSynced, 0);
            QCOMPARE(after.isDeleted, 0);
        }
        if (service == QLatin1String("offline"))
            QVERIFY(m_fake->requests().isEmpty());
    }

    void backgroundUpdate_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("service");
        for (const QString &name : kEntities) {
            QTest::addRow("%s online", qPrintable(name)) << name << "accepts";
            QTest::addRow("%s offline", qPrintable(name)) << name << "offline";
            QTest::addRow("%s refused", qPrintable(name)) << name << "refuses";
            QTest::addRow("%s never sent", qPrintable(name)) << name << "no server id";
        }
    }
    void backgroundUpdate()
    {
        QFETCH(QString, service);
        qint64 id = 0;
        // Made offline and then put back online, the row has no service id although the connection
        // is up. The update must then stay local, because there is no record to address a PUT to.
        if (service == QLatin1String("no server id")) {
            ConnectivityService::instance().setOverrideForTesting(false);
            id = m_entity.create();
            settle();
            ConnectivityService::instance().setOverrideForTesting(true);
        } else {
            id = syncedRow();
        }
        if (service == QLatin1String("offline"))
            ConnectivityService::instance().setOverrideForTesting(false);
        m_fake->on("PUT", at(m_entity.updatePath, 31),
                   service == QLatin1String("refuses") ? FakeResponse::json(500, {{"message", "Down"}})
                                                       : FakeResponse::json(200, {{"status", true}}));

        m_entity.update(id, false);
        // For a row from syncedRow the flag goes from 1 to 0 as soon as the edit is stored, and
        // returns to 1 only when the service accepts it.
        QCOMPARE(rowState(m_entity.table, id).isSynced, 0);
        settle();

        const RowState after = rowState(m_entity.table, id);
        if (service == QLatin1String("accepts")) {
            QCOMPARE(after.isSynced, 1);
            QCOMPARE(m_fake->requests().size(), 1);
            QCOMPARE(m_fake->lastRequest().method, QByteArray("PUT"));
            auto keys = m_entity.updateKeys;
            keys.sort();
            QCOMPARE(m_fake->lastRequest().json().keys(), keys);
        } else {
            // Offline, refused with 500 or without a service id, the edit stays marked unsent.
            QCOMPARE(after.isSynced, 0);
        }
        // The refused case is left out because its request does reach the service.
        if (service != QLatin1String("accepts") && service != QLatin1String("refuses"))
            QVERIFY(m_fake->requests().isEmpty());
    }

    // A copy read before the background create answered has no server id; its
    // update must still go to the service, and must not clear the row's id.
    void updateOfACopyTakenBeforeTheCreateAnswered_data() { entitiesColumn(); }
    void updateOfACopyTakenBeforeTheCreateAnswered()
    {
        m_fake->on("POST", m_entity.createPath, FakeResponse::json(201, {{"data", QJsonObject{{"id", 44}}}}));
        m_fake->on("PUT", at(m_entity.updatePath, 44), FakeResponse::json(200, {{"status", true}}));
        const qint64 id = m_entity.create();
        settle();
        // Makes sure the id is in the table before the update, so that the copy passed next really
        // lacks something the row has.
        QCOMPARE(rowState(m_entity.table, id).serverId.toLongLong(), 44);

        m_entity.update(id, true);
        settle();

        const RowState after = rowState(m_entity.table, id);
        QCOMPARE(after.serverId.toLongLong(), 44);
        QCOMPARE(after.isSynced, 1);
        // The copy carried no id, so a path with 44 means the id was taken from the stored row.
        QCOMPARE(m_fake->lastRequest().path, at(m_entity.updatePath, 44));
    }

    // An edit or a delete made while the create is still on its way is not lost:
    // the edit follows as an update, the delete removes the new service record.
    void changedWhileTheCreateIsOnItsWay_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("change");
        for (const QString &name : kEntities) {
            QTest::addRow("%s edited", qPrintable(name)) << name << "edited";
            QTest::addRow("%s deleted", qPrintable(name)) << name << "deleted";
        }
    }
    void changedWhileTheCreateIsOnItsWay()
    {
        QFETCH(QString, change);
        // The answer takes 250 ms and the change comes at 50 ms, so the change meets a create that
        // has been sent but not answered, when the row has no service id yet.
        m_fake->on("POST", m_entity.createPath,
                   FakeResponse::json(201, {{"data", QJsonObject{{"id", 31}}}}).after(250));
        m_fake->on("PUT", at(m_entity.updatePath, 31), FakeResponse::json(200, {{"status", true}}));
        m_fake->on("DELETE", at(m_entity.deletePath, 31), FakeResponse::json(200, {{"status", true}}));

        const qint64 id = m_entity.create();
        // Fires inside settle's event loop. The id and the change are captured by value.
        QTimer::singleShot(50, this, [this, id, change] {
            if (change == QLatin1String("edited"))
                m_entity.update(id, false);
            else
                m_entity.remove(id);
        });
        // The background task must cover the follow-up request too, since both requests are
        // checked right after this.
        settle();

        QCOMPARE(m_fake->requests().size(), 2);
        QCOMPARE(m_fake->requests().at(0).method, QByteArray("POST"));
        const FakeRequest follow = m_fake->requests().at(1);
        const RowState after = rowState(m_entity.table, id);
        if (change == QLatin1String("edited")) {
            QCOMPARE(follow.method, QByteArray("PUT"));
            QCOMPARE(follow.path, at(m_entity.updatePath, 31));
            // The PUT must carry the edited values, not a repeat of the body the create sent.
            QVERIFY(follow.json() != m_fake->requests().at(0).json());
            QCOMPARE(after.serverId.toLongLong(), 31);
            QCOMPARE(after.isSynced, 1);
        } else {
            QCOMPARE(follow.method, QByteArray("DELETE"));
            QCOMPARE(follow.path, at(m_entity.deletePath, 31));
            // Once the service has confirmed the delete, the local row is removed, not merely
            // marked.
            QVERIFY(!after.exists);
        }
    }

    // A second edit made while the first is on its way, and not sent itself (the
    // connection dropped), must stay unsent when the first answer comes back.
    void editedAgainWhileAnUpdateIsOnItsWay_data() { entitiesColumn(); }
    void editedAgainWhileAnUpdateIsOnItsWay()
    {
        const qint64 id = syncedRow();
        // The first PUT is answered after 250 ms; the second edit is made at 50 ms, with the
        // connection switched off just before it.
        m_fake->on("PUT", at(m_entity.updatePath, 31), FakeResponse::json(200, {{"status", true}}).after(250));
        m_entity.update(id, false);
        QTimer::singleShot(50, this, [this, id] {
            ConnectivityService::instance().setOverrideForTesting(false);
            // Writes the same new value as the first edit. The row must count as unsent even
            // though the body already on its way holds that value.
            m_entity.update(id, false);
        });
        settle();
        QCOMPARE(m_fake->requests().size(), 1);
        // The 200 belongs to the first edit, so it must not set is_synced to 1 over the second.
        QCOMPARE(rowState(m_entity.table, id).isSynced, 0);
    }

    void backgroundDelete_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("service");
        for (const QString &name : kEntities) {
            QTest::addRow("%s never sent", qPrintable(name)) << name << "no server id";
            QTest::addRow("%s online", qPrintable(name)) << name << "accepts";
            QTest::addRow("%s offline", qPrintable(name)) << name << "offline";
            QTest::addRow("%s refused", qPrintable(name)) << name << "refuses";
            QTest::addRow("%s already gone there", qPrintable(name)) << name << "gone";
        }
    }
    void backgroundDelete()
    {
        QFETCH(QString, service);
        qint64 id = 0;
        // Stays offline here: the delete of a row without a service id needs no connection.
        if (service == QLatin1String("no server id")) {
            ConnectivityService::instance().setOverrideForTesting(false);
            id = m_entity.create();
            settle();
        } else {
            id = syncedRow();
        }
        if (service == QLatin1String("offline"))
            ConnectivityService::instance().setOverrideForTesting(false);
        // A 404 counts as done, since the record is already absent there; a 403 counts as a
        // refusal and keeps the row.
        m_fake->on("DELETE", at(m_entity.deletePath, 31),
                   service == QLatin1String("refuses") ? FakeResponse::json(403, {{"message", "Not yours"}})
                   : service == QLatin1String("gone")  ? FakeResponse::json(404, {{"message", "Not found."}})
                                                       : FakeResponse::json(200, {{"status", true}}));

        // A row the service knows is not dropped here: it has to stay until the service confirms,
        // because it holds the id the delete is sent for.
        m_entity.remove(id);
        if (service == QLatin1String("no server id"))
            QVERIFY2(!rowState(m_entity.table, id).exists, "a row the service never had goes at once");
        settle();

        const RowState after = rowState(m_entity.table, id);
        if (service == QLatin1String("accepts") || service == QLatin1String("no server id")
            || service == QLatin1String("gone")) {
            QVERIFY(!after.exists);
        } else {
            // The row remains as a pending delete: marked deleted, unsent and still holding id 31,
            // which is needed to send the delete again.
            QVERIFY(after.exists);
            QCOMPARE(after.isDeleted, 1);
            QCOMPARE(after.isSynced, 0);
            QCOMPARE(after.serverId.toLongLong(), 31);
        }
        // The exact count also shows that a refused delete is not repeated within the same
        // background run.
        QCOMPARE(m_fake->requests().size(),
                 service == QLatin1String("offline") || service == QLatin1String("no server id") ? 0 : 1);
    }

    // Two screens asking for an empty list at once get one fetch between them, and
    // the service's rows are stored once.
    void overlappingFirstLoadsShareOneFetch_data() { entitiesColumn(); }
    void overlappingFirstLoadsShareOneFetch()
    {
        // Two items that differ in nothing but their ids, so they must be stored as two rows.
        QJsonObject a = m_entity.serviceItem;
        a.insert(QStringLiteral("id"), 1);
        QJsonObject b = m_entity.serviceItem;
        b.insert(QStringLiteral("id"), 2);
        // The delay keeps the first fetch open while the second load is called.
        m_fake->on("GET", m_entity.listPath, FakeResponse::json(200, {{"data", QJsonArray{a, b}}}).after(150));

        // QCoro tasks start running when they are called, so both loads are under way before the
        // first co_await. The lambda stays in a variable because the coroutine reads its captured
        // this from the lambda object, which has to outlive it.
        auto both = [this]() -> QCoro::Task<QList<int>> {
            auto first = m_entity.load();
            auto second = m_entity.load();
            const int x = co_await std::move(first);
            const int y = co_await std::move(second);
            co_return QList<int>{x, y};
        };
        const auto counts = runTask(both());
        QVERIFY2(!counts.threw, qPrintable(counts.error));
        // Both callers get the full list of 2, not a split of it or an empty list for the later
        // one.
        QCOMPARE(*counts.value, (QList<int>{2, 2}));
        QCOMPARE(m_fake->requests().size(), 1);
        // Had each caller stored the answer for itself, stores that do not match by server id
        // would hold 4 rows.
        QCOMPARE(rowCount(m_entity.table), 2);

        // A filled list is not fetched again.
        QCOMPARE(QCoro::waitFor(m_entity.load()), 2);
        QCOMPARE(m_fake->requests().size(), 1);
    }

    // The fetch's error reaches every waiting caller; the next call tries again.
    void failedFirstLoadReachesEveryCallerAndIsRetried_data() { entitiesColumn(); }
    void failedFirstLoadReachesEveryCallerAndIsRetried()
    {
        // Held back for 100 ms so that the second load joins the fetch before it fails.
        m_fake->enqueue(FakeResponse::json(503, {{"message", "Maintenance"}}).after(100));
        auto twice = [this]() -> QCoro::Task<int> {
            auto first = m_entity.load();
            auto second = m_entity.load();
            int failures = 0;
            // Each await has its own try block; with a shared one, the first error would skip the
            // second caller and the count would stop at 1.
            try {
                co_await std::move(first);
            } catch (const std::exception &) {
                ++failures;
            }
            try {
                co_await std::move(second);
            } catch (const std::exception &) {
                ++failures;
            }
            co_return failures;
        };
        QCOMPARE(QCoro::waitFor(twice()), 2);
        // Two failures from one request: the callers shared the fetch and its error.
        QCOMPARE(m_fake->requests().size(), 1);

        QJsonObject a = m_entity.serviceItem;
        a.insert(QStringLiteral("id"), 5);
        m_fake->on("GET", m_entity.listPath, FakeResponse::json(200, {{"data", QJsonArray{a}}}));
        const auto retry = runTask(m_entity.load());
        QVERIFY2(!retry.threw, qPrintable(retry.error));
        QCOMPARE(*retry.value, 1);
        // One failed fetch plus one retry. The failure must not be remembered as a finished load.
        QCOMPARE(m_fake->requests().size(), 2);
    }

    // The first load matches rows by server id only where the store does.
    void firstLoadWithARepeatedServerId_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<int>("rows");
        // Tables, price lists and members treat the second item with the same id as the same row;
        // products and expenses store it as another, hence 2.
        QTest::newRow("tables") << "tables" << 1;
        QTest::newRow("pricelists") << "pricelists" << 1;
        QTest::newRow("members") << "members" << 1;
        QTest::newRow("products") << "products" << 2;
        QTest::newRow("expenses") << "expenses" << 2;
    }
    void firstLoadWithARepeatedServerId()
    {
        QFETCH(int, rows);
        QJsonObject a = m_entity.serviceItem;
        a.insert(QStringLiteral("id"), 8);
        // The same item twice, both with id 8. The number load returns and the number of stored
        // rows must agree.
        m_fake->on("GET", m_entity.listPath, FakeResponse::json(200, {{"data", QJsonArray{a, a}}}));
        QCOMPARE(QCoro::waitFor(m_entity.load()), rows);
        QCOMPARE(rowCount(m_entity.table), rows);
    }

    // A record made at another counter keeps the key it was made under, so that a
    // service that lost it gets it again as that one record from whichever counter
    // sends it (before, a counter that filled an empty store this way sent it under a
    // key of its own, and the club had the member twice with the khata split).
    void firstLoadKeepsTheKeyEachRecordWasMadeUnder_data() { entitiesColumn(); }
    void firstLoadKeepsTheKeyEachRecordWasMadeUnder()
    {
        QJsonObject made = m_entity.serviceItem;
        made.insert(QStringLiteral("id"), 4);
        // A key in another counter's name, so a key generated locally could not be mistaken for
        // it.
        made.insert(QStringLiteral("idempotency_key"), QStringLiteral("other-counter:x:9"));
        m_fake->on("GET", m_entity.listPath, FakeResponse::json(200, {{"data", QJsonArray{made}}}));
        QCOMPARE(QCoro::waitFor(m_entity.load()), 1);

        QSqlQuery query(DatabaseHelper::instance().database());
        // No WHERE is needed: the load stored exactly one row.
        QVERIFY(query.exec(QStringLiteral("SELECT record_key FROM %1").arg(m_entity.table)));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("other-counter:x:9"));
    }

    // An item that does not fit ends the load with an error; what came before stays.
    void firstLoadStopsAtAnItemThatDoesNotFit_data() { entitiesColumn(); }
    void firstLoadStopsAtAnItemThatDoesNotFit()
    {
        QJsonObject good = m_entity.serviceItem;
        good.insert(QStringLiteral("id"), 1);
        QJsonObject bad = m_entity.serviceItem;
        bad.insert(QStringLiteral("id"), 2);
        // The text field differs by store: members, products and expenses share "name".
        const QString textKey = m_entity.table == QLatin1String("tables")       ? QStringLiteral("table_name")
                                : m_entity.table == QLatin1String("pricelists") ? QStringLiteral("game_type")
                                                                                : QStringLiteral("name");
        // Replaces the text with an array, which cannot be read as a string.
        bad.insert(textKey, QJsonArray{1});
        m_fake->on("GET", m_entity.listPath, FakeResponse::json(200, {{"data", QJsonArray{good, bad, good}}}));
        const auto r = runTask(m_entity.load());
        QVERIFY(r.threw);
        // The good item after the bad one shows that the load stops and does not just skip:
        // products and expenses keep repeated ids, so going on would leave 2 rows there.
        QCOMPARE(rowCount(m_entity.table), 1);
    }
};

// Gives the tests a QCoreApplication, whose event handling the timers and tasks need, without a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestEntityRepository)
#include "tst_entity_repository.moc"
