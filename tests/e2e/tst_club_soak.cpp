// A club of several counters under fire. Three counter processes (A and B from the
// start, C joining half-way with an empty database) play one club's day against the
// reference service: games started with a member, canteen sold into them, stopped,
// settled in cash or on khata (often the same ticket on two counters at once),
// payments, balance and stock corrections made with an edit dialog's copy, members
// registered offline and charged, expenses added and deleted (often before their create
// is answered). The parent kills counters with SIGKILL at random, runs two at once now
// and then, keeps some offline for a stretch, stops and starts the service, keeps its
// deletion marks only seconds (cursors expire), and (TAVREL_SOAK_RESTORE) once brings the
// service back from a backup taken earlier in the day: the counters send again what it
// lost.
//
// When the day is over every counter synchronises until nothing moves, and the check
// holds every counter and the service to what the counters' journals say the day did:
//   - each member's balance is the opening balance + the khata settlements that stand
//     - the payments + the corrections, on the service and on every counter;
//   - each product's stock is the opening stock - what was sold + the corrections;
//   - every game started is on the service once, with the table and the members it
//     was started with (by name), and billed for what was sold into it;
//   - each game is settled at most once, and its money is in exactly one settlement;
//   - every counter sees every game as the service does; nothing waits to be sent;
//   - the expenses added and not deleted are on the service once and on every counter.
//
// A journal per counter: "begin …" before a step, "end …" once its writes are done. A
// step cut short by a kill is in doubt; the counter's next start looks at its own
// store to see whether it happened, and writes down what it found.
//
// TAVREL_SOAK_KILLS (10 in the test suite's short run), TAVREL_SOAK_SECONDS (240) and
// TAVREL_SOAK_START (replay) as for the single-counter soak; TAVREL_SOAK_KEEP keeps the
// counters' folders; TAVREL_SOAK_RESTORE adds the service's restore from a backup.

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/MemorySecretStore.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "database/dao/ExpenseDao.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/ProductDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/sync/SyncService.h"
#include "fixtures/LiveService.h"
#include "fixtures/SoakJournal.h"
#include "fixtures/TestEnv.h"
#include "providers/ExpenseProvider.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "core/models/SelectedCanteenItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <random>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The first argument after the program name picks the role: main compares it with these three
// flags, and childMain then chooses between play, resolve and final. A new mode needs its flag in
// both places.
const char *kPlayFlag = "--club-play";
const char *kResolveFlag = "--club-resolve";
const char *kFinalFlag = "--club-final";
const QString kSoakProduct = QStringLiteral("Soak Cola");
// Far more than a run sells at one to three units a sale, so that an empty shelf does not become a
// reason for sales to be refused.
constexpr int kSoakStock = 10000;
constexpr double kUnitCost = 40;

// Money is compared as whole paisa, so equality is exact. Rounding matters because the product of
// a double can fall just short: 0.29 * 100 is 28.999999999999996, which llround turns into 29
// where a plain cast would give 28.
qint64 paisaOf(double rupees)
{
    return std::llround(rupees * 100.0);
}

// ── The journal ─────────────────────────────────────────────────────────────

using Journal = SoakJournal;

// Names have no blanks, so a journal line splits on blanks.
QString word(const QString &name)
{
    // The copy is needed because QString::replace changes the string it is called on, and the
    // parameter is const.
    QString w = name;
    return w.replace(QLatin1Char(' '), QLatin1Char('_'));
}
// Undoes word(), provided the name held no underscore of its own: "Table 1" goes to "Table_1" and
// back, while a name such as "A_B" would come back as "A B" and match nothing in the store.
QString unword(const QString &w)
{
    QString name = w;
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// What one counter's journal says it did. Lines: "end <step> <args…>" or
// "resolved <step> <args…>" for a step that happened.
struct Done
{
    struct Started
    {
        // The id in this counter's own database. Two counters can both have a game 7, so an id
        // from a journal is meaningful together with the counter's name alone; the parent maps it
        // to the service's id through that counter's view.
        qint64 game = 0;
        QString table;
        QString member; // empty without one
    };
    struct Settled
    {
        // The ticket mergeGames returned at this counter. The check compares it with the ticket_id
        // the service holds, which decides whether this settlement is the one that counts.
        qint64 ticket = 0;
        QString mode;
        qint64 paisa = 0;
        QString member;
        QList<qint64> games; // this counter's local ids
    };
    QList<Started> started;
    // Summed over the sell lines: two sales of 2 and 3 units into game 7 leave 5 here. The same
    // figure serves the bill check, the stock check and the resolving of a sale in doubt.
    QHash<qint64, int> soldInto; // local game id -> units
    QSet<qint64> stopped;
    // Kept as a list, with nothing dropped when two counters settled the same game: which of them
    // stands is decided later against the service.
    QList<Settled> settled;
    QHash<QString, qint64> paid; // member name -> paisa received
    // The number of payments, beside their sum, lets resolve compare the journal with the number
    // of rows in member_changes. A sum alone could not tell whether one more payment was stored.
    QHash<QString, int> payments; // member name -> number of payments
    QHash<QString, qint64> corrected; // member name -> paisa
    QHash<QString, int> corrections;
    QHash<QString, int> restocked; // product name -> units
    // As with payments and corrections, the count is what resolve holds against the rows in
    // stock_changes.
    QHash<QString, int> restocks;
    QSet<QString> registered;
    QSet<QString> expensesAdded; // by name, each name once
    QSet<QString> expensesDeleted;
    // The whole "begin …" line of the last step that has no closing line, or empty. Just one step
    // can be open at a time, because play closes each step before it begins another.
    QString inDoubt;

    // Replays the journal from the top. "begin sell 7 Soak_Cola 2" followed by its "end" line adds
    // 2 units to game 7 and leaves nothing in doubt; if the file stops after the "begin", no units
    // are added and that line stays in inDoubt for resolve.
    static Done read(const QStringList &lines)
    {
        Done d;
        for (const QString &line : lines) {
            const QStringList w = line.split(QLatin1Char(' '));
            const QString head = w.value(0);
            if (head == QLatin1String("begin"))
                d.inDoubt = line;
            else if (head == QLatin1String("abandoned"))
                d.inDoubt.clear();
            else if (head == QLatin1String("end") || head == QLatin1String("resolved")) {
                // A "resolved" line counts exactly as an "end" line does, so the totals do not
                // depend on whether play or the next start wrote the outcome. The head word is
                // dropped, which puts the step's name at index 0 for apply.
                d.inDoubt.clear();
                d.apply(w.mid(1));
            }
        }
        return d;
    }

    // Reads the arguments by position, so the order here must match what play and resolve write.
    // QStringList::value gives an empty string past the end, which becomes 0 as a number, and a
    // step with an unknown name changes nothing.
    void apply(const QStringList &w)
    {
        const QString step = w.value(0);
        if (step == QLatin1String("start")) {
            // "start Table_1 - 7" is table, member and local game id. The id comes last because it
            // is not known when the "begin" line is written and is appended once the game exists.
            started.append({w.value(3).toLongLong(), unword(w.value(1)),
                            w.value(2) == QLatin1String("-") ? QString() : unword(w.value(2))});
        } else if (step == QLatin1String("sell")) {
            // "sell 7 Soak_Cola 3": the units are the third argument. The product name at index 2
            // is passed over, as the soak sells a single product.
            soldInto[w.value(1).toLongLong()] += w.value(3).toInt();
        } else if (step == QLatin1String("stop")) {
            stopped.insert(w.value(1).toLongLong());
        } else if (step == QLatin1String("settle")) {
            // "settle <ticket> <mode> <paisa> <member or -> <games…>". Everything from the fifth
            // argument on is a local game id, so the format has room for a ticket of several
            // games, though play writes one.
            Settled s{w.value(1).toLongLong(),
                      w.value(2),
                      w.value(3).toLongLong(),
                      w.value(4) == QLatin1String("-") ? QString() : unword(w.value(4)),
                      {}};
            for (const QString &g : w.mid(5))
                s.games.append(g.toLongLong());
            settled.append(s);
        } else if (step == QLatin1String("pay")) {
            paid[unword(w.value(1))] += w.value(2).toLongLong();
            payments[unword(w.value(1))] += 1;
        } else if (step == QLatin1String("correct")) {
            corrected[unword(w.value(1))] += w.value(2).toLongLong();
            corrections[unword(w.value(1))] += 1;
        } else if (step == QLatin1String("restock")) {
            restocked[unword(w.value(1))] += w.value(2).toInt();
            restocks[unword(w.value(1))] += 1;
        } else if (step == QLatin1String("register")) {
            registered.insert(unword(w.value(1)));
        } else if (step == QLatin1String("expense")) {
            expensesAdded.insert(unword(w.value(1)));
        } else if (step == QLatin1String("unexpense")) {
            expensesDeleted.insert(unword(w.value(1)));
        }
    }

    // QHash::value gives 0 for a game without sales and, unlike operator[], adds no entry.
    int units(qint64 game) const { return soldInto.value(game); }
    // Tells this counter's own games from those that came in from another counter by
    // synchronising. play uses it to choose games to sell into and stop, resolve to recognise a
    // game that was started but not journaled.
    bool isStarted(qint64 game) const
    {
        return std::any_of(started.cbegin(), started.cend(), [&](const Started &s) { return s.game == game; });
    }
};

// ── The child: one counter process ──────────────────────────────────────────

struct Counter
{
    // The providers of one process. childMain creates them after openStores has pointed the
    // database and the session at the counter's folder, and they live until the process ends.
    TableProvider tables;
    GameProvider games;
    MemberProvider members;
    ProductProvider products;
    ExpenseProvider expenses;
};

// Walks the stored expenses and returns the first with this name. The soak's names are unique, so
// the first is the one; resolve and play take an empty result to mean the expense is gone from
// this store.
std::optional<ExpenseModel> expenseByName(const QString &name)
{
    for (const ExpenseModel &e : ExpenseDao::instance().getAll())
        if (e.name() == name)
            return e;
    return std::nullopt;
}

// Makes the process into one particular counter: its files come from the folder, its session from
// the token the parent got by signing in. The file locations are set first, before the session is
// initialised and before anything opens the database.
void openStores(const QString &folder, const QString &baseUrl, const QString &token, qint64 userId, bool offline)
{
    Preferences::useFileForTesting(QDir(folder).filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(QDir(folder).filePath(QStringLiteral("tavrel.db")));
    SessionManager::instance().setSecretStore(std::make_unique<MemorySecretStore>());
    // QCoro::waitFor runs an event loop until the task is done, so the session is ready before the
    // next line uses it.
    QCoro::waitFor(SessionManager::instance().init());
    // Each child process saves the session afresh from its command line, so no counter has to sign
    // in, and one can start while the service is stopped.
    QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("demo@tavrel.test"), QStringLiteral("owner"),
                                                          token, userId, QStringLiteral("demo")));
    AppConfig config = AppConfig::current();
    config.serviceBaseUrl = baseUrl;
    AppConfig::setCurrent(config);
    // The override takes "online", hence the negation: an offline play is told there is no
    // connection even when the service is running.
    ConnectivityService::instance().setOverrideForTesting(!offline);
    // A request to a stopped service should give up quickly, since a play lasts between 300 and
    // 2799 ms after it is ready.
    ApiClient::instance().setTimeout(std::chrono::milliseconds(1500));
    // The result is not needed; the call opens the database here, before the providers are
    // created.
    DatabaseHelper::instance().database();
}

// Start and end times go through the application's own formatter, so the stored text has the form
// the providers expect.
QString now()
{
    return GameProvider::formatTime(QDateTime::currentDateTime());
}

// Returns the first column of the first row, or an invalid QVariant if the query fails or finds no
// row. Converted by a caller, that becomes 0 or an empty string; tableIdByName tests isValid()
// instead, because it must tell "no such table" from an id.
QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(DatabaseHelper::instance().database());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

std::optional<qint64> tableIdByName(const QString &name)
{
    // Deleted tables are left out, so a name used again after a deletion leads to the table now in
    // use.
    const QVariant id = scalar(QStringLiteral("SELECT id FROM tables WHERE table_name = ? AND is_deleted = 0"), {name});
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}
QString tableNameOf(qint64 id)
{
    // Deleted tables are included here, unlike in tableIdByName, so a game still shows the name of
    // a table that has since been removed.
    return scalar(QStringLiteral("SELECT table_name FROM tables WHERE id = ?"), {id}).toString();
}
// Members are looked up by name because names are what the journals carry and what all the
// counters and the service have in common; local ids differ from one database to the next.
std::optional<MemberModel> memberByName(const QString &name)
{
    for (const MemberModel &m : MemberDao::instance().getAll())
        if (m.name() == name)
            return m;
    return std::nullopt;
}
std::optional<ProductModel> productByName(const QString &name)
{
    for (const ProductModel &p : ProductDao::instance().getAll())
        if (p.name() == name)
            return p;
    return std::nullopt;
}

QCoro::Task<> syncEverything(Counter &c)
{
    // Waiting game changes are tried both before and after the full synchronisation, so one that
    // could not go the first time, or that arose during syncAll, gets another try in the same
    // round.
    co_await c.games.syncPending();
    co_await SyncService::instance().syncAll();
    co_await c.games.syncPending();
}

// Fills the providers from the store. It runs at every start, and again in final after
// synchronising, as the providers would otherwise go on showing what they loaded earlier.
void loadAll(Counter &c)
{
    QCoro::waitFor(c.tables.loadTables());
    QCoro::waitFor(c.games.loadGames());
    QCoro::waitFor(c.members.loadMembers(true));
    QCoro::waitFor(c.products.loadProducts());
    for (const TableModel &t : c.tables.tables()) {
        const qint64 id = *t.id();
        c.games.loadSession(id);
        // After a kill the game's row is still there while the memory of the process is gone. If
        // loadSession brought no session back for a table with a running game, one is started
        // again from the terms on the row, so that the game can still be charged and stopped.
        const auto running = GameDao::instance().getActiveByTableId(id);
        if (running && c.games.getGameCount(id) == 0)
            c.games.startSession(id, running->gameType(), running->pricePerMinute(), running->playerMode());
    }
}

int soldHere(qint64 game)
{
    // SUM over no rows is NULL in SQL; COALESCE turns it into 0 for a game nothing was sold into.
    return scalar(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM game_lines WHERE game_id = ?"), {game}).toInt();
}

// Counts the rows of one kind for one member or product. SQL cannot bind table and column names as
// values, so they are put into the text and must be literals from this code; the id and the kind
// are bound.
int changesHere(const char *table, const char *owner, qint64 id, const QString &kind)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND kind = ?")
                      .arg(QLatin1String(table), QLatin1String(owner)),
                  {id, kind})
        .toInt();
}

// One sale of units from the store into a running game: stock and line together.
bool sellInto(Counter &c, qint64 game, const ProductModel &product, int units)
{
    // The provider takes a list of items; a sale here is a list of one, and its result decides
    // whether the journal says "end" or "abandoned".
    return c.products.sellToGame(game, {SelectedCanteenItem{product, units}});
}

// Plays random steps without end: the loop has no way out, and the parent's SIGKILL is what stops
// it. Each step writes "begin" with all that resolve needs to recognise it, makes the change, then
// writes "end" or "abandoned". A change made outside such a pair would be missing from the day's
// sums.
int play(Counter &c, Journal &journal, const QString &name, quint64 startValue)
{
    // The same start value gives the same sequence of numbers. What they lead to also depends on
    // the store and on timing, for instance on how many members have arrived, so a replay comes
    // close to the first run without being identical step for step.
    std::mt19937_64 random(startValue);
    // Gives 0 to n - 1, so pick(3) is 0, 1 or 2. The max keeps the divisor from being zero:
    // pick(0) is 0.
    const auto pick = [&](int n) { return int(random() % quint64(std::max(1, n))); };
    loadAll(c);
    // Tells the parent that loading is done and the time to the kill may start. The flush is
    // needed because standard output to a pipe is buffered, and the word would otherwise stay in
    // this process.
    printf("READY\n");
    fflush(stdout);

    // Running numbers that keep names apart within this process. They start from 0 again at the
    // next start, which is why the names also carry part of the start value.
    int registered = 0, spent = 0;
    for (;;) {
        // Read again on each turn, so that it covers this process's latest steps as well as those
        // of the counter's earlier, killed processes.
        const Done done = Done::read(journal.lines());
        const QList<TableModel> tables = c.tables.tables();
        const QList<MemberModel> members = MemberDao::instance().getAll();
        // A counter with an empty database has nothing to play with until a synchronisation brings
        // tables and members. If it is offline, it may spend its whole play in this branch.
        if (tables.isEmpty() || members.isEmpty()) {
            QCoro::waitFor(syncEverything(c));
            loadAll(c);
            continue;
        }
        const TableModel table = tables.at(pick(tables.size()));
        const qint64 tableId = *table.id();
        const auto running = GameDao::instance().getActiveByTableId(tableId);
        // Sales and stops are limited to games this counter started. The bill check compares a
        // game with the sales in its starter's journal, so units sold into it from elsewhere would
        // look like a wrong bill.
        const bool mine = running && done.isStarted(*running->id());
        // The limits below divide 0 to 99 among the steps, but a branch whose condition fails
        // passes its share on. With action 5, a free table starts a game, a table running this
        // counter's own game gets a sale, and one running another counter's game falls through to
        // the settlement branch.
        const int action = pick(100);
        if (action < 14 && !running) {
            const MemberModel member = members.at(pick(members.size()));
            const bool withMember = pick(2) == 0;
            // The dash holds the member's place, so the words after it keep their positions when
            // the line is split.
            const QString memberWord = withMember ? word(member.name()) : QStringLiteral("-");
            journal.write(QStringLiteral("begin start %1 %2").arg(word(table.tableName()), memberWord));
            // 100, 200 or 300 rupees plus 0 to 75 paisa in steps of 25, for example 200.75. The
            // odd paisa put the rounding of the charge to the test.
            const double rate = 100.0 * (1 + pick(3)) + 0.25 * pick(4);
            c.games.startSession(tableId, QStringLiteral("Frame"), rate, QStringLiteral("Single"));
            // The optional that comes back is empty when the game was not stored; otherwise it
            // carries the local id the journal needs.
            const auto stored = c.games.createGame(GameModel({
                .tableId = tableId,
                .snookerClubId = SessionManager::instance().userId().value_or(0),
                .memberIdsRaw = withMember ? QStringLiteral("[%1]").arg(*member.id()) : QStringLiteral("[]"),
                .gameType = QStringLiteral("Frame"),
                .playerMode = QStringLiteral("Single"),
                .startTime = now(),
                .pricePerMinute = rate,
                .isSynced = 0,
                .status = QStringLiteral("unpaid"),
            }));
            if (!stored) {
                journal.write(QStringLiteral("abandoned start"));
                continue;
            }
            // The local id goes on the end of the line. If the kill comes between createGame and
            // this write, resolve finds the game by its table and adds the id itself.
            journal.write(
                QStringLiteral("end start %1 %2 %3").arg(word(table.tableName()), memberWord).arg(*stored->id()));
        } else if (action < 30 && mine) {
            // Read from the store on each sale. The product may be missing on a counter that has
            // not yet received it; nothing has been journaled at that point, so the turn can
            // simply be skipped.
            const auto product = productByName(kSoakProduct);
            if (!product)
                continue;
            const int units = 1 + pick(3);
            const qint64 game = *running->id();
            // Written with the units, because resolve tells whether the sale happened by comparing
            // the units in the store with the journal's sum plus this number.
            journal.write(QStringLiteral("begin sell %1 %2 %3").arg(game).arg(word(kSoakProduct)).arg(units));
            if (sellInto(c, game, *product, units))
                journal.write(QStringLiteral("end sell %1 %2 %3").arg(game).arg(word(kSoakProduct)).arg(units));
            else
                journal.write(QStringLiteral("abandoned sell"));
        } else if (action < 44 && mine) {
            const qint64 game = *running->id();
            journal.write(QStringLiteral("begin stop %1").arg(game));
            // Taken once, before the game ends, and used both for the list stored on the game and
            // for the charge, so the bill and its lines rest on the same sales.
            const QList<GameProduct> lines = c.games.canteenLines(game);
            const bool ended = c.games.endGame(now(), game, running->memberIdsRaw().value_or(QStringLiteral("[]")),
                                               GameModel::encodeProducts(lines), c.games.chargeAtStop(tableId, lines));
            // The table's session is closed after endGame, as chargeAtStop takes the table's id
            // and is worked out in that call's arguments.
            c.games.finalizeSession(tableId);
            c.games.clearSession(tableId);
            if (ended)
                journal.write(QStringLiteral("end stop %1").arg(game));
            else
                journal.write(QStringLiteral("abandoned stop"));
        } else if (action < 62) {
            // The oldest finished game left unpaid here: the one the other counter is
            // most likely settling at the same moment.
            std::optional<GameModel> unpaid;
            // The end time is checked as well as the status, because a game still running is
            // "unpaid" too. Choosing the lowest local id, where a random game would do, makes
            // several counters tend towards the same one.
            for (const GameModel &g : GameDao::instance().getUnpaidGames())
                if (g.endTime() && g.status() == QLatin1String("unpaid") && (!unpaid || *g.id() < *unpaid->id()))
                    unpaid = g;
            if (!unpaid)
                continue;
            const bool khata = pick(2) == 0;
            const MemberModel member = members.at(pick(members.size()));
            const QString mode = khata ? QStringLiteral("khata") : QStringLiteral("cash");
            // The amount is fixed from the price this counter sees now. The parent later compares
            // it with the total on the service for a settlement that stands.
            const qint64 paisa = paisaOf(unpaid->totalPrice().value_or(0));
            const QString memberWord = khata ? word(member.name()) : QStringLiteral("-");
            // No ticket exists yet, so the "begin" line names the game first. The "end" line
            // differs: the ticket comes first and the game last. resolve has to turn the one form
            // into the other.
            journal.write(
                QStringLiteral("begin settle %1 %2 %3 %4").arg(*unpaid->id()).arg(mode).arg(paisa).arg(memberWord));
            // Even a single game is settled through a ticket, and mergeGames provides it. An empty
            // result ends the step with nothing settled.
            const auto ticket = c.games.mergeGames({*unpaid->id()});
            if (!ticket) {
                journal.write(QStringLiteral("abandoned settle"));
                continue;
            }
            // waitFor holds the loop until the settlement is decided, so the journal line below
            // tells the outcome and not just the attempt. The member is passed for khata alone;
            // cash leaves it empty.
            const bool settled = QCoro::waitFor(
                                     c.games.settle(
                                         {.ticketId = *ticket,
                                          .mode = khata ? LocalPaymentMode::khata : LocalPaymentMode::cash,
                                          .member = khata ? std::optional<MemberModel>(member) : std::nullopt,
                                          .amount = paisa / 100.0},
                                         &c.members))
                                     .settled();
            if (settled)
                journal.write(QStringLiteral("end settle %1 %2 %3 %4 %5")
                                  .arg(*ticket)
                                  .arg(mode)
                                  .arg(paisa)
                                  .arg(memberWord)
                                  .arg(*unpaid->id()));
            else
                journal.write(QStringLiteral("abandoned settle")); // refused: settled at another counter
        } else if (action < 70) {
            const MemberModel member = members.at(pick(members.size()));
            // Between 100 and 5099 paisa: picks of 11 and 37 give 1200 + 37 = 1237, or 12.37
            // rupees.
            const qint64 paisa = 100 * (1 + pick(50)) + pick(100);
            journal.write(QStringLiteral("begin pay %1 %2").arg(word(member.name())).arg(paisa));
            // The line is written from the same paisa value that was sent, so the division by
            // 100.0 does not enter the journal's sum.
            if (QCoro::waitFor(c.members.receivePayment(member, paisa / 100.0)).paid)
                journal.write(QStringLiteral("end pay %1 %2").arg(word(member.name())).arg(paisa));
            else
                journal.write(QStringLiteral("abandoned pay"));
        } else if (action < 75) {
            // The edit dialog: opened on the stored row, the balance field changed
            // while other moves may land; the save books the difference only.
            const MemberModel opened = members.at(pick(members.size()));
            // A signed amount of 100 to 2099 paisa, which is at no time zero: a correction of
            // nothing might leave no row, and resolve counts rows.
            const qint64 delta = (pick(2) ? 1 : -1) * (100 * (1 + pick(20)) + pick(100));
            // Time for an event such as a late answer to be handled between reading the row and
            // saving the edit, so the copy may be out of date when it is saved.
            QTest::qWait(pick(30));
            // The new balance is worked out from the copy, not from the store. Opened at 500.00
            // with a delta of -150 it becomes 498.50; if a payment of 20.00 lands in the meantime,
            // the correction must still count as -150 paisa, and that is the number in the
            // journal.
            const MemberModel edited = opened.copyWith(
                {.currentBalance = (paisaOf(opened.currentBalance()) + delta) / 100.0});
            journal.write(QStringLiteral("begin correct %1 %2").arg(word(opened.name())).arg(delta));
            if (c.members.editMember(edited, opened))
                journal.write(QStringLiteral("end correct %1 %2").arg(word(opened.name())).arg(delta));
            else
                journal.write(QStringLiteral("abandoned correct"));
        } else if (action < 80) {
            const auto opened = productByName(kSoakProduct);
            if (!opened)
                continue;
            // Either 1 to 24 units more or 1 to 3 fewer. The additions outweigh the removals, so
            // the corrections do not run the stock down.
            const int delta = pick(2) ? 1 + pick(24) : -(1 + pick(3));
            QTest::qWait(pick(30));
            journal.write(QStringLiteral("begin restock %1 %2").arg(word(kSoakProduct)).arg(delta));
            // Both the edited and the opened copy are passed, as with a member's edit, so sales
            // made since the copy was read are not to be undone by the new quantity.
            if (c.products.editProduct(opened->copyWith({.quantity = opened->quantity() + delta}), *opened))
                journal.write(QStringLiteral("end restock %1 %2").arg(word(kSoakProduct)).arg(delta));
            else
                journal.write(QStringLiteral("abandoned restock"));
        } else if (action < 83) {
            // Counter, part of the start value and running number together, as in "Walk In B 48213
            // 2", keep names apart across counters and processes. resolve relies on this: finding
            // the name proves that the registration happened.
            const QString newName =
                QStringLiteral("Walk In %1 %2 %3").arg(name).arg(startValue % 100000).arg(++registered);
            journal.write(QStringLiteral("begin register %1").arg(word(newName)));
            // Always seven digits after the prefix, from 1000000 to 9999998.
            if (c.members.addMember(newName, QStringLiteral("0300%1").arg(1000000 + pick(8999999))))
                journal.write(QStringLiteral("end register %1").arg(word(newName)));
            else
                journal.write(QStringLiteral("abandoned register"));
        } else if (action < 87) {
            // An expense, deleted again now and then at once (often before its create
            // is answered, or offline: the deletion must not let it come back).
            const QString expense = QStringLiteral("Soak chalk %1 %2 %3").arg(name).arg(startValue % 100000).arg(++spent);
            journal.write(QStringLiteral("begin expense %1").arg(word(expense)));
            if (!c.expenses.addExpense(QStringLiteral("2025-03-07"), expense, 50 + pick(200))) {
                journal.write(QStringLiteral("abandoned expense"));
                continue;
            }
            journal.write(QStringLiteral("end expense %1").arg(word(expense)));
            if (pick(2) == 0) {
                // Waits 0, 40 or 80 ms with the event loop running, so the deletion falls
                // sometimes before and sometimes after the answer to the create.
                QTest::qWait(pick(3) * 40);
                // Looked up after the wait, so the row passed to removeExpense includes whatever
                // an answer has written to it by then.
                const auto stored = expenseByName(expense);
                journal.write(QStringLiteral("begin unexpense %1").arg(word(expense)));
                if (stored && c.expenses.removeExpense(*stored))
                    journal.write(QStringLiteral("end unexpense %1").arg(word(expense)));
                else
                    journal.write(QStringLiteral("abandoned unexpense"));
            }
        } else if (action < 89) {
            // An older expense of any counter goes.
            const QList<ExpenseModel> all = ExpenseDao::instance().getAll();
            if (all.isEmpty())
                continue;
            // May also be one of the club's own expenses. That does no harm to the check, which
            // looks at the soak's names alone and subtracts a name it does not know without
            // effect.
            const ExpenseModel gone = all.at(pick(all.size()));
            journal.write(QStringLiteral("begin unexpense %1").arg(word(gone.name())));
            if (c.expenses.removeExpense(gone))
                journal.write(QStringLiteral("end unexpense %1").arg(word(gone.name())));
            else
                journal.write(QStringLiteral("abandoned unexpense"));
        } else {
            // Synchronising writes to the store; reloading the games afterwards brings the
            // provider up to date with it. Roughly one turn in nine ends here, so work piles up
            // between synchronisations.
            QCoro::waitFor(syncEverything(c));
            c.games.reloadLocalGames();
        }
        // 0 to 29 ms in the event loop, which lets network answers and timers be handled between
        // steps.
        QTest::qWait(pick(30));
    }
}

// The counter's next start: a step the kill cut short is looked for in the store.
int resolve(Counter &c, Journal &journal)
{
    // Nothing is synchronised on purpose before the question is answered. The test for each kind
    // of step is whether the counter's own store shows its effect, set against what the journal
    // already accounts for.
    loadAll(c);
    const Done done = Done::read(journal.lines());
    if (done.inDoubt.isEmpty())
        return 0;
    // Index 0 is "begin" and 1 the step, so the arguments start at 2 here, one further along than
    // in Done::apply.
    const QStringList w = done.inDoubt.split(QLatin1Char(' '));
    const QString step = w.value(1);
    // Drops the six characters of "begin " and keeps the step with its arguments.
    const QString rest = done.inDoubt.mid(6);
    bool happened = false;
    // For most steps the "end" line has the same arguments as the "begin" line, so this will do as
    // it is. A start adds the game's id, and a settlement replaces the whole line.
    QString resolved = QStringLiteral("resolved ") + rest;
    if (step == QLatin1String("start")) {
        const auto table = tableIdByName(unword(w.value(2)));
        const auto running = table ? GameDao::instance().getActiveByTableId(*table) : std::nullopt;
        // play begins a start when the table has no running game. A running game there that the
        // journal does not know is therefore taken to be the one whose "end" line is missing.
        happened = running && !done.isStarted(*running->id());
        if (happened)
            resolved += QStringLiteral(" %1").arg(*running->id());
    } else if (step == QLatin1String("sell")) {
        const qint64 game = w.value(2).toLongLong();
        const int now = soldHere(game);
        // With 4 units in the journal and a sale of 2 in doubt, 6 in the store means it happened
        // and 4 that it did not. Anything else, such as 5, is reported, since a sale must be
        // stored whole or not at all.
        happened = now == done.units(game) + w.value(4).toInt();
        // The parent searches this output for lines that start with VIOLATION and counts each as a
        // failure of the run.
        if (!happened && now != done.units(game))
            printf("VIOLATION game %lld holds %d units, the journal %d before a sale of %d in doubt\n", game, now,
                   done.units(game), w.value(4).toInt());
    } else if (step == QLatin1String("stop")) {
        const auto game = GameDao::instance().getById(w.value(2).toLongLong());
        // The end time is what marks a game as stopped, so its presence is enough.
        happened = game && game->endTime();
    } else if (step == QLatin1String("settle")) {
        const auto game = GameDao::instance().getById(w.value(2).toLongLong());
        // The status alone would not do, because a game can also be paid through another counter's
        // settlement. A row in this store's settlements under the game's ticket is asked for as
        // well.
        happened = game && game->status() == QLatin1String("paid") && game->ticketId()
                   && scalar(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE ticket_id = ?"),
                             {*game->ticketId()})
                              .toInt()
                          > 0;
        if (happened)
            resolved = QStringLiteral("resolved settle %1 %2 %3 %4 %5")
                           .arg(*game->ticketId())
                           .arg(w.value(3), w.value(4), w.value(5))
                           .arg(*game->id());
    } else if (step == QLatin1String("pay") || step == QLatin1String("correct")) {
        const auto member = memberByName(unword(w.value(2)));
        // Payments and corrections share the member_changes table and are told apart by this word.
        const QString kind = step == QLatin1String("pay") ? QStringLiteral("payment") : QStringLiteral("correction");
        const int journaled = step == QLatin1String("pay") ? done.payments.value(unword(w.value(2)))
                                                           : done.corrections.value(unword(w.value(2)));
        // Compares numbers of rows, not amounts: with 3 payments in the journal and 4 rows in the
        // store, the fourth is the one in doubt. This holds as long as every payment or correction
        // leaves one row that stays there.
        happened = member && changesHere("member_changes", "member_id", *member->id(), kind) > journaled;
    } else if (step == QLatin1String("restock")) {
        const auto product = productByName(unword(w.value(2)));
        happened = product
                   && changesHere("stock_changes", "product_id", *product->id(), QStringLiteral("correction"))
                          > done.restocks.value(unword(w.value(2)));
    } else if (step == QLatin1String("register")) {
        // The name was made up for this one registration, so its presence settles the question.
        happened = memberByName(unword(w.value(2))).has_value();
    } else if (step == QLatin1String("expense")) {
        happened = expenseByName(unword(w.value(2))).has_value();
    } else if (step == QLatin1String("unexpense")) {
        // The reverse of adding: the deletion counts as done once the store no longer lists the
        // name.
        happened = !expenseByName(unword(w.value(2))).has_value();
    }
    // Either line clears the doubt, so a second resolve finds nothing to do and the step cannot be
    // counted twice.
    journal.write(happened ? resolved : QStringLiteral("abandoned ") + rest);
    return 0;
}

// The end of the day on one counter: synchronise, then tell what the store holds.
int final(Counter &c, int rounds)
{
    // Produces one JSON view of the store for the parent, which has no access of its own to the
    // counter's database. Members, tables and products go by name, as their local ids mean nothing
    // outside this store.
    loadAll(c);
    // Several rounds, because sending one change can make the next one possible. The pause lets
    // answers still under way be handled.
    for (int i = 0; i < rounds; ++i) {
        QCoro::waitFor(syncEverything(c));
        QTest::qWait(50);
    }
    loadAll(c);
    QJsonObject view;
    QJsonObject balances;
    // Whole paisa, so that the parent compares integers and not rounded rupees.
    for (const MemberModel &m : MemberDao::instance().getAll())
        balances.insert(m.name(), paisaOf(m.currentBalance()));
    view.insert(QStringLiteral("members"), balances);
    QJsonObject stock;
    for (const ProductModel &p : ProductDao::instance().getAll())
        stock.insert(p.name(), p.quantity());
    view.insert(QStringLiteral("products"), stock);
    QJsonArray expenses;
    for (const ExpenseModel &e : ExpenseDao::instance().getAll())
        expenses.append(e.name());
    view.insert(QStringLiteral("expenses"), expenses);
    QJsonArray games;
    // Games hold local member ids; this turns them into the names the journals and the service
    // use.
    QHash<qint64, QString> memberNames;
    for (const MemberModel &m : MemberDao::instance().getAll())
        memberNames.insert(*m.id(), m.name());
    for (const GameModel &g : GameDao::instance().getAll()) {
        QJsonArray names;
        // An id without a member in this store shows up as "?12" in the view and is not silently
        // left out.
        for (qint64 id : g.memberIdsList())
            names.append(memberNames.value(id, QStringLiteral("?%1").arg(id)));
        int units = 0;
        for (const GameProduct &line : g.productsList())
            units += line.quantity();
        // Carries both ids, the local one for finding the game from a journal line and the
        // service's one, with 0 for a game that has none yet. For an ended game the units come
        // from its stored product list, for a running one from its game lines, as the list is
        // written at the stop.
        games.append(QJsonObject{{QStringLiteral("local"), *g.id()},
                                 {QStringLiteral("server"), g.serverId().value_or(0)},
                                 {QStringLiteral("table"), tableNameOf(g.tableId())},
                                 {QStringLiteral("members"), names},
                                 {QStringLiteral("status"), g.status()},
                                 {QStringLiteral("ticket"), g.ticketId().value_or(0)},
                                 {QStringLiteral("mode"), g.paymentMode().value_or(QString())},
                                 {QStringLiteral("ended"), g.endTime().has_value()},
                                 {QStringLiteral("units"), g.endTime() ? units : soldHere(*g.id())},
                                 {QStringLiteral("paisa"), paisaOf(g.totalPrice().value_or(0))},
                                 {QStringLiteral("synced"), g.isSynced() == 1}});
    }
    view.insert(QStringLiteral("games"), games);
    // Brings the provider's count up to date before it is read a few lines down.
    c.games.refreshPendingChanges();
    // Member changes, stock changes and settlements still marked pending. They are added to the
    // provider's own count, so a zero in the view means that neither source has anything waiting.
    const int movesWaiting = scalar(QStringLiteral(
                                        "SELECT (SELECT COUNT(*) FROM member_changes WHERE state = 'pending') + "
                                        "(SELECT COUNT(*) FROM stock_changes WHERE state = 'pending') + "
                                        "(SELECT COUNT(*) FROM settlements WHERE state = 'pending')"))
                                 .toInt();
    view.insert(QStringLiteral("pending"), c.games.pendingChangeCount() + movesWaiting);
    // Compact JSON has no line breaks, so the view stays on a single line, which the parent
    // recognises by its first word.
    printf("VIEW %s\n", QJsonDocument(view).toJson(QJsonDocument::Compact).constData());
    fflush(stdout);
    return 0;
}

// Runs one child from start to finish; its result is the exit code of the process. The position of
// each argument is set by childArgs in the parent, and the seventh has three uses: start value for
// play, number of rounds for final, and nothing for resolve.
int childMain(const QStringList &args)
{
    // mode folder baseUrl token userId name startValue offline
    const QString folder = args.value(1);
    const bool offline = args.value(7) == QLatin1String("offline");
    // Must come before the Counter below, whose providers work on the stores set up here.
    openStores(folder, args.value(2), args.value(3), args.value(4).toLongLong(), offline);
    Journal journal(QDir(folder).filePath(QStringLiteral("journal.txt")));
    Counter counter;
    if (args.value(0) == QLatin1String(kResolveFlag))
        return resolve(counter, journal);
    if (args.value(0) == QLatin1String(kFinalFlag))
        return final(counter, args.value(6).toInt());
    // Comes back only if play does, which it does not, so a play ends by being killed.
    return play(counter, journal, args.value(5), args.value(6).toULongLong());
}

// ── The parent ───────────────────────────────────────────────────────────────

// The service as the check reads it, over its own HTTP interface.
class ServiceView
{
public:
    ServiceView(QString baseUrl, QString token)
        : m_base(std::move(baseUrl))
        , m_token(std::move(token))
    {}

    // Fetches a list and waits for it. The loop has to run the event loop, as the reply is
    // received there, and it gives up after 30 seconds. A failed request or an answer without a
    // "data" array ends as an empty array, which the checks then report as missing entries.
    QJsonArray list(const QString &path)
    {
        QNetworkRequest request(QUrl(m_base + path));
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        // Asks for JSON, the one form the parsing below understands.
        request.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = m_net.get(request);
        QElapsedTimer waited;
        waited.start();
        while (!reply->isFinished() && waited.elapsed() < 30000)
            QTest::qWait(5);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer.value(QStringLiteral("data")).toArray();
    }

private:
    QString m_base;
    QString m_token;
    QNetworkAccessManager m_net;
};

// What the parent knows of a counter between its processes. The folder is what lasts: the database
// and the journal in it carry the counter from one kill to the next.
struct CounterState
{
    QString name;
    QString folder;
    // While this is false the counter is not drawn for a play.
    bool joined = false;
};

} // namespace

// Directs the day. Each turn draws one or two counters, lets them play and kills them, then has
// each resolve its doubtful step. At the end every counter gives its view, and the journals, the
// views and the service's lists are compared. Failures are gathered and reported together, so one
// run shows them all.
class TestClubSoak : public QObject
{
    Q_OBJECT

    QString m_baseUrl;
    // Taken once after signing in, then handed to every child and used for the parent's own
    // reading of the service.
    QString m_token;
    QString m_userId;

    // The order is fixed by childMain, which reads by position, and by main, which expects the
    // mode first. launch also relies on the folder being second.
    QStringList childArgs(const char *mode, const CounterState &c, quint64 value, bool offline) const
    {
        return {QString::fromLatin1(mode),
                c.folder,
                m_baseUrl,
                m_token,
                m_userId,
                c.name,
                QString::number(value),
                offline ? QStringLiteral("offline") : QStringLiteral("online")};
    }

    // Starts a child; ready for the caller to wait on.
    std::unique_ptr<QProcess> launch(const QStringList &args)
    {
        // The child is this same program with a mode flag. Its error output is added to a log in
        // the counter's folder, so the messages of earlier processes are kept; standard output
        // stays on the pipe for READY, VIOLATION and VIEW.
        auto child = std::make_unique<QProcess>();
        child->setStandardErrorFile(QDir(args.value(1)).filePath(QStringLiteral("child.log")), QIODevice::Append);
        child->start(QCoreApplication::applicationFilePath(), args);
        // Without the child the run means nothing, so the whole test stops here and does not go on
        // to a misleading result.
        if (!child->waitForStarted(20000))
            qFatal("child did not start");
        return child;
    }

    // Runs a child to its end (resolve, final) and returns its standard output.
    QStringList runToEnd(const QStringList &args)
    {
        // Waits through the event loop for up to three minutes, then kills the child. Whatever was
        // printed by then is still returned, so a child that hangs in final shows itself by the
        // missing VIEW line.
        auto child = launch(args);
        QElapsedTimer t;
        t.start();
        while (child->state() != QProcess::NotRunning && t.elapsed() < 180000)
            QTest::qWait(10);
        if (child->state() != QProcess::NotRunning) {
            ::kill(pid_t(child->processId()), SIGKILL);
            child->waitForFinished(10000);
        }
        return QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Plays the counters given at once; each is killed that long after it is ready.
    // The event loop runs meanwhile (the service may come back during the play).
    bool playAndKill(const QList<std::pair<QStringList, int>> &plays)
    {
        // All the children are launched before any is waited for, so that their plays overlap. The
        // result is false if one of them ended by itself, which play does not do unless it crashes
        // or fails to start properly.
        std::vector<std::unique_ptr<QProcess>> children;
        for (const auto &p : plays)
            children.push_back(launch(p.first));
        QElapsedTimer t;
        t.start();
        bool allKilled = true;
        // -1 means not ready yet; after that, the moment on the common clock when the child was
        // seen to be ready.
        std::vector<qint64> readyAt(children.size(), -1);
        std::vector<bool> done(children.size(), false);
        for (;;) {
            bool any = false;
            for (size_t i = 0; i < children.size(); ++i) {
                if (done[i])
                    continue;
                QProcess &child = *children[i];
                // Seen here, the child ended without being killed from below, as killed children
                // are already marked done.
                if (child.state() == QProcess::NotRunning) {
                    done[i] = true;
                    allKilled = false;
                    continue;
                }
                any = true;
                // peek leaves the output in the buffer, so looking again on the next turn costs
                // nothing. After 60 seconds a child that has not reported counts as ready, so a
                // stuck one is killed too and the loop ends.
                if (readyAt[i] < 0 && (child.peek(4096).contains("READY") || t.elapsed() > 60000))
                    readyAt[i] = t.elapsed();
                // Measured from readiness, not from launch, so a slow start does not eat up the
                // play: ready at 900 ms with 1200 ms to live means a kill at about 2100 ms.
                if (readyAt[i] >= 0 && t.elapsed() - readyAt[i] >= plays.at(int(i)).second) {
                    ::kill(pid_t(child.processId()), SIGKILL);
                    // Waiting here makes sure the process is gone before the next one opens the
                    // same database and journal.
                    child.waitForFinished(10000);
                    done[i] = true;
                }
            }
            // Reached when a full pass found every child already done.
            if (!any)
                break;
            QTest::qWait(10);
        }
        return allKilled;
    }

private slots:
    void clubOfCountersAddsUp()
    {
        const int kills = qEnvironmentVariableIsSet("TAVREL_SOAK_KILLS")
                              ? qEnvironmentVariableIntValue("TAVREL_SOAK_KILLS")
                              : 10;
        const int seconds = qEnvironmentVariableIsSet("TAVREL_SOAK_SECONDS")
                                ? qEnvironmentVariableIntValue("TAVREL_SOAK_SECONDS")
                                : 240;
        // An unset variable reads as 0, so 0 cannot be replayed; it asks for a new value, put
        // together from two 32-bit draws.
        quint64 startValue = qEnvironmentVariable("TAVREL_SOAK_START").toULongLong();
        if (startValue == 0)
            startValue = std::random_device{}() | (quint64(std::random_device{}()) << 32);
        qInfo().noquote() << QStringLiteral(
                                 "[CLUB SOAK] random start value: %1 (TAVREL_SOAK_START=%1 replays this run)")
                                 .arg(startValue);
        // Draws the counters, the outages, the lengths of the plays and the children's own start
        // values, so one number governs the choices of the whole run.
        std::mt19937_64 random(startValue);

        TestEnv env;
        LiveService service;
        // Deletion marks kept for seconds, not months: counters' cursors expire during the day
        // and they pull in full, deletions and all.
        service.setExtraArguments({QStringLiteral("--deletion-mark-seconds"), QStringLiteral("20")});
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.useAsService();
        QVERIFY(service.signIn(service.demoEmail(), service.demoPassword()));
        // Read after signing in, as the token and the user id do not exist before.
        m_baseUrl = service.baseUrl();
        m_token = SessionManager::instance().token();
        m_userId = QString::number(SessionManager::instance().userId().value_or(0));

        // The day's openings, as the service has them before any counter starts; and
        // one product with room for a long day of sales.
        ServiceView there(m_baseUrl, m_token);
        {
            // Added through the ordinary provider and then synchronised, so the product reaches
            // the service the way a counter's product would. This is done before the openings are
            // read, so its 10000 units are part of the opening stock.
            ProductProvider products;
            QVERIFY(products.addProduct(QStringLiteral("Drinks"), kSoakProduct, kSoakStock, kUnitCost));
            QCoro::waitFor(SyncService::instance().syncAll());
        }
        QHash<QString, qint64> openingBalance;
        for (const QJsonValue &m : there.list(QStringLiteral("/api/allmembers")))
            openingBalance.insert(m[QStringLiteral("name")].toString(),
                                  paisaOf(m[QStringLiteral("current_balance")].toDouble()));
        QHash<QString, int> openingStock;
        for (const QJsonValue &p : there.list(QStringLiteral("/api/products")))
            openingStock.insert(p[QStringLiteral("name")].toString(), p[QStringLiteral("quantity")].toInt());
        // Without this product nothing could be sold, and the day would pass its checks without
        // having tested the sales.
        QVERIFY2(openingStock.contains(kSoakProduct), "the soak's product did not reach the service");

        QTemporaryDir root;
        // TAVREL_SOAK_KEEP keeps the counters' folders (databases, journals, logs) to look into.
        if (qEnvironmentVariableIsSet("TAVREL_SOAK_KEEP")) {
            // QTemporaryDir removes its folder when it is destroyed unless told otherwise.
            root.setAutoRemove(false);
            qInfo().noquote() << QStringLiteral("[CLUB SOAK] counters' folders kept in %1").arg(root.path());
        }
        QList<CounterState> counters;
        for (const char *name : {"A", "B", "C"}) {
            QDir(root.path()).mkpath(QString::fromLatin1(name));
            // The last value is "joined": true for A and B, false for C.
            counters.append({QString::fromLatin1(name), QDir(root.path()).filePath(QString::fromLatin1(name)),
                             qstrcmp(name, "C") != 0});
        }

        int killed = 0, restarts = 0, concurrent = 0, offlineRuns = 0;
        // With TAVREL_SOAK_RESTORE set, a quarter into the day the service is backed up;
        // later it loses its disk and comes back from that backup. The counters must bring
        // back what it lost.
        const bool withRestore = qEnvironmentVariableIsSet("TAVREL_SOAK_RESTORE");
        // Starting as true without a restore switches the backup branch off; the restore branch
        // asks for withRestore as well.
        bool backedUp = !withRestore, restored = false;
        QElapsedTimer clock;
        clock.start();
        QStringList failures;
        // Both limits are looked at between turns, not during one, so a turn with two counters can
        // go one over: 9 killed plus 2 makes 11 of 10.
        while (killed < kills && clock.elapsed() < seconds * 1000LL) {
            // C joins half-way, with an empty database.
            if (!counters[2].joined && killed >= kills / 2)
                counters[2].joined = true;
            // Integer arithmetic: with 10 kills the backup is made once 2 have been counted and
            // the restore, at 10 * 5 / 8, once 6 have. The else keeps the two out of the same
            // turn, so at least one play lies between them.
            if (!backedUp && killed >= kills / 4) {
                QVERIFY2(service.backUp(), qPrintable(service.error()));
                backedUp = true;
            } else if (withRestore && backedUp && !restored && killed >= kills * 5 / 8) {
                QVERIFY2(service.restoreBackup(), qPrintable(service.error()));
                restored = true;
            }
            QList<int> present;
            for (int i = 0; i < counters.size(); ++i)
                if (counters[i].joined)
                    present.append(i);
            QList<int> chosen{present.at(int(random() % quint64(present.size())))};
            // One turn in three tries for a second counter. If the same one is drawn it is
            // dropped, because two processes must not share a folder, its database and its
            // journal.
            if (random() % 3 == 0) {
                const int other = present.at(int(random() % quint64(present.size())));
                if (other != chosen.first()) {
                    chosen.append(other);
                    ++concurrent;
                }
            }
            // One turn in six the service is stopped before the play and comes back up to a second
            // and a half later. The timer fires while playAndKill runs the event loop, so the
            // counters see it both gone and returning.
            const bool outage = random() % 6 == 0;
            if (outage) {
                service.stop();
                ++restarts;
                QTimer::singleShot(int(random() % 1500), [&] { service.restart(); });
            }
            QList<std::pair<QStringList, int>> plays;
            for (int i : chosen) {
                // One play in five is offline, drawn for each counter separately, so in a turn of
                // two one can be offline while the other is not.
                const bool offline = random() % 5 == 0;
                offlineRuns += offline;
                // From 300 to 2799 ms after the child is ready.
                plays.append({childArgs(kPlayFlag, counters[i], random(), offline), 300 + int(random() % 2500)});
            }
            const bool allKilled = playAndKill(plays);
            // A short play may be over before the timer fires. The service is brought back here so
            // the next turn starts with it running.
            if (!service.isRunning())
                QVERIFY2(service.restart(), qPrintable(service.error()));
            if (!allKilled)
                failures << QStringLiteral("a play ended before it was killed (see %1/*/child.log)").arg(root.path());
            killed += int(chosen.size());
            // Has to happen before the counter plays again: Done::read keeps just the latest
            // "begin", so a new step would cover the one in doubt and its effect would be missing
            // from the sums.
            for (int i : chosen)
                for (const QString &line : runToEnd(childArgs(kResolveFlag, counters[i], 0, false)))
                    if (line.startsWith(QLatin1String("VIOLATION")))
                        failures << QStringLiteral("counter %1: %2").arg(counters[i].name, line);
        }
        counters[2].joined = true;

        // The day ends: every counter synchronises in turn, twice round, so each sees
        // what the others sent.
        QHash<QString, QJsonObject> views;
        for (int pass = 0; pass < 2; ++pass)
            for (const CounterState &c : counters)
                for (const QString &line : runToEnd(childArgs(kFinalFlag, c, 3, false)))
                    if (line.startsWith(QLatin1String("VIEW ")))
                        views.insert(c.name, QJsonDocument::fromJson(line.mid(5).toUtf8()).object());
        // A missing view is reported by itself, since the comparisons further down go through the
        // views that exist and would pass over this counter.
        for (const CounterState &c : counters)
            if (!views.contains(c.name))
                failures << QStringLiteral("counter %1 did not finish its day").arg(c.name);

        // ── What the journals say ──
        QHash<QString, Done> journals;
        // Read after every resolve has run, so a doubtful step already has its "resolved" or
        // "abandoned" line.
        for (const CounterState &c : counters)
            journals.insert(c.name,
                            Done::read(Journal(QDir(c.folder).filePath(QStringLiteral("journal.txt"))).lines()));

        // The service's side.
        QHash<qint64, QString> tableNames, memberNames;
        for (const QJsonValue &t : there.list(QStringLiteral("/api/tables")))
            tableNames.insert(t[QStringLiteral("id")].toVariant().toLongLong(),
                              t[QStringLiteral("table_name")].toString());
        QHash<QString, qint64> serviceBalance;
        for (const QJsonValue &m : there.list(QStringLiteral("/api/allmembers"))) {
            memberNames.insert(m[QStringLiteral("id")].toVariant().toLongLong(), m[QStringLiteral("name")].toString());
            serviceBalance.insert(m[QStringLiteral("name")].toString(),
                                  paisaOf(m[QStringLiteral("current_balance")].toDouble()));
        }
        QHash<QString, int> serviceStock;
        for (const QJsonValue &p : there.list(QStringLiteral("/api/products")))
            serviceStock.insert(p[QStringLiteral("name")].toString(), p[QStringLiteral("quantity")].toInt());
        QHash<qint64, QJsonObject> serviceGames;
        for (const QJsonValue &g : there.list(QStringLiteral("/api/all")))
            serviceGames.insert(g[QStringLiteral("id")].toVariant().toLongLong(), g.toObject());

        // Each counter's local game id -> the service's.
        QHash<QString, QHash<qint64, QJsonObject>> localGames;
        for (auto it = views.cbegin(); it != views.cend(); ++it)
            for (const QJsonValue &g : it.value()[QStringLiteral("games")].toArray())
                localGames[it.key()].insert(g[QStringLiteral("local")].toVariant().toLongLong(), g.toObject());
        // Gives 0 for a game the counter does not hold or has not sent, which the check below
        // treats as "not on the service".
        const auto serverIdOf = [&](const QString &counter, qint64 local) {
            return localGames.value(counter).value(local)[QStringLiteral("server")].toVariant().toLongLong();
        };

        // Games started: each on the service once, as it was started, billed for its sales.
        QHash<qint64, QString> startedBy;
        int gamesChecked = 0;
        for (auto it = journals.cbegin(); it != journals.cend(); ++it) {
            for (const Done::Started &s : it.value().started) {
                const qint64 server = serverIdOf(it.key(), s.game);
                ++gamesChecked;
                if (server <= 0 || !serviceGames.contains(server)) {
                    failures << QStringLiteral("game %1 of counter %2 is not on the service").arg(s.game).arg(it.key());
                    continue;
                }
                // Two starts in the journals leading to one service game would mean that two games
                // were merged into one.
                if (startedBy.contains(server))
                    failures << QStringLiteral("service game %1 was started twice (%2 and %3 %4)")
                                    .arg(server)
                                    .arg(startedBy.value(server), it.key())
                                    .arg(s.game);
                startedBy.insert(server, QStringLiteral("%1 %2").arg(it.key()).arg(s.game));
                const QJsonObject g = serviceGames.value(server);
                const QString table = tableNames.value(g[QStringLiteral("table_id")].toVariant().toLongLong());
                if (table != s.table)
                    failures << QStringLiteral("game %1 started on %2 names table '%3' on the service")
                                    .arg(server)
                                    .arg(s.table, table);
                QStringList names;
                for (const QJsonValue &m : g[QStringLiteral("member_ids")].toArray())
                    names << memberNames.value(m.toVariant().toLongLong(), QStringLiteral("?"));
                // A game of the soak has one member or none, so the expected list has at most one
                // name. An id the service does not know turns into "?" and fails the comparison.
                const QStringList expected = s.member.isEmpty() ? QStringList{} : QStringList{s.member};
                if (names != expected)
                    failures << QStringLiteral("game %1 was started with [%2], the service names [%3]")
                                    .arg(server)
                                    .arg(expected.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
                // Only ended games are checked for units, because a running game has not been
                // billed yet.
                if (!g[QStringLiteral("end_time")].isNull()) {
                    int units = 0;
                    for (const QJsonValue &line : g[QStringLiteral("products")].toArray())
                        units += line[QStringLiteral("quantity")].toInt();
                    if (units != it.value().units(s.game))
                        failures << QStringLiteral("game %1 bills %2 units, %3 were sold into it")
                                        .arg(server)
                                        .arg(units)
                                        .arg(it.value().units(s.game));
                }
            }
        }
        // The other direction: every start has been found on the service, and this finds what is
        // there beyond them. A create sent twice and stored twice would leave, say, 21 games for
        // 20 starts. It takes for granted that the service had no games when the day began.
        if (startedBy.size() != serviceGames.size())
            failures << QStringLiteral("%1 games on the service, the counters started %2")
                            .arg(serviceGames.size())
                            .arg(startedBy.size());

        // Settlements: those whose games the service holds paid under their ticket stand.
        QHash<qint64, qint64> settledBy; // service game -> ticket of the standing settlement
        QHash<QString, qint64> khataCharged;
        qint64 rupeesChecked = 0;
        for (auto it = journals.cbegin(); it != journals.cend(); ++it) {
            for (const Done::Settled &s : it.value().settled) {
                // A settlement counts if all its games are paid on the service under its own
                // ticket. If A settled a game with ticket 31 and B, offline, settled the same game
                // with ticket 58, and the service holds 31, then B's "end settle" line is passed
                // over and its khata amount is not charged to anyone.
                bool stands = !s.games.isEmpty();
                for (qint64 local : s.games) {
                    const QJsonObject g = serviceGames.value(serverIdOf(it.key(), local));
                    stands = stands && g[QStringLiteral("status")].toString() == QLatin1String("paid")
                             && g[QStringLiteral("ticket_id")].toVariant().toLongLong() == s.ticket;
                }
                if (!stands)
                    continue;
                qint64 total = 0;
                for (qint64 local : s.games) {
                    const qint64 server = serverIdOf(it.key(), local);
                    if (settledBy.contains(server) && settledBy.value(server) != s.ticket)
                        failures << QStringLiteral("game %1 is in two settlements").arg(server);
                    settledBy.insert(server, s.ticket);
                    total += paisaOf(serviceGames.value(server)[QStringLiteral("total_price")].toDouble());
                }
                // The money taken at the counter must equal the price the service holds, to the
                // paisa.
                if (total != s.paisa)
                    failures << QStringLiteral("ticket %1 took %2 paisa for games of %3")
                                    .arg(s.ticket)
                                    .arg(s.paisa)
                                    .arg(total);
                // A cash settlement leaves the member's balance alone; khata adds to what the
                // member owes.
                if (s.mode == QLatin1String("khata"))
                    khataCharged[s.member] += s.paisa;
                rupeesChecked += s.paisa / 100;
            }
        }
        // The reverse check: a game marked paid must be backed by a standing settlement in some
        // journal.
        for (auto it = serviceGames.cbegin(); it != serviceGames.cend(); ++it)
            if (it.value()[QStringLiteral("status")].toString() == QLatin1String("paid")
                && !settledBy.contains(it.key()))
                failures << QStringLiteral("service game %1 is paid without a settlement that stands").arg(it.key());

        // Balances and stock, on the service and on every counter.
        QSet<QString> memberSet(openingBalance.keyBegin(), openingBalance.keyEnd());
        // Members registered during the day have no entry in the openings, and the lookup below
        // gives them an opening balance of 0.
        for (const Done &d : std::as_const(journals))
            memberSet.unite(d.registered);
        for (const QString &member : std::as_const(memberSet)) {
            // For example, an opening of 50000 paisa, khata of 12000, payments of 3000 and a
            // correction of -500 must come to 58500, whichever counters the moves were made on.
            qint64 expected = openingBalance.value(member) + khataCharged.value(member);
            for (const Done &d : std::as_const(journals))
                expected += d.corrected.value(member) - d.paid.value(member);
            rupeesChecked += std::abs(expected) / 100;
            // The default of -1 stands for a member the service does not list, so the failure
            // shows -1 and not a believable balance of 0.
            if (serviceBalance.value(member, -1) != expected)
                failures << QStringLiteral("%1 owes %2 paisa on the service, the day says %3")
                                .arg(member)
                                .arg(serviceBalance.value(member, -1))
                                .arg(expected);
            for (auto v = views.cbegin(); v != views.cend(); ++v) {
                const qint64 here = v.value()[QStringLiteral("members")][member].toVariant().toLongLong();
                if (here != expected)
                    failures << QStringLiteral("%1 owes %2 paisa on counter %3, the day says %4")
                                    .arg(member)
                                    .arg(here)
                                    .arg(v.key())
                                    .arg(expected);
            }
        }
        {
            // Sales count from the moment they are made, whether or not the game was stopped or
            // paid. 10000 units with 37 sold and corrections of +20 in all must leave 9983.
            int expected = openingStock.value(kSoakProduct);
            for (const Done &d : std::as_const(journals)) {
                for (int units : d.soldInto)
                    expected -= units;
                expected += d.restocked.value(kSoakProduct);
            }
            if (serviceStock.value(kSoakProduct) != expected)
                failures << QStringLiteral("stock %1 on the service, the day says %2")
                                .arg(serviceStock.value(kSoakProduct))
                                .arg(expected);
            for (auto v = views.cbegin(); v != views.cend(); ++v)
                if (v.value()[QStringLiteral("products")][kSoakProduct].toInt() != expected)
                    failures << QStringLiteral("stock %1 on counter %2, the day says %3")
                                    .arg(v.value()[QStringLiteral("products")][kSoakProduct].toInt())
                                    .arg(v.key())
                                    .arg(expected);
        }

        // Every counter sees every game as the service does, and has nothing left to send.
        for (auto v = views.cbegin(); v != views.cend(); ++v) {
            // The service's ids already met on this counter. A repeated one means that the counter
            // holds two rows for the same game.
            QSet<qint64> seen;
            for (const QJsonValue &value : v.value()[QStringLiteral("games")].toArray()) {
                const QJsonObject g = value.toObject();
                const qint64 server = g[QStringLiteral("server")].toVariant().toLongLong();
                // A game that was not sent has the server id 0, so it is caught here as well as
                // one the service has lost.
                if (!serviceGames.contains(server)) {
                    failures << QStringLiteral("counter %1 holds game %2 the service has not")
                                    .arg(v.key())
                                    .arg(g[QStringLiteral("local")].toInt());
                    continue;
                }
                if (seen.contains(server))
                    failures << QStringLiteral("counter %1 holds service game %2 twice").arg(v.key()).arg(server);
                seen.insert(server);
                const QJsonObject s = serviceGames.value(server);
                // Status and ticket are compared together, because a counter whose settlement was
                // refused could show the game as paid and yet hold the wrong ticket.
                if (g[QStringLiteral("status")] != s[QStringLiteral("status")]
                    || g[QStringLiteral("ticket")].toVariant().toLongLong()
                           != s[QStringLiteral("ticket_id")].toVariant().toLongLong())
                    failures << QStringLiteral("counter %1 sees game %2 %3 (ticket %4), the service %5 (ticket %6)")
                                    .arg(v.key())
                                    .arg(server)
                                    .arg(g[QStringLiteral("status")].toString())
                                    .arg(g[QStringLiteral("ticket")].toVariant().toLongLong())
                                    .arg(s[QStringLiteral("status")].toString())
                                    .arg(s[QStringLiteral("ticket_id")].toVariant().toLongLong());
                if (g[QStringLiteral("table")].toString()
                    != tableNames.value(s[QStringLiteral("table_id")].toVariant().toLongLong()))
                    failures << QStringLiteral("counter %1 shows game %2 on '%3'")
                                    .arg(v.key())
                                    .arg(server)
                                    .arg(g[QStringLiteral("table")].toString());
            }
            // Unknown games were skipped and repeated ones count once in the set, so equal sizes
            // mean that every game of the service is here.
            if (seen.size() != serviceGames.size())
                failures << QStringLiteral("counter %1 holds %2 of the service's %3 games")
                                .arg(v.key())
                                .arg(seen.size())
                                .arg(serviceGames.size());
            if (v.value()[QStringLiteral("pending")].toInt() != 0)
                failures << QStringLiteral("counter %1 still has %2 changes to send")
                                .arg(v.key())
                                .arg(v.value()[QStringLiteral("pending")].toInt());
        }

        // Expenses: every one added and not deleted is on the service once and on every
        // counter; none deleted anywhere came back.
        QSet<QString> expectedExpenses;
        // All the additions are gathered before any deletion is taken away. An expense may be
        // added in one counter's journal and deleted in another's, and with a single loop the
        // result would depend on the order of the hash.
        for (const Done &d : std::as_const(journals))
            expectedExpenses.unite(d.expensesAdded);
        for (const Done &d : std::as_const(journals))
            expectedExpenses.subtract(d.expensesDeleted);
        // The service lists expenses as objects and a view lists plain names, hence the flag.
        // Sorting makes the order irrelevant, while a list, unlike a set, keeps repeats, so an
        // expense stored twice fails the comparison.
        const auto expenseNames = [](const QJsonArray &list, bool objects) {
            QStringList names;
            for (const QJsonValue &e : list)
                names << (objects ? e[QStringLiteral("name")].toString() : e.toString());
            names.sort();
            return names;
        };
        QStringList wanted(expectedExpenses.cbegin(), expectedExpenses.cend());
        wanted.sort();
        // Only the soak's own: the demo club may come with expenses of its own.
        const auto soakOnly = [](QStringList names) {
            // The blank at the end belongs to the prefix as play writes it.
            names.removeIf([](const QString &n) { return !n.startsWith(QLatin1String("Soak chalk ")); });
            return names;
        };
        const QStringList onService = soakOnly(expenseNames(there.list(QStringLiteral("/api/allexpenses")), true));
        if (onService != wanted)
            failures << QStringLiteral("the service's expenses [%1] are not the journals' [%2]")
                            .arg(onService.join(QLatin1Char(',')), wanted.join(QLatin1Char(',')));
        for (auto v = views.cbegin(); v != views.cend(); ++v) {
            const QStringList here = soakOnly(expenseNames(v.value()[QStringLiteral("expenses")].toArray(), false));
            if (here != wanted)
                failures << QStringLiteral("counter %1's expenses [%2] are not the journals' [%3]")
                                .arg(v.key(), here.join(QLatin1Char(',')), wanted.join(QLatin1Char(',')));
        }

        qInfo().noquote() << QStringLiteral("[CLUB SOAK] kills=%1 counters=%2 concurrent plays=%3 offline plays=%4 "
                                            "service restarts=%5 games=%6 rupees checked=%7 violations=%8 seconds=%9 "
                                            "start value=%10 restored from a backup=%11 expenses kept=%12")
                                 .arg(killed)
                                 .arg(counters.size())
                                 .arg(concurrent)
                                 .arg(offlineRuns)
                                 .arg(restarts)
                                 .arg(gamesChecked)
                                 .arg(rupeesChecked)
                                 .arg(failures.size())
                                 .arg(clock.elapsed() / 1000)
                                 .arg(startValue)
                                 .arg(restored ? QStringLiteral("yes") : QStringLiteral("no"))
                                 .arg(wanted.size());
        // Each failure gets its own line in the log before the verdict below ends the test with
        // all of them joined.
        for (const QString &f : std::as_const(failures))
            qWarning().noquote() << f;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // A day without a single kill has tested nothing, so it must not pass;
        // TAVREL_SOAK_KILLS=0, for instance, skips the loop and fails here.
        QVERIFY(killed > 0);
    }
};

// One program with two roles. A mode flag as the first argument makes it a counter process;
// otherwise it is the test itself. The flag is looked at before QTest, which would not know the
// argument.
int main(int argc, char **argv)
{
    if (argc >= 2
        && (qstrcmp(argv[1], kPlayFlag) == 0 || qstrcmp(argv[1], kResolveFlag) == 0
            || qstrcmp(argv[1], kFinalFlag) == 0)) {
        // Asks the kernel to kill this process when its parent dies. Without it, a parent that
        // crashed or was stopped would leave its counters playing for ever.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Closes the gap before the request above: if the parent was already gone, no signal would
        // come. A process whose parent is now process 1 has been orphaned, so it leaves at once.
        if (getppid() == 1)
            return 4;
        QCoreApplication app(argc, argv);
        QStringList args = app.arguments();
        // Drops the program's name, so the mode is at index 0 as childMain expects.
        args.removeFirst();
        return childMain(args);
    }
    QCoreApplication app(argc, argv);
    TestClubSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_club_soak.moc"
