// The list holders of tables, price lists, expenses and products: the same cases
// run on each, with the few places where they differ spelled out per catalogue.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "providers/ExpenseProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// One catalogue as the cases drive it; records are told apart by a label (table
// name, game type, expense or product name).
struct Catalogue
{
    // Doubles as the SQL table name in the statements the cases build. It is put in as text
    // because SQL can't bind a table name.
    QString table;
    QByteArray listPath;
    // Not owned. The functions below capture the same provider, so a Catalogue may not be used
    // once the providers are destroyed.
    CatalogueProvider *provider = nullptr;
    std::function<QCoro::Task<>()> load;
    std::function<QCoro::Task<>()> sync;
    // Gives the local id of the new record, or nothing when the store refuses it.
    std::function<std::optional<qint64>(const QString &label)> add;
    // id must belong to a listed entry here and in remove, because both look the entry up and use
    // it directly.
    std::function<bool(qint64 id, const QString &label)> edit; // renames the listed entry
    std::function<bool(qint64 id)> remove; // removes the listed entry
    std::function<QStringList()> labels; // listed, in order
    std::function<int()> unsynced;
    std::function<QJsonObject(const QString &label)> serviceItem;
    // Waits for work the repository still has running after a change has returned.
    std::function<QCoro::Task<>()> background;
    bool prepends = false; // a new record goes to the front
    bool notifiesOnChange = false; // add and edit notify between the busy flags
    bool removesByServerId = true;
    // Left empty for the other catalogues, so the cases test it before calling it.
    std::function<std::optional<QString>()> error; // only products keep one
};

template <typename Model, typename Label>
QStringList labelsOf(const QList<Model> &list, Label label)
{
    QStringList out;
    for (const Model &m : list)
        out << label(m);
    return out;
}

// Returns a copy, which stays valid while the provider changes its list. The model's id is
// optional itself, so an entry without a local id matches no number.
template <typename Model>
std::optional<Model> listed(const QList<Model> &list, qint64 id)
{
    for (const Model &m : list)
        if (m.id() == id)
            return m;
    return std::nullopt;
}

// Takes the task by value, so it lives in this coroutine's frame until its result is there.
QCoro::Task<bool> awaitRemove(QCoro::Task<bool> task)
{
    co_return co_await std::move(task);
}

// QVERIFY2 returns from this function alone: a statement that fails marks the case as failed, but
// the case runs on.
void exec(const QString &sql)
{
    QSqlQuery query(DatabaseHelper::instance().database());
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

} // namespace

class TestCatalogueProviders : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    // All four providers are built for every case, although a row drives just one of them.
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<PricelistProvider> m_pricelists;
    std::unique_ptr<ExpenseProvider> m_expenses;
    std::unique_ptr<ProductProvider> m_products;
    Catalogue m_c;
    // The busy flags at each notification.
    QStringList m_notes;

    // The braces fill the members in the order of their declaration, from table to background, so
    // a member added in between needs a value in all four lists. The flags and error come after
    // them and keep their defaults unless set below. A name that matches none of the three tests
    // gives products.
    Catalogue catalogueNamed(const QString &name)
    {
        Catalogue c;
        if (name == QLatin1String("tables")) {
            auto *p = m_tables.get();
            c = {"tables",
                 "/api/tables",
                 p,
                 [p] { return p->loadTables(); },
                 [p] { return p->syncNow(); },
                 [p](const QString &l) {
                     auto r = p->addTable(l, 45);
                     // Two levels can be empty, the record when the store refuses it and the id
                     // within the record. Both come out as nothing.
                     return r ? r->id() : std::nullopt;
                 },
                 [p](qint64 id, const QString &l) {
                     // copyWith changes the one field and keeps the local id, by which the
                     // provider finds the entry to replace.
                     return p->editTable(listed(p->tables(), id)->copyWith({.tableName = l})).has_value();
                 },
                 [p](qint64 id) { return p->removeTable(*listed(p->tables(), id)); },
                 [p] { return labelsOf(p->tables(), [](const TableModel &m) { return m.tableName(); }); },
                 [p] { return p->unsyncedCount(); },
                 [](const QString &l) {
                     return QJsonObject{{"table_name", l}, {"default_minutes", 60}};
                 },
                 [] { return TableRepository::instance().waitForBackground(); }};
        } else if (name == QLatin1String("pricelists")) {
            auto *p = m_pricelists.get();
            c = {"pricelists",
                 "/api/pricelists",
                 p,
                 [p] { return p->loadPricelists(); },
                 [p] { return p->syncNow(); },
                 [p](const QString &l) {
                     auto r = p->addPricelist(l, QStringLiteral("fixed"), 200);
                     return r ? r->id() : std::nullopt;
                 },
                 [p](qint64 id, const QString &l) {
                     return p->editPricelist(listed(p->pricelists(), id)->copyWith({.gameType = l})).has_value();
                 },
                 [p](qint64 id) { return p->removePricelist(*listed(p->pricelists(), id)); },
                 [p] { return labelsOf(p->pricelists(), [](const PriceListModel &m) { return m.gameType(); }); },
                 [p] { return p->unsyncedCount(); },
                 [](const QString &l) {
                     return QJsonObject{{"game_type", l}, {"cost", 150}};
                 },
                 [] { return PricelistRepository::instance().waitForBackground(); }};
            // See addAndEdit: price lists send one more notification while still loading.
            c.notifiesOnChange = true;
        } else if (name == QLatin1String("expenses")) {
            auto *p = m_expenses.get();
            c = {"expenses",
                 "/api/allexpenses",
                 p,
                 [p] { return p->loadExpenses(); },
                 [p] { return p->syncNow(); },
                 [p](const QString &l) {
                     // The fixed date gives all added expenses the same day, so their order does
                     // not depend on when the test runs.
                     auto r = p->addExpense(QStringLiteral("2025-03-07"), l, 350);
                     return r ? r->id() : std::nullopt;
                 },
                 [p](qint64 id, const QString &l) {
                     return p->editExpense(listed(p->expenses(), id)->copyWith({.name = l})).has_value();
                 },
                 [p](qint64 id) { return p->removeExpense(*listed(p->expenses(), id)); },
                 [p] { return labelsOf(p->expenses(), [](const ExpenseModel &m) { return m.name(); }); },
                 [p] { return p->unsyncedCount(); },
                 [](const QString &l) {
                     // The cost is a text here, while price lists and products get a number, so
                     // loading expenses has to accept that form.
                     return QJsonObject{{"name", l}, {"cost", "1200"}, {"date", "2025-03-06"}};
                 },
                 [] { return ExpenseRepository::instance().waitForBackground(); }};
            c.prepends = true;
            c.removesByServerId = false;
        } else {
            auto *p = m_products.get();
            c = {"products",
                 "/api/products",
                 p,
                 [p] { return p->loadProducts(); },
                 [p] { return p->syncNow(); },
                 [p](const QString &l) {
                     auto r = p->addProduct(QStringLiteral("Drinks"), l, 24, 80);
                     return r ? r->id() : std::nullopt;
                 },
                 [p](qint64 id, const QString &l) {
                     return p->editProduct(listed(p->products(), id)->copyWith({.name = l})).has_value();
                 },
                 [p](qint64 id) { return QCoro::waitFor(awaitRemove(p->removeProduct(*listed(p->products(), id)))); },
                 [p] { return labelsOf(p->products(), [](const ProductModel &m) { return m.name(); }); },
                 [p] { return p->unsyncedCount(); },
                 [](const QString &l) {
                     return QJsonObject{{"name", l}, {"cost", 50}, {"category", "Snacks"}, {"quantity", 3}};
                 },
                 [] { return ProductRepository::instance().waitForBackground(); }};
            c.error = [p] { return p->error(); };
            c.removesByServerId = false; // by local id; by service id only without one
        }
        return c;
    }

    // init picks the catalogue by the row's name, so the names must be those catalogueNamed tests
    // for. The column exists because a data table needs one; the cases do not fetch it.
    void cataloguesColumn()
    {
        QTest::addColumn<QString>("catalogue");
        for (const char *name : {"tables", "pricelists", "expenses", "products"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Loading comes first, then syncing: "L-" while loading, "-S" while syncing, "--" when idle.
    QString flags() const
    {
        return QStringLiteral("%1%2").arg(m_c.provider->isLoading() ? "L" : "-", m_c.provider->isSyncing() ? "S" : "-");
    }

    // Keeps added and edited records from being sent, so that they still count as unsynced when a
    // case looks.
    void offline() { ConnectivityService::instance().setOverrideForTesting(false); }

    // A record the service already holds, listed.
    qint64 syncedRecord(const QString &label, qint64 serverId)
    {
        const qint64 id = *m_c.add(label);
        // Background work may still write to the row, so it has to end before the row is marked by
        // hand.
        QCoro::waitFor(m_c.background());
        QSqlQuery query(DatabaseHelper::instance().database());
        // Goes past the provider: the entry it lists has no service id until the case loads again.
        query.prepare(QStringLiteral("UPDATE %1 SET server_id = ?, is_synced = 1 WHERE id = ?").arg(m_c.table));
        query.addBindValue(serverId);
        query.addBindValue(id);
        query.exec();
        return id;
    }

private slots:
    void init()
    {
        // The environment comes first because the database path lies within it, and the scripted
        // service is in place before the providers are built.
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        m_tables = std::make_unique<TableProvider>();
        m_pricelists = std::make_unique<PricelistProvider>();
        m_expenses = std::make_unique<ExpenseProvider>();
        m_products = std::make_unique<ProductProvider>();
        m_notes.clear();
        // The tag is null for a function without data rows; m_c then stays empty and nothing is
        // recorded.
        if (QTest::currentDataTag()) {
            m_c = catalogueNamed(QString::fromLatin1(QTest::currentDataTag()));
            connect(m_c.provider, &CatalogueProvider::changed, this, [this] { m_notes << flags(); });
        }
    }
    void cleanup()
    {
        // Work still running in a repository could reach the database or the fake after they are
        // gone, so all four are waited for before anything is destroyed.
        QCoro::waitFor(TableRepository::instance().waitForBackground());
        QCoro::waitFor(PricelistRepository::instance().waitForBackground());
        QCoro::waitFor(ExpenseRepository::instance().waitForBackground());
        QCoro::waitFor(ProductRepository::instance().waitForBackground());
        m_tables.reset();
        m_pricelists.reset();
        m_expenses.reset();
        m_products.reset();
        // Drops the functions and the pointer that refer to the providers just destroyed.
        m_c = {};
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // The first load of an empty store brings the service's list, under isLoading.
    void loadFetchesTheServiceListOnce_data() { cataloguesColumn(); }
    void loadFetchesTheServiceListOnce()
    {
        QJsonObject a = m_c.serviceItem("A");
        // serviceItem leaves out the id, so the case adds the one the service would give.
        a.insert("id", 5);
        QJsonObject b = m_c.serviceItem("B");
        b.insert("id", 6);
        m_fake->on("GET", m_c.listPath, FakeResponse::json(200, {{"data", QJsonArray{a, b}}}));

        QCoro::waitFor(m_c.load());
        QStringList expected{"A", "B"};
        if (m_c.table == QLatin1String("expenses")) // same date: newest id first
            expected = {"B", "A"};
        QCOMPARE(m_c.labels(), expected);
        // A single pair: loading on, then off with the list already filled.
        QCOMPARE(m_notes, (QStringList{"L-", "--"}));
        // Records that come from the service are stored as sent, so nothing is left to push back.
        QCOMPARE(m_c.unsynced(), 0);

        // The local list is no longer empty: the next load asks nobody.
        m_fake->clearRequests();
        QCoro::waitFor(m_c.load());
        // No request of any kind, so the second load is answered from the database alone.
        QCOMPARE(m_fake->requests().size(), 0);
        QCOMPARE(m_c.labels(), expected);
    }

    // A load that fails keeps what was listed; only products say why.
    void failedLoadKeepsTheList_data() { cataloguesColumn(); }
    void failedLoadKeepsTheList()
    {
        offline();
        QVERIFY(m_c.add("Kept"));
        // With the table gone the next read must fail, and "Kept" can then come from the
        // provider's memory alone.
        exec(QStringLiteral("DROP TABLE %1").arg(m_c.table));
        m_notes.clear();
        QCoro::waitFor(m_c.load());
        QCOMPARE(m_c.labels(), QStringList{"Kept"});
        // Same pair as for a successful load: the loading flag has to fall after a failure too.
        QCOMPARE(m_notes, (QStringList{"L-", "--"}));
        if (m_c.error) {
            QVERIFY(m_c.error());
            // The error text has to name the table, so the database's own reason is passed on and
            // not replaced by a general one.
            QVERIFY2(m_c.error()->contains(m_c.table), qPrintable(*m_c.error()));
        }
    }

    // add → stored unsent and listed (at the end, or at the front for expenses);
    // edit → the entry with the same local id replaced.
    void addAndEdit_data() { cataloguesColumn(); }
    void addAndEdit()
    {
        offline();
        const auto first = m_c.add("First");
        QVERIFY(first);
        // Price lists notify three times: loading on, list changed while still loading, loading
        // off. The others leave out the one in the middle.
        const QStringList addNotes = m_c.notifiesOnChange ? QStringList{"L-", "L-", "--"} : QStringList{"L-", "--"};
        QCOMPARE(m_notes, addNotes);
        const auto second = m_c.add("Second");
        QVERIFY(second && *second != *first);
        QCOMPARE(m_c.labels(), m_c.prepends ? (QStringList{"Second", "First"}) : (QStringList{"First", "Second"}));
        QCOMPARE(m_c.unsynced(), 2);

        m_notes.clear();
        QVERIFY(m_c.edit(*first, "Renamed"));
        QCOMPARE(m_notes, addNotes);
        // The renamed entry keeps its place, so an edit replaces it where it stands and does not
        // remove and add it.
        QCOMPARE(m_c.labels(), m_c.prepends ? (QStringList{"Second", "Renamed"}) : (QStringList{"Renamed", "Second"}));

        // What is listed is what is stored.
        QCoro::waitFor(m_c.load());
        // Presence is checked here, not the order, which a reload takes from the store.
        QVERIFY(m_c.labels().contains("Renamed"));
        QVERIFY(!m_c.labels().contains("First"));
    }

    // A store that refuses a change leaves the list as it was and answers none.
    void refusedChangesLeaveTheList_data() { cataloguesColumn(); }
    void refusedChangesLeaveTheList()
    {
        offline();
        const qint64 id = *m_c.add("Only");
        // Both the add and the edit below then fail in the store, while the list in memory still
        // holds "Only".
        exec(QStringLiteral("DROP TABLE %1").arg(m_c.table));
        m_notes.clear();
        QVERIFY(!m_c.add("Lost"));
        QVERIFY(!m_c.edit(id, "Renamed"));
        QCOMPARE(m_c.labels(), QStringList{"Only"});
        // A refusal must not leave the provider looking busy.
        QVERIFY(!m_c.provider->isLoading());
        if (m_c.error)
            QVERIFY(m_c.error());
    }

    // remove takes the entry with the local id and, except for expenses, any entry
    // with the same service id (a row stored twice is never listed once deleted).
    void removeMatches_data() { cataloguesColumn(); }
    void removeMatches()
    {
        offline();
        // Both rows get service id 31, so removing A tells whether the match is by service id as
        // well as by local id.
        const qint64 a = syncedRecord("A", 31);
        const qint64 b = syncedRecord("B", 31);
        QVERIFY(m_c.add("C"));
        // Brings the service ids written behind the provider's back into its list.
        QCoro::waitFor(m_c.load());
        QCOMPARE(m_c.labels().size(), 3);
        m_notes.clear();
        QVERIFY(m_c.remove(a));
        QVERIFY(!m_notes.isEmpty());
        // Tables and price lists drop B together with A and keep C. Expenses and products match by
        // the local id here, so B stays, and either order is accepted because expenses list new
        // records first.
        if (m_c.removesByServerId)
            QCOMPARE(m_c.labels(), QStringList{"C"});
        else
            QVERIFY(m_c.labels() == (QStringList{"C", "B"}) || m_c.labels() == (QStringList{"B", "C"}));
        Q_UNUSED(b);
    }

    // A refused delete keeps the record listed (products reload it and say why).
    void refusedRemoveKeepsTheRecord_data() { cataloguesColumn(); }
    void refusedRemoveKeepsTheRecord()
    {
        offline();
        const qint64 id = *m_c.add("Stays");
        // The row is still there but the delete cannot be written.
        exec(QStringLiteral("CREATE TRIGGER no_delete BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'locked'); END")
                 .arg(m_c.table));
        // An UPDATE trigger is enough to stop this because deleting here starts by updating the
        // row. RAISE(ABORT) makes the statement fail with the text "locked", which products pass
        // on in their error.
        QVERIFY(!m_c.remove(id));
        QCOMPARE(m_c.labels(), QStringList{"Stays"});
        if (m_c.error)
            QVERIFY2(m_c.error() && m_c.error()->contains("locked"), qPrintable(m_c.error().value_or("none")));
    }

    // syncNow sends what is unsent, reloads, and refuses to run twice at once.
    void syncNowRunsOnceAndReloads_data() { cataloguesColumn(); }
    void syncNowRunsOnceAndReloads()
    {
        QJsonObject item = m_c.serviceItem("From service");
        item.insert("id", 44);
        m_fake->on("GET", m_c.listPath, FakeResponse::json(200, {{"data", QJsonArray{item}}}).after(200));

        // The task runs at once up to the list request, whose answer takes 200 ms, so isSyncing is
        // true before anything is waited for.
        QCoro::Task<> first = m_c.sync();
        QVERIFY(m_c.provider->isSyncing());
        QCoro::waitFor(m_c.sync()); // returns at once
        // The second call returned while the first is still running, and it must not have cleared
        // the flag that belongs to the first.
        QVERIFY(m_c.provider->isSyncing());
        QCoro::waitFor(std::move(first));
        QVERIFY(!m_c.provider->isSyncing());
        // One pair for two calls, so the refused call notified nobody.
        QCOMPARE(m_notes, (QStringList{"-S", "--"}));

        int listRequests = 0;
        // The query part is cut off before comparing, so a path such as /api/tables?x=1 counts as
        // a request for the list.
        for (const FakeRequest &r : m_fake->requests())
            listRequests += r.method == "GET" && r.path.split('?').first() == m_c.listPath ? 1 : 0;
        QCOMPARE(listRequests, 1);
        QCOMPARE(m_c.labels(), QStringList{"From service"});
        QCOMPARE(m_c.unsynced(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueProviders)
#include "tst_catalogue_providers.moc"
