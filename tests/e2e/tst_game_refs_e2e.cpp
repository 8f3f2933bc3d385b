// Several counters on one club against a running tavrel-service: a game names its
// table, members and canteen products by the service's ids on the wire and by this
// counter's rows here; a table keeps its running game; a game settled on khata stays.
//
// "Another counter" is the service's own HTTP API driven by the test as that counter
// would (same club, its own ids); "a reinstalled counter" is a fresh database on the
// same club. Local ids are shifted away from the service's on purpose (rows made and
// removed before the first pull), as they are on any counter that ever deleted a row.
#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiException.h"
#include "core/network/ConnectivityService.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/TableDao.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "database/sync/SyncService.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "providers/GameProvider.h"
#include "providers/TableProvider.h"
#include "screens/monitoring/model/TableGame.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

int statusOf(const TaskOutcome &outcome)
{
    if (!outcome.exception)
        return 0;
    try {
        std::rethrow_exception(outcome.exception);
    } catch (const ApiException &e) {
        return e.status();
    } catch (...) {
        return -1;
    }
}

void settleStores()
{
    QCoro::waitFor(TableRepository::instance().waitForBackground());
    QCoro::waitFor(PricelistRepository::instance().waitForBackground());
    QCoro::waitFor(MemberRepository::instance().waitForBackground());
    QCoro::waitFor(ProductRepository::instance().waitForBackground());
    QCoro::waitFor(ExpenseRepository::instance().waitForBackground());
}

bool syncAll()
{
    const auto outcome = runTask(SyncService::instance().syncAll());
    settleStores();
    return !outcome.threw && outcome.value == std::optional<bool>(true);
}

// Rows made and removed before the first pull: every pulled row gets a local id
// `count` above what a fresh counter would give it.
void shiftLocalIds(int count)
{
    for (int i = 0; i < count; ++i) {
        const qint64 table = TableDao::instance().insert(
            TableModel::fromJson({{u"snooker_club_id"_s, 0}, {u"table_name"_s, u"gone"_s}}));
        TableDao::instance().hardDelete(table);
        const qint64 member = MemberDao::instance().insert(MemberModel::fromJson({{u"name"_s, u"gone"_s}}));
        MemberDao::instance().hardDelete(member);
        const qint64 product = ProductDao::instance().insert(ProductModel::fromJson({{u"snooker_club_id"_s, 0},
                                                                                     {u"name"_s, u"gone"_s},
                                                                                     {u"cost"_s, 1},
                                                                                     {u"category"_s, u"x"_s},
                                                                                     {u"quantity"_s, 0}}));
        ProductDao::instance().hardDelete(product);
    }
}

template <typename Model>
Model named(const QList<Model> &rows, const QString &name)
{
    for (const Model &row : rows) {
        if constexpr (std::is_same_v<Model, TableModel>) {
            if (row.tableName() == name)
                return row;
        } else {
            if (row.name() == name)
                return row;
        }
    }
    qFatal("no row named %s", qPrintable(name));
}

// The service's answers, as another counter would read them.
QList<QVariantMap> serviceList(const QString &path)
{
    const auto r = runTask(ApiClient::instance().get(path));
    QList<QVariantMap> items;
    if (r.value)
        for (const QVariant &v : r.value->value(u"data"_s).toList())
            items.append(v.toMap());
    return items;
}

QString serviceName(const QString &path, const QString &key, qint64 id)
{
    for (const QVariantMap &item : serviceList(path))
        if (item.value(u"id"_s).toLongLong() == id)
            return item.value(key).toString();
    return QStringLiteral("(no record %1)").arg(id);
}

QVariantMap serviceGame(qint64 serverId)
{
    for (const QVariantMap &item : serviceList(u"/api/all"_s))
        if (item.value(u"id"_s).toLongLong() == serverId)
            return item;
    return {};
}

QString nowText()
{
    return GameProvider::formatTime(Clock::now());
}

// A game started on this counter, as the table card stores it.
GameModel startHere(const TableModel &table)
{
    return GameRepository::instance().createGame(GameModel({.tableId = *table.id(),
                                                            .snookerClubId = table.snookerClubId(),
                                                            .gameType = u"Century"_s,
                                                            .playerMode = u"Single"_s,
                                                            .startTime = nowText(),
                                                            .pricePerMinute = 300,
                                                            .isSynced = 0,
                                                            .status = u"unpaid"_s}));
}

QString productsOf(const ProductModel &product, int quantity)
{
    return GameModel::encodeProducts({GameProduct({.productId = *product.id(),
                                                   .name = product.name(),
                                                   .quantity = quantity,
                                                   .unitCost = product.cost(),
                                                   .totalCost = product.cost() * quantity})});
}

// What a game names, read back by name: table | members | canteen products.
QString namesHere(const GameModel &game)
{
    QStringList members;
    for (qint64 id : game.memberIdsList()) {
        const auto m = MemberDao::instance().getById(id);
        members << (m ? m->name() : QStringLiteral("(no member %1)").arg(id));
    }
    QStringList products;
    for (const GameProduct &line : game.productsList()) {
        const auto p = ProductDao::instance().getById(line.productId());
        products << (p ? p->name() : QStringLiteral("(no product %1)").arg(line.productId()));
    }
    const auto table = TableDao::instance().getById(game.tableId());
    return QStringLiteral("%1|%2|%3")
        .arg(table ? table->tableName() : QStringLiteral("(no table %1)").arg(game.tableId()), members.join(u','),
             products.join(u','));
}

QString namesOnService(const QVariantMap &game)
{
    QStringList members;
    for (const QVariant &id : game.value(u"member_ids"_s).toList())
        members << serviceName(u"/api/allmembers"_s, u"name"_s, id.toLongLong());
    QStringList products;
    for (const QVariant &line : game.value(u"products"_s).toList())
        products << serviceName(u"/api/products"_s, u"name"_s, line.toMap().value(u"productId"_s).toLongLong());
    return QStringLiteral("%1|%2|%3")
        .arg(serviceName(u"/api/tables"_s, u"table_name"_s, game.value(u"table_id"_s).toLongLong()), members.join(u','),
             products.join(u','));
}

// Another counter starts a game on a table, naming it by the service's id.
qint64 startElsewhere(qint64 serviceTableId)
{
    JsonBody body;
    body.add(u"start_time"_s, nowText());
    body.add(u"game_total"_s, 0.0);
    body.add(u"products"_s, QJsonArray());
    body.add(u"member_ids"_s, QJsonArray());
    body.add(u"game_type"_s, u"Century"_s);
    body.add(u"player_mode"_s, u"Single"_s);
    body.add(u"price_per_minute"_s, 300.0);
    body.add(u"refs"_s, u"service"_s);
    const auto r = runTask(ApiClient::instance().post(u"/api/gameend/%1"_s.arg(serviceTableId), body,
                                                      u"other-counter:game:%1"_s.arg(serviceTableId)));
    return r.value ? r.value->value(u"data"_s).toMap().value(u"id"_s).toLongLong() : 0;
}

} // namespace

class TestGameRefsE2e : public QObject
{
    Q_OBJECT

    LiveClub club;

    void openCounter(int shift)
    {
        QVERIFY(club.openDevice());
        shiftLocalIds(shift);
        QVERIFY(club.signIn());
        QVERIFY(syncAll());
    }

private slots:
    void init()
    {
        QVERIFY2(club.startService(), qPrintable(club.error()));
        const QDateTime now = QDateTime::currentDateTime();
        Clock::set(now.addMSecs(-now.time().msec()));
    }
    void cleanup()
    {
        settleStores();
        Clock::reset();
        club.closeDevice();
        club.stopService();
    }

    // A game goes out naming its table, member and canteen product by the service's
    // ids; one naming a member the service does not have yet waits for that member.
    void gameReachesTheServiceNamingWhatItWasPlayedWith()
    {
        openCounter(2);
        const TableModel table = named(TableDao::instance().getAll(), u"Table 2"_s);
        const MemberModel bilal = named(MemberDao::instance().getAll(), u"Bilal Ahmed"_s);
        const ProductModel cola = named(ProductDao::instance().getAll(), u"Cola"_s);
        QVERIFY(table.serverId() != table.id()); // the setting this is about

        GameModel game = startHere(table);
        QVERIFY(GameRepository::instance().endGame(nowText(), *game.id(), GameModel::encodeMemberIds({*bilal.id()}),
                                                   productsOf(cola, 2), 300 + 2 * cola.cost()));
        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 1);
        game = *GameDao::instance().getById(*game.id());
        QVERIFY(game.serverId());
        const QVariantMap sent = serviceGame(*game.serverId());
        QCOMPARE(sent.value(u"refs"_s).toString(), u"service"_s);
        QCOMPARE(namesOnService(sent), u"Table 2|Bilal Ahmed|Cola"_s);

        // A member registered here whose create has not gone yet: the game waits.
        const qint64 newcomer = MemberDao::instance().insert(
            MemberModel::fromJson({{u"name"_s, u"Zain Newcomer"_s}, {u"current_balance"_s, 0}, {u"is_synced"_s, 0}}));
        GameModel second = startHere(table);
        QVERIFY(GameRepository::instance().endGame(nowText(), *second.id(), GameModel::encodeMemberIds({newcomer}),
                                                   u"[]"_s, 300));
        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 0);
        QVERIFY(!GameDao::instance().getById(*second.id())->serverId());
        // The synchronisation creates the member first, then sends the game.
        QVERIFY(syncAll());
        second = *GameDao::instance().getById(*second.id());
        QVERIFY(second.serverId());
        QCOMPARE(second.isSynced(), 1);
        QCOMPARE(namesOnService(serviceGame(*second.serverId())), u"Table 2|Zain Newcomer|"_s);
    }

    // A reinstalled counter (a fresh database, its rows numbered otherwise) reads the
    // unpaid game with the table, member and product it was played with; an older
    // counter's game, without the flag, is kept as it came.
    void reinstalledCounterReadsTheGameAsItWasPlayed()
    {
        openCounter(1);
        const TableModel table = named(TableDao::instance().getAll(), u"Table 2"_s);
        const MemberModel bilal = named(MemberDao::instance().getAll(), u"Bilal Ahmed"_s);
        const ProductModel cola = named(ProductDao::instance().getAll(), u"Cola"_s);
        GameModel game = startHere(table);
        QVERIFY(GameRepository::instance().endGame(nowText(), *game.id(), GameModel::encodeMemberIds({*bilal.id()}),
                                                   productsOf(cola, 1), 300 + cola.cost()));
        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 1);
        const qint64 serverId = *GameDao::instance().getById(*game.id())->serverId();

        JsonBody older;
        older.add(u"start_time"_s, nowText());
        older.add(u"member_ids"_s, QJsonArray{998});
        older.add(u"game_type"_s, u"Century"_s);
        older.add(u"end_time"_s, nowText());
        older.add(u"game_total"_s, 300.0);
        const auto olderGame = runTask(ApiClient::instance().post(u"/api/gameend/999"_s, older));
        QVERIFY(olderGame.value);
        const qint64 olderId = olderGame.value->value(u"data"_s).toMap().value(u"id"_s).toLongLong();

        settleStores();
        club.closeDevice();
        openCounter(3);

        const auto here = GameDao::instance().getByServerId(serverId);
        QVERIFY(here);
        QCOMPARE(namesHere(*here), u"Table 2|Bilal Ahmed|Cola"_s);
        QCOMPARE(here->status(), u"unpaid"_s);
        const auto kept = GameDao::instance().getByServerId(olderId);
        QVERIFY(kept);
        QCOMPARE(kept->tableId(), 999);
        QCOMPARE(kept->memberIdsList(), QList<qint64>{998});
    }

    // A game from another counter that names a table and a member registered there
    // since this counter last pulled them: the game pull brings those first.
    void gameNamingRecordsNotHereYetBringsThemFirst()
    {
        openCounter(2);
        const auto made = [](const QString &path, const QVariantMap &body) {
            const auto r = runTask(ApiClient::instance().post(path, JsonBody(body)));
            return r.value ? r.value->value(u"data"_s).toMap().value(u"id"_s).toLongLong() : 0;
        };
        const qint64 table = made(u"/api/tables"_s, {{u"table_name"_s, u"Table 9"_s}});
        const qint64 member = made(u"/api/memcreate"_s, {{u"name"_s, u"Omar Farooq"_s}});
        QVERIFY(table > 0 && member > 0);
        JsonBody body;
        body.add(u"start_time"_s, nowText());
        body.add(u"end_time"_s, nowText());
        body.add(u"game_total"_s, 300.0);
        body.add(u"member_ids"_s, QJsonArray{member});
        body.add(u"game_type"_s, u"Century"_s);
        body.add(u"refs"_s, u"service"_s);
        const auto game = runTask(ApiClient::instance().post(u"/api/gameend/%1"_s.arg(table), body));
        QVERIFY(game.value);
        const qint64 serverId = game.value->value(u"data"_s).toMap().value(u"id"_s).toLongLong();

        GameProvider games;
        QCoro::waitFor(games.loadGames());
        const auto here = GameDao::instance().getByServerId(serverId);
        QVERIFY(here);
        QCOMPARE(namesHere(*here), u"Table 9|Omar Farooq|"_s);
        QVERIFY(TableDao::instance().getLiveById(here->tableId()));
    }

    // Another counter's running game shows on this counter's card of the same table,
    // and on no other; this counter does not stop it (only the counter that started it
    // holds its added games and canteen lines), and says so.
    void runningGameOfAnotherCounterShowsOnItsOwnTable()
    {
        openCounter(2);
        const TableModel table = named(TableDao::instance().getAll(), u"Table 2"_s);
        const qint64 serverId = startElsewhere(*table.serverId());
        QVERIFY(serverId > 0);

        GameProvider games;
        QCoro::waitFor(games.loadGames());
        for (const TableModel &t : TableDao::instance().getAll())
            QCOMPARE(games.isTableActive(*t.id()), t.id() == table.id());

        MonitoringProviders providers;
        providers.games = &games;
        TableGame card(table, providers);
        QSignalSpy failed(&card, &TableGame::failed);
        card.restoreOnCreation();
        QVERIFY(card.isRunning());
        QCOMPARE(card.gameType(), u"Century"_s);
        QVERIFY(!card.stop());
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(u"started at another counter"_s),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(card.isRunning());
        const auto local = GameDao::instance().getByServerId(serverId);
        QVERIFY(local && !local->endTime());
        QVERIFY(serviceGame(serverId).value(u"end_time"_s).isNull());
    }

    // A table with a running game stays: the service refuses its deletion while it
    // knows of the game, whichever counter asks.
    void serviceKeepsATableWithARunningGame()
    {
        openCounter(2);
        const TableModel table1 = named(TableDao::instance().getAll(), u"Table 1"_s);

        // Sent: another counter's deletion is refused.
        const GameModel sent = startHere(table1);
        QCOMPARE(QCoro::waitFor(GameRepository::instance().syncPending()), 1);
        const auto refused = runTask(ApiClient::instance().deleteResource(u"/api/tables/%1"_s.arg(*table1.serverId())));
        QVERIFY(refused.threw);
        QCOMPARE(statusOf(refused), 409);
        QCOMPARE(refused.error, u"This table has a running game."_s);
        // ... and so is this counter's own, before anything changes here.
        TableProvider tables;
        QCoro::waitFor(tables.loadTables());
        const auto answer = runTask(tables.refusalToRemove(table1));
        QVERIFY(answer.value && *answer.value);
        QVERIFY(TableDao::instance().getLiveById(*table1.id()));
        QVERIFY(GameDao::instance().getById(*sent.id()));

        // Deleted here while offline: the service refuses at the next run, and the
        // table is listed again.
        ConnectivityService::instance().setOverrideForTesting(false);
        TableRepository::instance().deleteTable(table1);
        settleStores();
        QVERIFY(!TableDao::instance().getLiveById(*table1.id()));
        ConnectivityService::instance().setOverrideForTesting(true);
        QVERIFY(syncAll());
        QVERIFY(TableDao::instance().getLiveById(*table1.id()));
        QVERIFY(TableDao::instance().getPendingDeletes().isEmpty());
        QVERIFY(!serviceName(u"/api/tables"_s, u"table_name"_s, *table1.serverId()).startsWith(u"(no record"_s));
    }

    // A counter whose running game the service did not know yet keeps the table that
    // another counter deleted meanwhile (off the lists, card kept), so the game can
    // still be stopped and billed.
    void counterKeepsATableDeletedElsewhereWhileItsGameRuns()
    {
        openCounter(2);
        const TableModel table2 = named(TableDao::instance().getAll(), u"Table 2"_s);
        TableProvider tables;
        const GameModel unsent = startHere(table2);
        QVERIFY(!runTask(ApiClient::instance().deleteResource(u"/api/tables/%1"_s.arg(*table2.serverId()))).threw);
        QVERIFY(syncAll());
        const auto keptRow = TableDao::instance().getById(*table2.id());
        QVERIFY(keptRow);
        for (const TableModel &t : TableDao::instance().getAll())
            QVERIFY(t.id() != table2.id()); // off the lists
        QCoro::waitFor(tables.loadTables());
        QCOMPARE(tables.keptTables().size(), 1);
        QCOMPARE(tables.keptTables().first().id(), table2.id());

        // The game is stopped and billed, and reaches the service.
        QVERIFY(GameRepository::instance().endGame(nowText(), *unsent.id(), u"[]"_s, u"[]"_s, 300));
        QVERIFY(syncAll());
        const auto ended = GameDao::instance().getById(*unsent.id());
        QVERIFY(ended && ended->serverId() && ended->isSynced() == 1);
        QCOMPARE(serviceGame(*ended->serverId()).value(u"game_total"_s).toDouble(), 300.0);
        QCoro::waitFor(tables.loadTables());
        QVERIFY(tables.keptTables().isEmpty());
    }

    // A game settled on khata holds the member's debit: it is not deleted from the
    // history, here or on the service, and the staff are told why.
    void gameSettledOnKhataIsNotDeleted()
    {
        openCounter(2);
        const TableModel table = named(TableDao::instance().getAll(), u"Table 1"_s);
        const MemberModel bilal = named(MemberDao::instance().getAll(), u"Bilal Ahmed"_s);
        GameModel game = startHere(table);
        QVERIFY(GameRepository::instance().endGame(nowText(), *game.id(), GameModel::encodeMemberIds({*bilal.id()}),
                                                   u"[]"_s, 300));
        const qint64 ticket = 1741341900000;
        GameRepository::instance().assignTicket({*game.id()}, ticket);
        GameRepository::instance().settleTicket(ticket, u"khata"_s, *bilal.id(), 300);
        QVERIFY(syncAll());
        game = *GameDao::instance().getById(*game.id());
        QVERIFY(game.serverId());
        QCOMPARE(serviceGame(*game.serverId()).value(u"payment_mode"_s).toString(), u"khata"_s);

        GameProvider games;
        QCoro::waitFor(games.loadGames());
        QVERIFY(!QCoro::waitFor(games.deleteGame(game)));
        QCOMPARE(games.error().value_or(QString()),
                 u"A game settled on khata cannot be deleted; correct the member's balance first."_s);
        QVERIFY(GameDao::instance().getById(*game.id()));
        QVERIFY(!serviceGame(*game.serverId()).isEmpty());
    }
};

QTEST_MAIN(TestGameRefsE2e)
#include "tst_game_refs_e2e.moc"
