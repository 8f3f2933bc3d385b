// The statements the five soft-deleting stores share, run against each of them,
// plus the points where members, products and expenses differ.
#include "database/dao/ExpenseDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/PricelistDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/TableDao.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/TestEnv.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// One store seen through the same few operations, so every case runs on all five.
// A record is identified by its "label" (the name-like text column).
struct Row
{
    // The order of the fields matters: StoreOf::row fills them by position.
    qint64 id = 0;
    std::optional<qint64> serverId;
    QString label;
    int isSynced = 0;
};

class Store
{
public:
    virtual ~Store() = default;
    virtual QString table() const = 0;
    // The default for isSynced stands only here. Default arguments follow the static type, so
    // calls through a Store pointer get 0 although the override names none.
    virtual qint64 insert(std::optional<qint64> serverId, const QString &label, int isSynced = 0) = 0;
    virtual QList<Row> all() = 0;
    virtual std::optional<Row> byServerId(qint64 serverId) = 0;
    // Writes a record with this id and label that carries no server id.
    virtual void updateWithoutServerId(qint64 id, const QString &label) = 0;
    virtual void markSynced(qint64 id, qint64 serverId) = 0;
    virtual QList<Row> unsynced() = 0;
    virtual void softDelete(qint64 id) = 0;
    virtual void hardDelete(qint64 id) = 0;
    virtual QList<Row> pendingDeletes() = 0;
};

// The unnamed pointer is only a tag. Functions cannot be overloaded on their return type, so
// StoreOf passes a null Model pointer to pick the right makeRecord, and the pointer is never read.
TableModel makeRecord(TableModel *, std::optional<qint64> id, std::optional<qint64> serverId, const QString &label,
                      int synced)
{
    // Only the ids, the label and the sync flag vary between calls; the other values are fixed
    // filler. Members not named in the initializer keep their defaults.
    return TableModel({.id = id,
                       .serverId = serverId,
                       .snookerClubId = 7,
                       .tableName = label,
                       .defaultMinutes = 30,
                       .isSynced = synced});
}
PriceListModel makeRecord(PriceListModel *, std::optional<qint64> id, std::optional<qint64> serverId,
                          const QString &label, int synced)
{
    return PriceListModel({.id = id,
                           .serverId = serverId,
                           .snookerClubId = 7,
                           .gameType = label,
                           .cost = 150,
                           .rateType = QStringLiteral("per_minute"),
                           .isSynced = synced});
}
MemberModel makeRecord(MemberModel *, std::optional<qint64> id, std::optional<qint64> serverId, const QString &label,
                       int synced)
{
    return MemberModel({.id = id,
                        .serverId = serverId,
                        .snookerClubId = 7,
                        .name = label,
                        .number = QStringLiteral("03001234567"),
                        .currentBalance = 250,
                        .isSynced = synced});
}
ProductModel makeRecord(ProductModel *, std::optional<qint64> id, std::optional<qint64> serverId, const QString &label,
                        int synced)
{
    return ProductModel({.id = id,
                         .serverId = serverId,
                         .snookerClubId = 7,
                         .name = label,
                         .cost = 80,
                         .category = QStringLiteral("Drinks"),
                         .quantity = 12,
                         .isSynced = synced});
}
ExpenseModel makeRecord(ExpenseModel *, std::optional<qint64> id, std::optional<qint64> serverId, const QString &label,
                        int synced)
{
    return ExpenseModel({.id = id,
                         .serverId = serverId,
                         .snookerClubId = 7,
                         .name = label,
                         .cost = 900,
                         .date = QStringLiteral("2025-03-07"),
                         .isSynced = synced});
}

// These overloads name the text column that stands for the label in each model. Each must read the
// same field that the matching makeRecord fills, or the comparisons by label would fail.
QString labelOf(const TableModel &r)
{
    return r.tableName();
}
QString labelOf(const PriceListModel &r)
{
    return r.gameType();
}
QString labelOf(const MemberModel &r)
{
    return r.name();
}
QString labelOf(const ProductModel &r)
{
    return r.name();
}
QString labelOf(const ExpenseModel &r)
{
    return r.name();
}

// Maps the common operations onto one DAO singleton. The adapter holds no state of its own, so
// several instances for one store would see the same rows. A further model needs its own
// makeRecord and labelOf overloads, declared above this template.
template <typename Dao, typename Model>
class StoreOf : public Store
{
public:
    QString table() const override { return Dao::instance().tableName(); }
    qint64 insert(std::optional<qint64> serverId, const QString &label, int isSynced) override
    {
        // The record goes in without a local id, and the id that the DAO returns is what the tests
        // use from then on.
        return Dao::instance().insert(
            makeRecord(static_cast<Model *>(nullptr), std::nullopt, serverId, label, isSynced));
    }
    QList<Row> all() override { return rows(Dao::instance().getAll()); }
    std::optional<Row> byServerId(qint64 serverId) override
    {
        const auto found = Dao::instance().getByServerId(serverId);
        // The conversion to optional<Row> is spelled out because both branches of the conditional
        // need a common type.
        return found ? std::optional<Row>(row(*found)) : std::nullopt;
    }
    void updateWithoutServerId(qint64 id, const QString &label) override
    {
        // The record is built with no server id and a sync flag of 0, like a copy made before the
        // service had answered.
        Dao::instance().update(makeRecord(static_cast<Model *>(nullptr), id, std::nullopt, label, 0));
    }
    void markSynced(qint64 id, qint64 serverId) override { Dao::instance().markSynced(id, serverId); }
    QList<Row> unsynced() override { return rows(Dao::instance().getUnsynced()); }
    void softDelete(qint64 id) override { Dao::instance().softDelete(id); }
    void hardDelete(qint64 id) override { Dao::instance().hardDelete(id); }
    QList<Row> pendingDeletes() override { return rows(Dao::instance().getPendingDeletes()); }

private:
    // Reads the id without a check, so it is meant for rows that came out of the database and
    // therefore have one.
    static Row row(const Model &m) { return {*m.id(), m.serverId(), labelOf(m), m.isSynced()}; }
    static QList<Row> rows(const QList<Model> &models)
    {
        QList<Row> result;
        for (const Model &m : models)
            result.append(row(m));
        return result;
    }
};

// A name that matches none of the comparisons ends up at the expenses store. A new store therefore
// needs its own branch before the last return, as well as an entry in kStores.
std::shared_ptr<Store> storeNamed(const QString &name)
{
    if (name == QLatin1String("tables"))
        return std::make_shared<StoreOf<TableDao, TableModel>>();
    if (name == QLatin1String("pricelists"))
        return std::make_shared<StoreOf<PricelistDao, PriceListModel>>();
    if (name == QLatin1String("members"))
        return std::make_shared<StoreOf<MemberDao, MemberModel>>();
    if (name == QLatin1String("products"))
        return std::make_shared<StoreOf<ProductDao, ProductModel>>();
    return std::make_shared<StoreOf<ExpenseDao, ExpenseModel>>();
}

// These are the keys storeNamed compares with, not necessarily the SQL table names; those come
// from Store::table().
const QStringList kStores = {QStringLiteral("tables"), QStringLiteral("pricelists"), QStringLiteral("members"),
                             QStringLiteral("products"), QStringLiteral("expenses")};

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the content.
QStringList labels(const QList<Row> &rows)
{
    QStringList result;
    for (const Row &r : rows)
        result.append(r.label);
    return result;
}

// Reads the first column of the first row. The arguments are bound to the placeholders in their
// order. A statement that fails or finds no row gives an invalid QVariant, which toInt() turns
// into 0.
QVariant scalar(const QString &sql, const QVariantList &args = {})
{
    QSqlQuery query(DatabaseHelper::instance().database());
    query.prepare(sql);
    for (const QVariant &a : args)
        query.addBindValue(a);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

} // namespace

class TestSyncedRowDao : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Stands outside the slots section so that QtTest does not run it as a test. The _data
    // functions call it to get one data row per store.
    void storesColumn()
    {
        QTest::addColumn<QString>("store");
        for (const QString &name : kStores)
            QTest::newRow(qPrintable(name)) << name;
    }

private slots:
    // QtTest calls this before each data row too, so every store starts with a database of its own
    // and the row counts below can be exact.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
    }
    void cleanup()
    {
        // The database is released before the environment that holds its file goes away.
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void rowStatesMoveAsTheStoresExpect_data() { storesColumn(); }
    void rowStatesMoveAsTheStoresExpect()
    {
        QFETCH(QString, store);
        auto s = storeNamed(store);

        // The three rows cover the states a delete can meet: "fresh" is never deleted, "synced"
        // gets server id 501, and "never sent" is deleted while the service has not heard of it.
        const qint64 fresh = s->insert(std::nullopt, QStringLiteral("fresh"));
        const qint64 synced = s->insert(std::nullopt, QStringLiteral("synced"));
        const qint64 neverSent = s->insert(std::nullopt, QStringLiteral("never sent"));
        s->markSynced(synced, 501);
        // Only the row marked as synced has left the list; the other two stay in the order of
        // their insertion.
        QCOMPARE(labels(s->unsynced()), (QStringList{"fresh", "never sent"}));
        QCOMPARE(s->byServerId(501)->id, synced);
        QCOMPARE(s->byServerId(501)->isSynced, 1);

        // A soft delete hides the row and makes it unsent; only rows the service
        // knows wait as pending deletes.
        s->softDelete(synced);
        // This row has no server id, so there is nothing to delete on the service, and it must not
        // turn up among the pending deletes.
        s->softDelete(neverSent);
        QCOMPARE(labels(s->all()), QStringList{"fresh"});
        QCOMPARE(labels(s->unsynced()), QStringList{"fresh"});
        QCOMPARE(labels(s->pendingDeletes()), QStringList{"synced"});
        // The lookup by server id skips deleted rows as well, although the row still exists and
        // waits to be deleted on the service.
        QVERIFY(!s->byServerId(501));
        // Reads the column directly because the store's own queries hide the row by now. A table
        // name cannot be bound as a value, so it is put into the text, while the id is bound. The
        // flag was 1 after markSynced and is back at 0.
        QCOMPARE(scalar(QStringLiteral("SELECT is_synced FROM %1 WHERE id = ?").arg(s->table()), {synced}).toInt(), 0);

        s->hardDelete(synced);
        QVERIFY(s->pendingDeletes().isEmpty());
        // Three rows were inserted and one was removed for good. "never sent" still counts here:
        // it is hidden, not gone.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(s->table())).toInt(), 2);
        QVERIFY(fresh > 0);
    }

    // A record copied before the background create answered carries no server id;
    // writing it back must not make the synced row look new to the service.
    void updateKeepsTheServerIdOfTheRow_data() { storesColumn(); }
    void updateKeepsTheServerIdOfTheRow()
    {
        QFETCH(QString, store);
        auto s = storeNamed(store);
        const qint64 id = s->insert(std::nullopt, QStringLiteral("before"));
        // Stands for the answer of the background create: the row now has server id 77 and counts
        // as synced.
        s->markSynced(id, 77);

        s->updateWithoutServerId(id, QStringLiteral("after"));

        // Finding the row under 77 proves that the empty server id of the written record did not
        // replace the stored one.
        const auto row = s->byServerId(77);
        QVERIFY(row);
        QCOMPARE(row->id, id);
        QCOMPARE(row->label, QStringLiteral("after"));
        // The edit has to go out again, so the flag falls back from 1 to 0 while the server id
        // stays.
        QCOMPARE(row->isSynced, 0);
    }

    // Which existing row an insert carrying a server id lands on.
    void insertWithAKnownServerId_data()
    {
        // The two flags say whether the second insert returns the id of the existing row, first
        // for a visible row and then for a soft-deleted one. Tables and pricelists reuse only a
        // visible row, members reuse both, and products and expenses add a new row each time.
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("matchesLiveRow");
        QTest::addColumn<bool>("matchesDeletedRow");
        QTest::newRow("tables") << "tables" << true << false;
        QTest::newRow("pricelists") << "pricelists" << true << false;
        QTest::newRow("members") << "members" << true << true;
        QTest::newRow("products") << "products" << false << false;
        QTest::newRow("expenses") << "expenses" << false << false;
    }
    void insertWithAKnownServerId()
    {
        QFETCH(QString, store);
        QFETCH(bool, matchesLiveRow);
        QFETCH(bool, matchesDeletedRow);
        auto s = storeNamed(store);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(s->table());

        const qint64 live = s->insert(12, QStringLiteral("live"), 1);
        // The same server id 12 under another label. Where the store matches, the row count stays
        // at 1; otherwise there are two rows with that server id.
        const qint64 again = s->insert(12, QStringLiteral("live, renamed"), 1);
        QCOMPARE(again == live, matchesLiveRow);
        QCOMPARE(scalar(count).toInt(), matchesLiveRow ? 1 : 2);

        // A different server id keeps this half apart from the rows with 12 above.
        const qint64 gone = s->insert(40, QStringLiteral("gone"), 1);
        s->softDelete(gone);
        // For members this returns the id of the deleted row, which becomes visible again with the
        // new label. The other stores add a row and leave the hidden one alone.
        const qint64 back = s->insert(40, QStringLiteral("back"), 1);
        QCOMPARE(back == gone, matchesDeletedRow);
        QVERIFY(labels(s->all()).contains(QStringLiteral("back")));
        // Holds in both cases: the old label was either overwritten or still belongs to a hidden
        // row.
        QVERIFY(!labels(s->all()).contains(QStringLiteral("gone")));
    }

    // Texts reach the file as values, never as part of the statement.
    void quotesAndSqlInTextsAreStoredAsTheyAre_data() { storesColumn(); }
    void quotesAndSqlInTextsAreStoredAsTheyAre()
    {
        QFETCH(QString, store);
        auto s = storeNamed(store);
        // Holds a single quote, a double quote, a closing bracket and a whole statement with the
        // store's real table name, so text pasted into the SQL would break it or drop the table.
        const QString nasty = QStringLiteral("O'Brien\"); DROP TABLE %1; --").arg(s->table());
        const qint64 id = s->insert(std::nullopt, nasty);
        // Sends the text through the update as well. The extra quote makes it differ from the
        // inserted one, so the comparison below can only pass if the update wrote it.
        s->updateWithoutServerId(id, nasty + QStringLiteral("'"));
        QCOMPARE(labels(s->all()), QStringList{nasty + QStringLiteral("'")});
    }

    void membersListEachServerMemberOnce()
    {
        auto s = storeNamed(QStringLiteral("members"));
        // Two rows of one service member can only come from outside the store's
        // own insert (which merges them), e.g. an older file.
        const qint64 first = s->insert(std::nullopt, QStringLiteral("first"));
        const qint64 second = s->insert(std::nullopt, QStringLiteral("second"));
        s->insert(std::nullopt, QStringLiteral("local only"));
        s->insert(std::nullopt, QStringLiteral("local too"));
        // Gives both rows server id 9 through markSynced, which does not merge them as an insert
        // would.
        s->markSynced(second, 9);
        s->markSynced(first, 9);
        // The pair with server id 9 shows up once, as "first". The two local rows both lack a
        // server id and must both stay: a missing id does not make them the same member.
        QCOMPARE(labels(s->all()), (QStringList{"first", "local only", "local too"}));
    }

    void expensesNewestDateFirst()
    {
        auto add = [](const QString &name, const QString &date) {
            return ExpenseDao::instance().insert(
                ExpenseModel({.snookerClubId = 1, .name = name, .cost = 10, .date = date}));
        };
        // The dates are entered out of order, with "a" and "c" on the same day to show how ties
        // are settled.
        add(QStringLiteral("a"), QStringLiteral("2025-03-05"));
        add(QStringLiteral("b"), QStringLiteral("2025-03-07"));
        add(QStringLiteral("c"), QStringLiteral("2025-03-05"));
        add(QStringLiteral("d"), QStringLiteral("2025-03-06"));
        QStringList names;
        for (const ExpenseModel &e : ExpenseDao::instance().getAll())
            names << e.name();
        // The 7th comes first, then the 6th, then the two of the 5th, where "c" stands before "a"
        // because the later entry wins.
        QCOMPARE(names, (QStringList{"b", "d", "c", "a"}));
    }

    void memberInsertKeepsBalanceAndHistoryTexts()
    {
        // The history arrives as a JSON text inside the JSON object, not as an array. It has to be
        // parsed by the model, written by the insert and read back as a list with one entry.
        MemberModel member = MemberModel::fromJson(
            {{"name", "Asad"},
             {"server_id", 3},
             {"current_balance", 420.5},
             {"history_log",
              QStringLiteral(
                  R"([{"date":"2025-03-07","type":"payment","amount":100,"description":"cash","balance_after":420.5}])")},
             {"is_synced", 1}});
        const qint64 id = MemberDao::instance().insert(member);
        const auto stored = MemberDao::instance().getById(id);
        QVERIFY(stored);
        QCOMPARE(stored->currentBalance(), 420.5);
        QCOMPARE(stored->historyLog().size(), 1);
        QCOMPARE(stored->historyLog().first().type(), QStringLiteral("payment"));
        // The input says nothing about deletion, and the stored member counts as not deleted.
        QCOMPARE(stored->isDeleted(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncedRowDao)
#include "tst_synced_row_dao.moc"
