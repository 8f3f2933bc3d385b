// The record stores' pull by pages (tables, price lists, members, products, expenses):
// one cursor per store and club, only what changed asked for, records deleted on the
// service removed here, a full pull in pages, a page applied whole or not at all, a
// service that knows no pages answered as before, and a cursor the service no longer
// serves answered by a full pull. Members come without their ledgers.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "core/session/SessionManager.h"
#include "core/session/SyncCursors.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "database/sync/EntitySync.h"
#include "database/sync/PendingChanges.h"
#include "database/sync/ServiceRestore.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/LocalRows.h"
#include "fixtures/TestEnv.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/SyncedStores.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// A synced store with what the cases put in its rows.
struct Entity : SyncedStore
{
    QVariantMap row; // the other columns of a local row
    QJsonObject item; // the other keys of a service item
    QJsonObject badItem; // an item the merge cannot take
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
        e.row = {{"snooker_club_id", 7}, {"number", "03001234567"}, {"current_balance", 150.0}, {"history_log", "[]"}};
        e.item = {{"number", "03007654321"}, {"current_balance", "250"}};
        e.badItem = {{"current_balance", "250"}, {"name", 12}};
    } else if (name == QLatin1String("products")) {
        e.row = {{"snooker_club_id", 7}, {"cost", 80.0}, {"category", "Drinks"}, {"quantity", 24}};
        e.item = {{"cost", 50}, {"category", "Snacks"}, {"quantity", "12"}};
        e.badItem = {{"cost", 50}, {"quantity", 3}, {"name", QJsonValue::Null}};
    } else {
        e.row = {{"snooker_club_id", 7}, {"cost", 350.0}, {"date", "2025-03-07"}};
        e.item = {{"cost", "1200"}, {"date", "2025-03-06"}};
        e.badItem = {{"cost", "1200"}, {"name", QJsonValue::Null}};
    }
    return e;
}

const QStringList kEntities = syncedStoreNames();

using localrows::exec;

QList<HistoryEntry> ledgerOf(std::optional<MemberModel> member)
{
    return member ? member->historyLog() : QList<HistoryEntry>{};
}

} // namespace

class TestSyncEntityPages : public QObject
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

    // The label of the row with that local id; none when it is gone.
    std::optional<QString> labelOf(qint64 id)
    {
        QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(m_e.label, m_e.table), {id});
        if (!q.next())
            return std::nullopt;
        return q.value(0).toString();
    }

    // Live rows by service id: label, and whether synced.
    QMap<qint64, QString> liveByServerId()
    {
        QSqlQuery q = exec(QStringLiteral("SELECT server_id, %1 FROM %2 WHERE is_deleted = 0 AND server_id IS NOT NULL")
                               .arg(m_e.label, m_e.table));
        QMap<qint64, QString> rows;
        while (q.next())
            rows.insert(q.value(0).toLongLong(), q.value(1).toString());
        return rows;
    }

    QJsonObject item(qint64 serverId, const QString &label)
    {
        QJsonObject o = m_e.item;
        o.insert(QStringLiteral("id"), serverId);
        o.insert(m_e.label, label);
        return o;
    }

    static FakeResponse page(const QList<QJsonObject> &items, const QList<qint64> &deleted, const QString &next,
                             bool more)
    {
        QJsonArray data, gone;
        for (const QJsonObject &o : items)
            data.append(o);
        for (qint64 id : deleted)
            gone.append(id);
        return FakeResponse::json(
            200, {{"status", true}, {"data", data}, {"deleted", gone}, {"next", next}, {"has_more", more}});
    }

    // The service cannot take a change of that record now: it stays unsent.
    void updateFails(qint64 serverId)
    {
        m_fake->on("PUT", QString::fromLatin1(m_e.updatePath).arg(serverId).toLatin1(),
                   FakeResponse::json(503, {{"message", "Busy"}}));
    }

    // The page as a service names its identity in it.
    static FakeResponse withEpoch(const FakeResponse &response, const char *epoch)
    {
        QJsonObject o = QJsonDocument::fromJson(response.body).object();
        o.insert(QStringLiteral("epoch"), QLatin1String(epoch));
        return FakeResponse::json(response.status, o);
    }

    QByteArray pagePath(const char *since = nullptr) const
    {
        QByteArray path = m_e.listPath + "?limit=" + QByteArray::number(entitysync::kPageSize);
        if (since)
            path += QByteArray("&since=") + since;
        return path;
    }

    QList<QByteArray> listPaths() const
    {
        QList<QByteArray> paths;
        for (const FakeRequest &r : m_fake->requests())
            if (r.method == "GET" && r.path.startsWith(m_e.listPath))
                paths << r.path;
        return paths;
    }

    std::optional<QString> cursor() const { return syncCursors::load(m_e.cursor); }

    void sync() { QCoro::waitFor(m_e.sync()); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        DatabaseHelper::instance().database(); // the file exists before any cursor is kept
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        QVERIFY(m_fake->isListening());
        // Cases without a store of their own in the data tag are about members.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        m_e = entityNamed(kEntities.contains(tag) ? tag : QStringLiteral("members"));
    }
    void cleanup()
    {
        QCoro::waitFor(m_e.background());
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // No cursor yet (first sign-in on this device): every page, then the synced rows
    // the service no longer has are removed, and the last page's cursor is kept.
    void fullPullInPages_data() { entitiesColumn(); }
    void fullPullInPages()
    {
        const qint64 gone = addRow(QStringLiteral("Gone"), 60, 1);
        const qint64 unsent = addRow(QStringLiteral("Unsent"), 61, 0);
        const qint64 madeHere = addRow(QStringLiteral("Made here"), std::nullopt, 0);
        updateFails(61);
        m_fake->on("GET", pagePath(), page({item(51, "One"), item(52, "Two")}, {}, QStringLiteral("c1"), true));
        m_fake->on("GET", pagePath("c1"), page({item(53, "Three")}, {}, QStringLiteral("c2"), false));

        sync();

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath(), pagePath("c1")}));
        QCOMPARE(liveByServerId(), (QMap<qint64, QString>{{51, "One"}, {52, "Two"}, {53, "Three"}, {61, "Unsent"}}));
        QCOMPARE(labelOf(gone), std::nullopt);
        QCOMPARE(labelOf(unsent), std::optional<QString>(QStringLiteral("Unsent")));
        QCOMPARE(labelOf(madeHere), std::optional<QString>(QStringLiteral("Made here")));
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c2")));
    }

    // With a cursor only the changes come. Rows absent from a page of changes stay;
    // rows the service deleted go unless they carry unsent changes.
    void changesSinceTheCursor_data() { entitiesColumn(); }
    void changesSinceTheCursor()
    {
        syncCursors::store(m_e.cursor, QStringLiteral("c2"));
        const qint64 updated = addRow(QStringLiteral("Old name"), 51, 1);
        const qint64 deleted = addRow(QStringLiteral("Deleted there"), 52, 1);
        const qint64 deletedButUnsent = addRow(QStringLiteral("Edited here"), 53, 0);
        const qint64 untouched = addRow(QStringLiteral("Untouched"), 54, 1);
        updateFails(53);
        m_fake->on("GET", pagePath("c2"),
                   page({item(51, "New name"), item(70, "Added there")}, {52, 53, 99}, QStringLiteral("c3"), false));

        sync();

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2")}));
        QCOMPARE(labelOf(updated), std::optional<QString>(QStringLiteral("New name")));
        QCOMPARE(labelOf(deleted), std::nullopt);
        QCOMPARE(labelOf(deletedButUnsent), std::optional<QString>(QStringLiteral("Edited here")));
        QCOMPARE(labelOf(untouched), std::optional<QString>(QStringLiteral("Untouched")));
        QCOMPARE(liveByServerId().value(70), QStringLiteral("Added there"));
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c3")));
    }

    // A service that knows nothing of pages answers the whole list: merged as always,
    // no cursor kept, so the next pull asks from the start again.
    void serviceWithoutPagesGetsTheOldPull_data() { entitiesColumn(); }
    void serviceWithoutPagesGetsTheOldPull()
    {
        syncCursors::store(m_e.cursor, QStringLiteral("c2")); // left by a service that paged
        const qint64 gone = addRow(QStringLiteral("Gone"), 60, 1);
        m_fake->on("GET", m_e.listPath,
                   FakeResponse::json(200, {{"status", true}, {"data", QJsonArray{item(51, "A")}}}));

        sync();
        sync();

        QCOMPARE(liveByServerId(), (QMap<qint64, QString>{{51, "A"}}));
        QCOMPARE(labelOf(gone), std::nullopt);
        QCOMPARE(cursor(), std::nullopt);
        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2"), pagePath()}));
    }

    // The service pruned the deletions our cursor would need (410): the cursor is
    // dropped and the whole list pulled in pages, which finds what was deleted.
    void expiredCursorPullsEverything_data() { entitiesColumn(); }
    void expiredCursorPullsEverything()
    {
        syncCursors::store(m_e.cursor, QStringLiteral("c2"));
        const qint64 gone = addRow(QStringLiteral("Deleted long ago"), 60, 1);
        const qint64 kept = addRow(QStringLiteral("Kept"), 51, 1);
        m_fake->on("GET", pagePath("c2"),
                   FakeResponse::json(410, {{"status", false}, {"message", "The since cursor is too old."}}));
        m_fake->on("GET", pagePath(), page({item(51, "Kept, renamed")}, {}, QStringLiteral("c9"), false));

        sync();

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2"), pagePath()}));
        QCOMPARE(labelOf(gone), std::nullopt);
        QCOMPARE(labelOf(kept), std::optional<QString>(QStringLiteral("Kept, renamed")));
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c9")));
    }

    // A page with a record the store cannot take is not half applied, and its cursor
    // is not kept: the next pull asks for the same page again.
    void aPageIsAppliedWholeOrNotAtAll_data() { entitiesColumn(); }
    void aPageIsAppliedWholeOrNotAtAll()
    {
        syncCursors::store(m_e.cursor, QStringLiteral("c2"));
        const qint64 deleted = addRow(QStringLiteral("Deleted there"), 52, 1);
        QJsonObject bad = m_e.badItem;
        bad.insert(QStringLiteral("id"), 71);
        m_fake->on("GET", pagePath("c2"), page({item(70, "Good"), bad}, {52}, QStringLiteral("c3"), false));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[SYNC ERROR\\] .* synchronisation "
                                                                           "ended: ")));

        sync();

        QVERIFY(!liveByServerId().contains(70));
        QVERIFY(labelOf(deleted));
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c2")));
    }

    // A full pull cut short keeps no cursor: the next one starts from the beginning, so
    // rows gone from the service are still looked for.
    void aFullPullCutShortStartsAgain()
    {
        const qint64 gone = addRow(QStringLiteral("Gone"), 60, 1);
        m_fake->on("GET", pagePath(), page({item(51, "A")}, {}, QStringLiteral("c1"), true));
        m_fake->on("GET", pagePath("c1"), FakeResponse::raw(500, "<html>down</html>"));

        sync();
        QVERIFY(liveByServerId().contains(51));
        QVERIFY(labelOf(gone));
        QCOMPARE(cursor(), std::nullopt);

        m_fake->on("GET", pagePath("c1"), page({}, {}, QStringLiteral("c2"), false));
        sync();
        QCOMPARE(listPaths().at(2), pagePath());
        QCOMPARE(labelOf(gone), std::nullopt);
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c2")));
    }

    // A whole pull that finds the list empty removes nothing (more likely a fault than a
    // club with nothing) and keeps no cursor: a cursor would move past the deletion of
    // the rows it still has, and they would stay for good. The next pull reads the
    // whole list again, and once it lists something the rows it lacks go.
    void aWholePullThatFindsNothingKeepsNoCursor_data() { entitiesColumn(); }
    void aWholePullThatFindsNothingKeepsNoCursor()
    {
        const qint64 gone = addRow(QStringLiteral("Deleted while the list emptied"), 60, 1);
        m_fake->on("GET", pagePath(), page({}, {}, QStringLiteral("c1"), false));

        sync();
        QVERIFY(labelOf(gone));
        QCOMPARE(cursor(), std::nullopt);

        m_fake->on("GET", pagePath(), page({item(51, "Added later")}, {}, QStringLiteral("c2"), false));
        m_fake->on("GET", pagePath("c1"), page({item(51, "Added later")}, {}, QStringLiteral("c2"), false));
        sync();
        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath(), pagePath()}));
        QCOMPARE(labelOf(gone), std::nullopt);
        QCOMPARE(liveByServerId(), (QMap<qint64, QString>{{51, "Added later"}}));
    }

    // The same service as before (its identity is known here and the page names it)
    // that lists nothing is believed: the club deleted the last records, and the rows
    // deleted at another counter while the list emptied go here too.
    void anEmptyListFromTheServiceSeenBeforeIsBelieved_data() { entitiesColumn(); }
    void anEmptyListFromTheServiceSeenBeforeIsBelieved()
    {
        serviceRestore::checkEpoch(QStringLiteral("aaaa"));
        const qint64 gone = addRow(QStringLiteral("Deleted at another counter"), 60, 1);
        m_fake->on("GET", pagePath(), withEpoch(page({}, {}, QStringLiteral("c1"), false), "aaaa"));

        sync();

        QCOMPARE(labelOf(gone), std::nullopt);
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c1")));
    }

    // The service went back in time (restored from a backup). It says so in a page (a
    // new identity) or by refusing the cursor. The store is read in full, and what it no
    // longer lists is created there again under its key: this counter's own for a record
    // made here, the other counter's for one made there (both counters may send it; the
    // service keeps one).
    void aServiceThatLostRecordsGetsThemAgain_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<bool>("refusedCursor");
        for (const QString &name : kEntities) {
            QTest::addRow("%s new epoch in a page", qPrintable(name)) << name << false;
            QTest::addRow("%s cursor refused", qPrintable(name)) << name << true;
        }
    }
    void aServiceThatLostRecordsGetsThemAgain()
    {
        QFETCH(bool, refusedCursor);
        const QString entity = m_e.table.chopped(1);
        serviceRestore::checkEpoch(QStringLiteral("aaaa"));
        syncCursors::store(m_e.cursor, QStringLiteral("c2"));
        const qint64 kept = addRow(QStringLiteral("Kept"), 51, 1);
        const qint64 madeHere = addRow(QStringLiteral("Made here"), 60, 1);
        const qint64 madeThere = addRow(QStringLiteral("Made there"), 61, 1);
        const QString otherKey = QStringLiteral("0123456789abcdef:%1:9").arg(entity);
        exec(QStringLiteral("UPDATE %1 SET record_key = ? WHERE id = ?").arg(m_e.table), {otherKey, madeThere});
        if (refusedCursor)
            m_fake->on(
                "GET", pagePath("c2"),
                FakeResponse::json(410, {{"message", "Restored."}, {"errors", QJsonObject{{"epoch", "Restored."}}}}));
        else
            m_fake->on("GET", pagePath("c2"), withEpoch(page({}, {}, QStringLiteral("c3"), false), "bbbb"));
        m_fake->on("GET", pagePath(), withEpoch(page({item(51, "Kept")}, {}, QStringLiteral("d1"), false), "bbbb"));
        m_fake->on("POST",
                   m_e.listPath == "/api/allmembers"    ? "/api/memcreate"
                   : m_e.listPath == "/api/allexpenses" ? "/api/expenses"
                                                        : m_e.listPath,
                   FakeResponse::json(201, {{"data", QJsonObject{{"id", 70}}}}));
        m_fake->on(
            "POST", "/api/members/70/changes",
            FakeResponse::json(200, {{"status", true}, {"new_balance", 150}, {"data", QJsonObject{{"id", 70}}}}));

        sync();

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2"), pagePath()}));
        QStringList keys;
        for (const FakeRequest &r : m_fake->requests())
            if (r.method == "POST" && !r.path.endsWith("/changes"))
                keys << QString::fromLatin1(r.header("Idempotency-Key"));
        keys.sort();
        QStringList expected{idempotency::keyFor(entity, madeHere), otherKey};
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(labelOf(kept), std::optional<QString>(QStringLiteral("Kept")));
        QCOMPARE(labelOf(madeHere), std::optional<QString>(QStringLiteral("Made here")));
        QCOMPARE(labelOf(madeThere), std::optional<QString>(QStringLiteral("Made there")));
        QCOMPARE(liveByServerId().value(51), QStringLiteral("Kept"));
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("d1")));
        QVERIFY(!serviceRestore::isRestoring(m_e.cursor));
        QCOMPARE(pendingChanges::count(), 0);
        QVERIFY(pendingChanges::takeNewNotices().join('\n').contains(QStringLiteral("restored from a backup")));
    }

    // A page that crossed a write to the store (a khata debit while it was on its way)
    // may be older than that write: it is asked for again before anything is merged.
    void aPageThatCrossedALocalWriteIsAskedAgain()
    {
        syncCursors::store(m_e.cursor, QStringLiteral("c2"));
        const qint64 mine = addRow(QStringLiteral("Bilal"), 51, 1);
        m_fake->on("GET", pagePath("c2"), page({item(51, "Bilal Khan")}, {}, QStringLiteral("c3"), false).after(300));
        QTimer::singleShot(100, [mine] {
            MemberDao::instance().update(MemberDao::instance().getById(mine)->copyWith({.currentBalance = 900}));
        });

        sync();

        QCOMPARE(listPaths(), (QList<QByteArray>{pagePath("c2"), pagePath("c2")}));
        QCOMPARE(labelOf(mine), std::optional<QString>(QStringLiteral("Bilal Khan")));
        QCOMPARE(cursor(), std::optional<QString>(QStringLiteral("c3")));
    }

    // Pages carry members without their ledgers: the ledger kept here stays, and a
    // member new to this device starts with none until it is opened.
    void memberPagesKeepTheLedgerStoredHere()
    {
        syncCursors::store(m_e.cursor, QStringLiteral("c2"));
        const qint64 known = addRow(QStringLiteral("Bilal"), 51, 1);
        const QString ledger = QStringLiteral(
            R"([{"date":"2025-03-07 10:00:00","type":"khata","amount":300,"description":"Khata debit","balance_after":300}])");
        exec(QStringLiteral("UPDATE members SET history_log = ? WHERE id = ?"), {ledger, known});
        QJsonObject changed = item(51, "Bilal");
        changed.insert(QStringLiteral("current_balance"), 0);
        m_fake->on("GET", pagePath("c2"), page({changed, item(52, "Asif")}, {}, QStringLiteral("c3"), false));

        sync();

        const auto member = MemberDao::instance().getById(known);
        QCOMPARE(member->currentBalance(), 0.0);
        QCOMPARE(ledgerOf(member).size(), 1);
        QCOMPARE(ledgerOf(member).first().amount(), 300.0);
        QVERIFY(ledgerOf(MemberDao::instance().getByServerId(52)).isEmpty());
    }

    // Opening a member reads the ledger from the service; a row changed while it was
    // on its way (a payment's newer copy, a debit) is not overwritten by it.
    void aMemberIsReadWithItsLedger_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("as it was") << false;
        QTest::newRow("changed meanwhile") << true;
    }
    void aMemberIsReadWithItsLedger()
    {
        QFETCH(bool, changedMeanwhile);
        const qint64 id = addRow(QStringLiteral("Bilal"), 51, 1);
        QJsonObject one = item(51, "Bilal");
        one.insert(QStringLiteral("current_balance"), 600);
        one.insert(QStringLiteral("history_log"), QJsonArray{QJsonObject{{"date", "2025-03-07 10:00:00"},
                                                                         {"type", "khata"},
                                                                         {"amount", 300},
                                                                         {"description", "Khata debit"},
                                                                         {"balance_after", 300}},
                                                             QJsonObject{{"date", "2025-03-07 11:00:00"},
                                                                         {"type", "khata"},
                                                                         {"amount", 300},
                                                                         {"description", "Khata debit"},
                                                                         {"balance_after", 600}}});
        m_fake->on("GET", "/api/singlemember/51",
                   FakeResponse::json(200, {{"status", true}, {"data", one}}).after(changedMeanwhile ? 300 : 0));
        if (changedMeanwhile)
            QTimer::singleShot(100, [id] {
                MemberDao::instance().update(MemberDao::instance().getById(id)->copyWith({.currentBalance = 900}));
            });

        const auto stored = QCoro::waitFor(
            MemberRepository::instance().refreshMember(*MemberDao::instance().getById(id)));

        QVERIFY(stored);
        QCOMPARE(stored->currentBalance(), changedMeanwhile ? 900.0 : 600.0);
        QCOMPARE(ledgerOf(stored).size(), changedMeanwhile ? 0 : 2);
        QCOMPARE(*MemberDao::instance().getById(id), *stored);
    }
};

QTEST_GUILESS_MAIN(TestSyncEntityPages)
#include "tst_sync_entity_pages.moc"
