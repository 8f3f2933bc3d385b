// Synchronisation against a running tavrel-service: what is done while the
// service cannot be reached gets there later, and a settled game comes back from
// the service as it left.
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "core/session/SyncCursors.h"
#include "database/sync/EntitySync.h"
#include "database/sync/SyncService.h"
#include "database/dao/ExpenseDao.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/PricelistDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/TableDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "services/ExpenseService.h"
#include "services/GameService.h"
#include "services/GameUpload.h"
#include "services/MemberService.h"
#include "services/PricelistService.h"
#include "services/ProductService.h"
#include "services/TableService.h"

#include <QTest>

#include <memory>

namespace {

// Runs a fetch task to its end and hands back its list. A task that ends without a value gives an
// empty list, so callers check that the record they want is there before reading it.
template <typename T>
QList<T> fetched(QCoro::Task<QList<T>> task)
{
    auto outcome = runTask(std::move(task));
    return outcome.value.value_or(QList<T>());
}

// Returns a copy of the first item with this id, or nullopt. An item without an "id" reads as 0,
// so it can match only a search for 0.
std::optional<QVariantMap> withId(const QList<QVariantMap> &items, qint64 id)
{
    for (const QVariantMap &item : items)
        if (item.value(QStringLiteral("id")).toLongLong() == id)
            return item;
    return std::nullopt;
}

// Waits for the background work of five repositories, one after the other. Counting unsynced rows
// or closing the database before this would race with work still under way. Games are not covered:
// the tests that use them wait on the game repository's own sync calls.
void settleStores()
{
    QCoro::waitFor(TableRepository::instance().waitForBackground());
    QCoro::waitFor(PricelistRepository::instance().waitForBackground());
    QCoro::waitFor(MemberRepository::instance().waitForBackground());
    QCoro::waitFor(ProductRepository::instance().waitForBackground());
    QCoro::waitFor(ExpenseRepository::instance().waitForBackground());
}

// True only if the sync neither threw nor returned false, so a sync that merely reports failure
// also fails the QVERIFY around it.
bool syncAll()
{
    const auto outcome = runTask(SyncService::instance().syncAll());
    return !outcome.threw && outcome.value == std::optional<bool>(true);
}

// The games of a list as the counter keeps them: service id → what shows on the screens.
QMap<qint64, QString> gamesOf(const QList<GameModel> &games)
{
    // A map sorted by service id makes two lists comparable whatever order they came in. Two games
    // with one service id would fold into a single entry, the later one winning.
    QMap<qint64, QString> seen;
    for (const GameModel &g : games) {
        // A game not yet sent has no service id and so no counterpart to compare with.
        if (!g.serverId())
            continue;
        // A settled game reads, for instance, "2025-03-08 10:00:00|2025-03-08
        // 11:00:00|4321|paid|khata". Unset times and payment mode become empty text and an unset
        // total becomes 0, so unset and zero totals compare equal.
        seen.insert(*g.serverId(), QStringLiteral("%1|%2|%3|%4|%5")
                                       .arg(g.startTime().value_or(QString()), g.endTime().value_or(QString()))
                                       .arg(g.totalPrice().value_or(0))
                                       .arg(g.status(), g.paymentMode().value_or(QString())));
    }
    return seen;
}

// Reads the service's games through GameModel::fromJson and formats them with gamesOf, as is done
// for local rows, so a difference between the maps comes from the data and not from two ways of
// writing it.
QMap<qint64, QString> gamesOnService()
{
    QList<GameModel> games;
    for (const QVariantMap &item : fetched(GameService::instance().fetchAllGames()))
        games.append(GameModel::fromJson(item));
    return gamesOf(games);
}

// Members as the counter keeps them: service id → name and balance.
QMap<qint64, QString> membersHere()
{
    // Members that have not reached the service are left out, as they have no id to compare by.
    QMap<qint64, QString> seen;
    for (const MemberModel &m : MemberDao::instance().getAll())
        if (m.serverId())
            seen.insert(*m.serverId(), QStringLiteral("%1|%2").arg(m.name()).arg(m.currentBalance()));
    return seen;
}

QMap<qint64, QString> membersOnService()
{
    QMap<qint64, QString> seen;
    for (const QVariantMap &item : fetched(MemberService::instance().fetchMembers()))
        seen.insert(item.value(QStringLiteral("id")).toLongLong(),
                    QStringLiteral("%1|%2")
                        .arg(item.value(QStringLiteral("name")).toString())
                        .arg(item.value(QStringLiteral("current_balance")).toDouble()));
    return seen;
}

} // namespace

// Qt Test runs init and cleanup around each test function, so each one starts with a started
// service, an opened device, a session and a first completed sync.
class TestSyncLive : public QObject
{
    Q_OBJECT

    LiveClub club;

private slots:
    // The order matters: signing in needs the running service, and the sync needs both the session
    // and the open database. That sync brings in the tables, products and members which the tests
    // pick from.
    void init()
    {
        QVERIFY2(club.startService(), qPrintable(club.error()));
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
        QVERIFY(syncAll());
    }
    // Background work is waited for while the database is still open and the service not yet
    // stopped; only then are the two taken down.
    void cleanup()
    {
        settleStores();
        club.closeDevice();
        club.stopService();
    }

    // Makes one kind of change per store while the service is down, checks that each is recorded
    // as waiting, then restarts the service and checks both sides after a single sync.
    void editsWhileStoppedArriveAtTheNextSync()
    {
        // The first() calls below need non-empty lists, and the service ids dereferenced later
        // come from the sync in init.
        QVERIFY(!TableDao::instance().getAll().isEmpty());
        QVERIFY(!PricelistDao::instance().getAll().isEmpty());
        QVERIFY(!ProductDao::instance().getAll().isEmpty());
        QVERIFY(!MemberDao::instance().getAll().isEmpty());
        // These copies keep the values from before the edits; the expected cost, name and balance
        // are computed from them after the sync.
        const PriceListModel pricelist = PricelistDao::instance().getAll().first();
        const ProductModel product = ProductDao::instance().getAll().first();
        const MemberModel member = MemberDao::instance().getAll().first();

        // Stopped before the first edit, so that no change can get through at once and all of them
        // have to wait in the local database.
        club.service().stop();
        // Only the local id is kept. The table has no service id until the sync gives it one, so
        // the row is read again by this id afterwards.
        const qint64 table = *TableRepository::instance().createTable(QStringLiteral("Offline table"), 30).id();
        PricelistRepository::instance().updatePricelist(pricelist.copyWith({.cost = pricelist.cost() + 55}));
        ProductRepository::instance().deleteProduct(product);
        // The same member gets a new name and a ledger debit, two changes that must both arrive.
        // They still count as one unsynced member below.
        MemberRepository::instance().updateMember(member.copyWith({.name = member.name() + QStringLiteral(" Jr")}));
        MemberRepository::instance().addKhataDebit(*member.id(), 120);
        const qint64 expense = *ExpenseRepository::instance()
                                    .createExpense(QStringLiteral("2025-03-07"), QStringLiteral("Cue tips"), 900)
                                    .id();
        // Without this wait the counts could be taken while background work started by the edits
        // is still running.
        settleStores();
        QCOMPARE(TableDao::instance().getUnsynced().size(), 1);
        QCOMPARE(PricelistDao::instance().getUnsynced().size(), 1);
        // The deletion is remembered as pending, because the service still has the product and
        // must be told about it later.
        QCOMPARE(ProductDao::instance().getPendingDeletes().size(), 1);
        QCOMPARE(MemberDao::instance().getUnsynced().size(), 1);
        QCOMPARE(ExpenseDao::instance().getUnsynced().size(), 1);

        QVERIFY2(club.service().start(), qPrintable(club.service().error()));
        club.service().useAsService();
        QVERIFY(syncAll());

        // Read again after the sync: the row must now hold the id given by the service and be
        // marked as synced.
        const auto tableRow = TableDao::instance().getById(table);
        QVERIFY(tableRow && tableRow->serverId() && tableRow->isSynced() == 1);
        const auto tableThere = withId(fetched(TableService::instance().fetchTables()), *tableRow->serverId());
        QVERIFY(tableThere);
        QCOMPARE(tableThere->value(QStringLiteral("table_name")).toString(), QStringLiteral("Offline table"));

        const auto pricelistThere = withId(fetched(PricelistService::instance().fetchPricelists()),
                                           *pricelist.serverId());
        QVERIFY(pricelistThere);
        QCOMPARE(pricelistThere->value(QStringLiteral("cost")).toDouble(), pricelist.cost() + 55);

        // The deletion has to finish in three places: the product is gone from the service, no
        // pending delete is left, and the local row is removed.
        QVERIFY(!withId(fetched(ProductService::instance().fetchProducts()), *product.serverId()));
        QVERIFY(ProductDao::instance().getPendingDeletes().isEmpty());
        QVERIFY(!ProductDao::instance().getById(*product.id()));

        const auto memberThere = withId(fetched(MemberService::instance().fetchMembers()), *member.serverId());
        QVERIFY(memberThere);
        // The debit must count exactly once. From a balance of 500 the result is 620; a debit sent
        // twice would give 740, and a rename that overwrote the balance would leave 500.
        QCOMPARE(memberThere->value(QStringLiteral("current_balance")).toDouble(), member.currentBalance() + 120);
        QCOMPARE(memberThere->value(QStringLiteral("name")).toString(), member.name() + QStringLiteral(" Jr"));
        // The local balance already included the 120 before the sync, so this shows that pulling
        // the member back does not add it again.
        QCOMPARE(MemberDao::instance().getById(*member.id())->currentBalance(), member.currentBalance() + 120);

        const auto expenseRow = ExpenseDao::instance().getById(expense);
        QVERIFY(expenseRow && expenseRow->serverId() && expenseRow->isSynced() == 1);
        const auto expenseThere = withId(fetched(ExpenseService::instance().fetchExpenses()), *expenseRow->serverId());
        QVERIFY(expenseThere);
        QCOMPARE(expenseThere->value(QStringLiteral("name")).toString(), QStringLiteral("Cue tips"));

        QVERIFY(TableDao::instance().getUnsynced().isEmpty());
        QVERIFY(PricelistDao::instance().getUnsynced().isEmpty());
        QVERIFY(MemberDao::instance().getUnsynced().isEmpty());
        QVERIFY(ExpenseDao::instance().getUnsynced().isEmpty());
    }

    // A second counter signs in to a club with thousands of games: it pulls them in
    // pages and ends with exactly the service's games; the next pull asks only for
    // what changed since.
    void secondDeviceGetsEveryGame()
    {
        // Two full pages and 137 games more, so the pull has to go past full pages and also handle
        // a last page that is only partly filled.
        const int count = 2 * entitysync::kPageSize + 137;
        QList<qint64> ids;
        for (int i = 0; i < count; ++i) {
            GameUpload upload;
            upload.tableId = 1;
            // Spreads the games over 28 days, 12 hours and 60 minutes. For i = 30 this gives
            // "2025-03-03 16:30:00". The latest start is 21:59, so the fixed end at 23:00 the same
            // day always comes after it.
            upload.startTime = QStringLiteral("2025-03-%1 %2:%3:00")
                                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                   .arg(10 + i % 12)
                                   .arg(i % 60, 2, 10, QLatin1Char('0'));
            upload.endTime = QStringLiteral("2025-03-%1 23:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            upload.totalPrice = 100 + i;
            upload.gameType = QStringLiteral("Frame");
            upload.playerMode = QStringLiteral("Single");
            // Multiples of 3 are unpaid, the others paid in cash. Games 6 and 9, changed further
            // down, are therefore unpaid, while game 5, deleted next, is paid.
            upload.status = i % 3 ? QStringLiteral("paid") : QStringLiteral("unpaid");
            if (i % 3)
                upload.paymentMode = QStringLiteral("cash");
            const auto stored = runTask(GameService::instance().sendGameToServer(upload));
            QVERIFY(stored.value);
            ids << stored.value->value(QStringLiteral("id")).toLongLong();
        }
        // Deleted before the second counter's first pull, so that counter must never get to see
        // this game.
        QVERIFY(!runTask(GameService::instance().deleteGame(ids.at(5))).threw);

        // The second counter: a database of its own, signed in to the same club.
        DatabaseHelper::instance().setDatabasePathForTesting(club.env().path(QStringLiteral("second.db")));
        QVERIFY(club.service().signIn(club.service().demoEmail(), club.service().demoPassword()));
        QVERIFY(GameDao::instance().getAll().isEmpty());
        // With no games and no cursor stored, the next sync has to fetch the whole list.
        QCOMPARE(syncCursors::load(QStringLiteral("games")), std::nullopt);

        QCoro::waitFor(GameRepository::instance().syncWithServer());
        const QMap<qint64, QString> there = gamesOnService();
        // A lower bound, since the service may hold games besides those uploaded here; one of the
        // uploaded games was deleted.
        QVERIFY(there.size() >= count - 1);
        QVERIFY(!there.contains(ids.at(5)));
        QCOMPARE(gamesOf(GameDao::instance().getAll()), there);
        QVERIFY(syncCursors::load(QStringLiteral("games")));

        // Another counter settles an unpaid game and deletes another; this one catches
        // up. (A paid game's settlement is not changed by an upload: the service refuses.)
        GameUpload settle;
        settle.tableId = 1;
        // The service id makes this upload a change to existing game 6 instead of a new game.
        settle.serverId = ids.at(6);
        settle.startTime = QStringLiteral("2025-03-08 10:00:00");
        settle.endTime = QStringLiteral("2025-03-08 11:00:00");
        settle.totalPrice = 4321;
        settle.gameType = QStringLiteral("Frame");
        settle.status = QStringLiteral("paid");
        settle.paymentMode = QStringLiteral("khata");
        QVERIFY(runTask(GameService::instance().sendGameToServer(settle)).value);
        QVERIFY(!runTask(GameService::instance().deleteGame(ids.at(9))).threw);

        QCoro::waitFor(GameRepository::instance().syncWithServer());
        QCOMPARE(gamesOf(GameDao::instance().getAll()), gamesOnService());
        // Equal maps alone would also result if the service had ignored both changes, so the new
        // total, the status and the deletion are checked by name.
        QCOMPARE(GameDao::instance().getByServerId(ids.at(6))->totalPrice(), 4321.0);
        QCOMPARE(GameDao::instance().getByServerId(ids.at(6))->status(), QStringLiteral("paid"));
        QVERIFY(!GameDao::instance().getByServerId(ids.at(9)));
    }

    // The same for members: the second counter pulls them in pages without their ledgers,
    // ends with the service's members, reads a ledger when the member is opened, and then
    // catches up on a payment and a deletion made at another counter.
    void secondDeviceGetsEveryMember()
    {
        // One full page and 23 members more, so a single page cannot hold them all.
        const int count = entitysync::kPageSize + 23;
        QList<qint64> ids;
        for (int i = 0; i < count; ++i) {
            const auto made = runTask(
                MemberService::instance().createMember(QStringLiteral("Member %1").arg(i), QString()));
            QVERIFY(made.value);
            ids << *made.value;
        }
        QVERIFY(runTask(MemberService::instance().recordPayment(ids.at(3), 250, QString())).value);
        QVERIFY(!runTask(MemberService::instance().deleteMember(ids.at(4))).threw);

        DatabaseHelper::instance().setDatabasePathForTesting(club.env().path(QStringLiteral("second.db")));
        QVERIFY(club.service().signIn(club.service().demoEmail(), club.service().demoPassword()));
        QVERIFY(MemberDao::instance().getAll().isEmpty());
        QVERIFY(syncAll());
        QCOMPARE(membersHere(), membersOnService());
        QVERIFY(!membersHere().contains(ids.at(4)));
        QVERIFY(syncCursors::load(QStringLiteral("members")));

        // Opened: its ledger is the service's.
        const MemberModel paid = *MemberDao::instance().getByServerId(ids.at(3));
        // The list pull brings the balance but no ledger entries, although a payment has been
        // recorded.
        QVERIFY(paid.historyLog().isEmpty());
        const auto opened = runTask(MemberRepository::instance().refreshMember(paid));
        // Two levels are checked: the outer value says that the task finished, the inner one that
        // it returned a member.
        QVERIFY(opened.value && *opened.value);
        QCOMPARE((*opened.value)->historyLog().size(), 1);
        // A payment lowers the balance, so a new member who pays 250 stands at -250. The khata
        // debit in the first test raises it.
        QCOMPARE((*opened.value)->currentBalance(), -250.0);

        QVERIFY(runTask(MemberService::instance().recordPayment(ids.at(3), 100, QString())).value);
        QVERIFY(!runTask(MemberService::instance().deleteMember(ids.at(6))).threw);
        QVERIFY(syncAll());
        QCOMPARE(membersHere(), membersOnService());
        // The second payment takes -250 to -350. The pull updates the balance, while the stored
        // ledger keeps the single entry from the earlier opening.
        QCOMPARE(MemberDao::instance().getByServerId(ids.at(3))->currentBalance(), -350.0);
        QCOMPARE(MemberDao::instance().getByServerId(ids.at(3))->historyLog().size(), 1); // until opened again
        QVERIFY(!MemberDao::instance().getByServerId(ids.at(6)));
    }

    // Sent while it runs, then ended, settled and sent again: the service keeps
    // one record, and pulling it back changes nothing here.
    void settledGameSurvivesThePull()
    {
        GameRepository &games = GameRepository::instance();
        const qint64 tableId = *TableDao::instance().getAll().first().id();
        const QString start = QStringLiteral("2025-03-07 09:05:00");
        const qint64 id = *games
                               .createGame(GameModel({.tableId = tableId,
                                                      .snookerClubId = 1,
                                                      .gameType = QStringLiteral("Frame"),
                                                      .playerMode = QStringLiteral("Single"),
                                                      .startTime = start,
                                                      .pricePerMinute = 300}))
                               .id();
        // Exactly one game is waiting. This first push gives it the service id that the later push
        // must keep.
        QCOMPARE(QCoro::waitFor(games.syncPending()), 1);
        const std::optional<qint64> serverId = GameDao::instance().getById(id)->serverId();
        QVERIFY(serverId);

        games.endGame(QStringLiteral("2025-03-07 09:40:00"), id, QStringLiteral("[]"), QStringLiteral("[]"), 300);
        const qint64 ticket = 1741330000000LL;
        // The ticket has to be assigned first, because markTicketPaid finds its games by the
        // ticket number.
        games.assignTicket({id}, ticket);
        games.markTicketPaid(QStringLiteral("cash"), ticket);
        // Ending, ticketing and paying made the same game wait again; the three changes go out
        // together as one game.
        QCOMPARE(QCoro::waitFor(games.syncPending()), 1);
        const GameModel settled = *GameDao::instance().getById(id);
        // An unchanged service id shows that the second push updated the record instead of adding
        // another.
        QCOMPARE(settled.serverId(), serverId);
        QCOMPARE(settled.isSynced(), 1);

        QVERIFY(syncAll());

        // The service's copy replaces the row (its own timestamps included); what
        // the counter relies on must come back as it left.
        const GameModel pulled = *GameDao::instance().getById(id);
        QCOMPARE(pulled.serverId(), serverId);
        QCOMPARE(pulled.isSynced(), 1);
        // The table must come back as the local id the game was created with.
        QCOMPARE(pulled.tableId(), tableId);
        QCOMPARE(pulled.startTime(), settled.startTime());
        QCOMPARE(pulled.endTime(), settled.endTime());
        QCOMPARE(pulled.totalPrice(), settled.totalPrice());
        QCOMPARE(pulled.status(), QStringLiteral("paid"));
        QCOMPARE(pulled.paymentMode(), std::optional<QString>(QStringLiteral("cash")));
        QCOMPARE(pulled.ticketId(), std::optional<qint64>(ticket));
        QCOMPARE(pulled.gameType(), settled.gameType());
        QCOMPARE(pulled.pricePerMinute(), settled.pricePerMinute());
        // Counting by start time finds a duplicate stored under another id, which a lookup by id
        // would miss. The same count is then made on the service.
        int mine = 0;
        for (const GameModel &g : GameDao::instance().getAll())
            mine += g.startTime() == start ? 1 : 0;
        QCOMPARE(mine, 1);
        int there = 0;
        for (const QVariantMap &g : fetched(GameService::instance().fetchAllGames()))
            there += g.value(QStringLiteral("start_time")).toString() == start ? 1 : 0;
        QCOMPARE(there, 1);
    }
};

// Supplies a main with a core application but no GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSyncLive)
#include "tst_sync_live.moc"
