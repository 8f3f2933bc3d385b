// A club day under fire. A child process plays the counter against the reference
// service on 127.0.0.1: games started, extended and stopped, canteen sold into
// running games, tickets settled in cash and on khata, payments received,
// synchronisations. The parent ends it with SIGKILL at random moments, and stops and
// starts the service at random. After every kill a checking run opens the stores as
// the program does at start, synchronises, and checks what must hold whatever the
// moment of the kill:
//   - no game lost, none duplicated, here or on the service;
//   - no ghost running game (a running game is a table whose session came back);
//   - the stock is what the day sold, the games bill what was sold into them;
//   - the member's khata is what the day charged less what it received.
//
// The child writes a journal: "begin …" before a step, "end …" once the step's
// writes are done. A step the kill cut short is in doubt; the check looks at the
// store to see whether it happened, and writes down what it found.
//
// Random choices come from a random start value printed at the start; give it back
// in TAVREL_SOAK_START to replay a run. TAVREL_SOAK_KILLS sets the number of kills
// (20 by default), TAVREL_SOAK_SECONDS bounds the run (100 by default).
//
// Canteen lines of a running game are kept in the journal until the game stops, as
// the table card keeps them; the stock and bill checks therefore hold the sale and
// its billing to account, not the card's memory.

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/MemorySecretStore.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "database/dao/DaoSql.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/ProductDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "fixtures/LiveService.h"
#include "fixtures/SoakJournal.h"
#include "fixtures/TestEnv.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/ProductProvider.h"
#include "services/GameService.h"
#include "services/MemberService.h"
#include "services/ProductService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <random>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char *kPlayFlag = "--soak-play";
const char *kCheckFlag = "--soak-check";
constexpr qint64 kTables[] = {1, 2, 3};
constexpr int kInitialStock = 5000;
constexpr double kUnitCost = 50;
constexpr double kPayment = 100;

// ── The journal ─────────────────────────────────────────────────────────────

using Journal = SoakJournal;

// What the journal says the day did so far.
struct Ledger
{
    qint64 memberId = 0;
    qint64 productId = 0;
    int sold = 0; // units sold into games
    QHash<qint64, int> held; // units sold into a table's running game, not yet billed
    double khata = 0; // charged on khata
    int payments = 0; // payments booked
    QSet<qint64> games; // games started
    QSet<qint64> stopped; // games stopped
    QString inDoubt; // the begin line of a step without its end
    bool paymentPending = false; // a payment attempt not yet answered

    static Ledger read(const QStringList &lines)
    {
        Ledger l;
        for (const QString &line : lines) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.value(0) == QLatin1String("setup")) {
                l.memberId = w.value(1).toLongLong();
                l.productId = w.value(2).toLongLong();
            } else if (w.value(0) == QLatin1String("begin")) {
                l.inDoubt = line;
                if (w.value(1) == QLatin1String("pay"))
                    l.paymentPending = true;
            } else if (w.value(0) == QLatin1String("end") || w.value(0) == QLatin1String("resolved")) {
                l.inDoubt.clear();
                l.apply(w);
            } else if (w.value(0) == QLatin1String("abandoned")) {
                l.inDoubt.clear();
            } else if (w.value(0) == QLatin1String("unbooked")) {
                l.inDoubt.clear();
                l.paymentPending = false;
            }
        }
        return l;
    }

    // w: "end <step> <args…>" or "resolved <step> <args…>", the step's effect.
    void apply(const QStringList &w)
    {
        const QString step = w.value(1);
        if (step == QLatin1String("start")) {
            games.insert(w.value(3).toLongLong());
        } else if (step == QLatin1String("sell")) {
            sold += w.value(3).toInt();
            held[w.value(2).toLongLong()] += w.value(3).toInt();
        } else if (step == QLatin1String("stop")) {
            held.remove(w.value(2).toLongLong());
            stopped.insert(w.value(3).toLongLong());
        } else if (step == QLatin1String("settle")) {
            if (w.value(3) == QLatin1String("khata"))
                khata += w.value(4).toDouble();
        } else if (step == QLatin1String("pay")) {
            payments += 1;
            paymentPending = false;
        }
    }
};

// ── The child: one process of the program ───────────────────────────────────

struct Club
{
    GameProvider games;
    MemberProvider members;
    ProductProvider products;
};

void openStores(const QString &folder, const QString &baseUrl, const QString &token, qint64 userId)
{
    Preferences::useFileForTesting(QDir(folder).filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(QDir(folder).filePath(QStringLiteral("tavrel.db")));
    SessionManager::instance().setSecretStore(std::make_unique<MemorySecretStore>());
    QCoro::waitFor(SessionManager::instance().init());
    QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("demo@tavrel.test"), QStringLiteral("owner"),
                                                          token, userId, QStringLiteral("demo")));
    AppConfig config = AppConfig::current();
    config.serviceBaseUrl = baseUrl;
    AppConfig::setCurrent(config);
    ConnectivityService::instance().setOverrideForTesting(true);
    ApiClient::instance().setTimeout(std::chrono::milliseconds(1500));
    DatabaseHelper::instance().database();
}

QString now()
{
    return GameProvider::formatTime(QDateTime::currentDateTime());
}

// The table card's start-up: the saved session back, or a one-game session for a
// game that runs without one.
void restoreTables(Club &club)
{
    for (qint64 t : kTables) {
        club.games.loadSession(t);
        const auto running = GameDao::instance().getActiveByTableId(t);
        if (running && club.games.getGameCount(t) == 0)
            club.games.startSession(t, running->gameType(), running->pricePerMinute(), running->playerMode());
    }
}

QString linesJson(const Ledger &ledger, qint64 table)
{
    const int units = ledger.held.value(table);
    if (units == 0)
        return QStringLiteral("[]");
    return GameModel::encodeProducts({GameProduct({.productId = ledger.productId,
                                                   .name = QStringLiteral("Cola"),
                                                   .quantity = units,
                                                   .unitCost = kUnitCost,
                                                   .totalCost = kUnitCost * units})});
}

QCoro::Task<> syncEverything(Club &club)
{
    co_await club.games.syncPending();
    co_await SyncService::instance().syncAll();
}

int play(Club &club, Journal &journal, quint64 startValue)
{
    std::mt19937_64 random(startValue);
    const auto pick = [&](int n) { return int(random() % quint64(n)); };
    QCoro::waitFor(club.games.loadGames());
    QCoro::waitFor(club.members.loadMembers());
    QCoro::waitFor(club.products.loadProducts());
    restoreTables(club);
    printf("READY\n");
    fflush(stdout);

    for (;;) {
        Ledger ledger = Ledger::read(journal.lines());
        const qint64 table = kTables[pick(3)];
        const auto running = GameDao::instance().getActiveByTableId(table);
        const int action = pick(100);
        if (action < 18 && !running) {
            journal.write(QStringLiteral("begin start %1").arg(table));
            const double rate = 100.0 * (1 + pick(3));
            club.games.startSession(table, QStringLiteral("Frame"), rate, QStringLiteral("Single"));
            const auto stored = club.games.createGame(
                GameModel({.tableId = table,
                           .snookerClubId = SessionManager::instance().userId().value_or(0),
                           .gameType = QStringLiteral("Frame"),
                           .playerMode = QStringLiteral("Single"),
                           .startTime = now(),
                           .pricePerMinute = rate,
                           .isSynced = 0,
                           .status = QStringLiteral("unpaid")}));
            if (!stored)
                qFatal("game not stored");
            journal.write(QStringLiteral("end start %1 %2").arg(table).arg(*stored->id()));
        } else if (action < 26 && running) {
            journal.write(QStringLiteral("begin add %1").arg(table));
            club.games.addGame(table, QStringLiteral("Century"), 150, QStringLiteral("Double"));
            journal.write(QStringLiteral("end add %1").arg(table));
        } else if (action < 44 && running) {
            const int units = 1 + pick(3);
            journal.write(QStringLiteral("begin sell %1 %2").arg(table).arg(units));
            const ProductModel current = *club.products.getById(ledger.productId);
            if (!club.products.editProduct(current.copyWith({.quantity = current.quantity() - units})))
                qFatal("sale not stored");
            journal.write(QStringLiteral("end sell %1 %2").arg(table).arg(units));
        } else if (action < 60 && running) {
            const qint64 game = *running->id();
            journal.write(QStringLiteral("begin stop %1 %2").arg(table).arg(game));
            QList<GameProduct> lines;
            for (const GameProduct &p : GameModel({.productsRaw = linesJson(ledger, table)}).productsList())
                lines.append(p);
            club.games.endGame(now(), game, QStringLiteral("[]"), linesJson(ledger, table),
                               club.games.chargeAtStop(table, lines));
            club.games.finalizeSession(table);
            QCoro::waitFor(club.games.loadGames());
            club.games.clearSession(table);
            club.games.loadUnpaidGames();
            journal.write(QStringLiteral("end stop %1 %2").arg(table).arg(game));
        } else if (action < 74) {
            std::optional<GameModel> unpaid;
            for (const GameModel &g : GameDao::instance().getUnpaidGames())
                if (g.endTime())
                    unpaid = g;
            if (!unpaid)
                continue;
            const bool khata = pick(2) == 0;
            const double amount = unpaid->totalPrice().value_or(0);
            const QString mode = khata ? QStringLiteral("khata") : QStringLiteral("cash");
            journal.write(QStringLiteral("begin settle %1 %2 %3").arg(*unpaid->id()).arg(mode).arg(amount));
            const auto ticket = club.games.mergeGames({*unpaid->id()});
            if (!ticket)
                qFatal("ticket not made");
            const auto member = khata ? club.members.getById(ledger.memberId) : std::nullopt;
            if (!QCoro::waitFor(club.games.settle({.ticketId = *ticket,
                                                   .mode = *localPaymentModeFromText(mode),
                                                   .member = member,
                                                   .amount = amount},
                                                  &club.members))
                     .settled())
                qFatal("settlement refused");
            journal.write(QStringLiteral("end settle %1 %2 %3").arg(*unpaid->id()).arg(mode).arg(amount));
        } else if (action < 82) {
            const auto member = MemberDao::instance().getLiveById(ledger.memberId);
            if (!member || member->currentBalance() < kPayment)
                continue;
            journal.write(QStringLiteral("begin pay %1").arg(kPayment));
            if (QCoro::waitFor(club.members.receivePayment(*member, kPayment)).paid)
                journal.write(QStringLiteral("end pay %1").arg(kPayment));
            else
                journal.write(QStringLiteral("abandoned pay %1").arg(kPayment)); // tried again later
        } else if (action < 100) {
            QCoro::waitFor(syncEverything(club));
        }
        QTest::qWait(pick(40));
    }
}

void report(const QString &line)
{
    printf("%s\n", qPrintable(line));
    fflush(stdout);
}

// Looks at the stores as the next start of the program finds them, settles what the
// kill left in doubt, synchronises, and checks. Prints one line per violation and
// a summary line.
int check(Club &club, Journal &journal)
{
    QCoro::waitFor(club.games.loadGames());
    QCoro::waitFor(club.members.loadMembers(true));
    QCoro::waitFor(club.products.loadProducts());
    restoreTables(club);
    QStringList violations;

    // Whatever the kill left half done.
    Ledger ledger = Ledger::read(journal.lines());
    if (!ledger.inDoubt.isEmpty()) {
        const QStringList w = ledger.inDoubt.split(QLatin1Char(' '));
        const QString step = w.value(1);
        if (step == QLatin1String("start")) {
            const auto running = GameDao::instance().getActiveByTableId(w.value(2).toLongLong());
            if (running && !ledger.games.contains(*running->id()))
                journal.write(QStringLiteral("resolved start %1 %2").arg(w.value(2)).arg(*running->id()));
            else
                journal.write(QStringLiteral("abandoned ") + ledger.inDoubt.mid(6));
        } else if (step == QLatin1String("sell")) {
            const int stock = ProductDao::instance().getById(ledger.productId)->quantity();
            const int before = kInitialStock - ledger.sold;
            if (stock == before - w.value(3).toInt())
                journal.write(QStringLiteral("resolved ") + ledger.inDoubt.mid(6));
            else if (stock == before)
                journal.write(QStringLiteral("abandoned ") + ledger.inDoubt.mid(6));
            else
                violations << QStringLiteral("stock %1 after a sale in doubt, expected %2 or %3")
                                  .arg(stock)
                                  .arg(before)
                                  .arg(before - w.value(3).toInt());
        } else if (step == QLatin1String("stop")) {
            const auto game = GameDao::instance().getById(w.value(3).toLongLong());
            if (game && game->endTime())
                journal.write(QStringLiteral("resolved ") + ledger.inDoubt.mid(6));
            else
                journal.write(QStringLiteral("abandoned ") + ledger.inDoubt.mid(6));
        } else if (step == QLatin1String("settle")) {
            const auto game = GameDao::instance().getById(w.value(2).toLongLong());
            if (game && game->status() == QLatin1String("paid"))
                journal.write(QStringLiteral("resolved ") + ledger.inDoubt.mid(6));
            else
                journal.write(QStringLiteral("abandoned ") + ledger.inDoubt.mid(6));
        } else {
            journal.write(QStringLiteral("abandoned ") + ledger.inDoubt.mid(6));
        }
    }
    ledger = Ledger::read(journal.lines());
    // A payment is stored here with a key of its own before anything is sent: a kill
    // left it either stored (it goes out with the synchronisation below, booked once
    // whatever happened to an earlier attempt) or not taken at all.
    if (ledger.paymentPending) {
        QSqlQuery taken = daosql::run(QStringLiteral("SELECT COUNT(*) FROM member_changes WHERE member_id = ? AND "
                                                     "kind = 'payment' AND state != 'refused'"),
                                      {ledger.memberId});
        const int stored = taken.next() ? taken.value(0).toInt() : -1;
        if (stored == ledger.payments + 1)
            journal.write(QStringLiteral("resolved pay %1").arg(kPayment));
        else if (stored == ledger.payments)
            journal.write(QStringLiteral("unbooked pay %1").arg(kPayment));
        else
            violations << QStringLiteral("%1 payments stored, the day received %2").arg(stored).arg(ledger.payments);
        ledger = Ledger::read(journal.lines());
    }

    // Two rounds: the first may map records whose answers were lost, the second
    // sends what the first left.
    for (int round = 0; round < 2; ++round)
        QCoro::waitFor(syncEverything(club));

    // Games, here and on the service.
    const QList<GameModel> local = GameDao::instance().getAll();
    QSet<qint64> serverIds;
    QHash<qint64, int> runningPerTable;
    int runningHere = 0;
    for (const GameModel &g : local) {
        if (!g.serverId() || g.isSynced() != 1)
            violations << QStringLiteral("game %1 not on the service after a sync").arg(*g.id());
        else if (serverIds.contains(*g.serverId()))
            violations << QStringLiteral("service game %1 is here twice").arg(*g.serverId());
        else
            serverIds.insert(*g.serverId());
        if (!g.endTime()) {
            ++runningHere;
            if (++runningPerTable[g.tableId()] > 1)
                violations << QStringLiteral("table %1 runs two games").arg(g.tableId());
            if (!ledger.games.contains(*g.id()) || ledger.stopped.contains(*g.id()))
                violations << QStringLiteral("ghost running game %1 on table %2").arg(*g.id()).arg(g.tableId());
        }
    }
    for (qint64 id : std::as_const(ledger.games))
        if (!GameDao::instance().getById(id))
            violations << QStringLiteral("game %1 lost").arg(id);
    if (local.size() != ledger.games.size())
        violations << QStringLiteral("%1 games here, the day started %2").arg(local.size()).arg(ledger.games.size());
    const QList<QVariantMap> remote = QCoro::waitFor(GameService::instance().fetchAllGames());
    QSet<qint64> remoteIds;
    int runningThere = 0;
    for (const QVariantMap &g : remote) {
        remoteIds.insert(g.value(QStringLiteral("id")).toLongLong());
        runningThere += g.value(QStringLiteral("end_time")).isNull();
    }
    if (remoteIds != serverIds || remote.size() != local.size())
        violations << QStringLiteral("%1 games on the service, %2 here").arg(remote.size()).arg(local.size());
    if (runningThere != runningHere)
        violations << QStringLiteral("%1 running games on the service, %2 here").arg(runningThere).arg(runningHere);
    for (qint64 t : kTables)
        if (club.games.getGameCount(t) > 0 && !GameDao::instance().getActiveByTableId(t))
            violations << QStringLiteral("table %1 has a session but no running game").arg(t);

    // Stock and bills.
    const ProductModel product = *ProductDao::instance().getById(ledger.productId);
    if (product.quantity() != kInitialStock - ledger.sold)
        violations << QStringLiteral("stock %1, the day sold %2 of %3")
                          .arg(product.quantity())
                          .arg(ledger.sold)
                          .arg(kInitialStock);
    int billed = 0;
    for (const GameModel &g : local)
        for (const GameProduct &line : g.productsList())
            billed += line.quantity();
    int held = 0;
    for (int units : std::as_const(ledger.held))
        held += units;
    if (billed + held != ledger.sold)
        violations << QStringLiteral("games bill %1 units and %2 wait in running games, the day sold %3")
                          .arg(billed)
                          .arg(held)
                          .arg(ledger.sold);
    for (const QVariantMap &p : QCoro::waitFor(ProductService::instance().fetchProducts()))
        if (p.value(QStringLiteral("id")).toLongLong() == product.serverId().value_or(-1)
            && p.value(QStringLiteral("quantity")).toInt() != product.quantity())
            violations << QStringLiteral("stock %1 on the service, %2 here")
                              .arg(p.value(QStringLiteral("quantity")).toInt())
                              .arg(product.quantity());

    // Khata.
    const MemberModel member = *MemberDao::instance().getById(ledger.memberId);
    const double expected = ledger.khata - kPayment * ledger.payments;
    if (qAbs(member.currentBalance() - expected) > 0.005)
        violations << QStringLiteral("khata %1, the day charged %2 and received %3")
                          .arg(member.currentBalance())
                          .arg(ledger.khata)
                          .arg(kPayment * ledger.payments);
    const QVariantMap there = QCoro::waitFor(MemberService::instance().fetchMember(*member.serverId()));
    if (qAbs(there.value(QStringLiteral("current_balance")).toDouble() - member.currentBalance()) > 0.005)
        violations << QStringLiteral("khata %1 on the service, %2 here")
                          .arg(there.value(QStringLiteral("current_balance")).toDouble())
                          .arg(member.currentBalance());

    for (const QString &v : std::as_const(violations))
        report(QStringLiteral("VIOLATION ") + v);
    report(QStringLiteral("CHECK games=%1 violations=%2").arg(local.size()).arg(violations.size()));
    return 0;
}

// The first run: the member and the product, on the service before the day starts.
int setup(Club &club, Journal &journal)
{
    const auto member = club.members.addMember(QStringLiteral("Soak Member"), QStringLiteral("03001234567"));
    const auto product = club.products.addProduct(QStringLiteral("Drinks"), QStringLiteral("Cola"), kInitialStock,
                                                  kUnitCost);
    if (!member || !product)
        return 2;
    for (int i = 0; i < 5; ++i) {
        QCoro::waitFor(syncEverything(club));
        if (MemberDao::instance().getById(*member->id())->serverId()
            && ProductDao::instance().getById(*product->id())->serverId())
            break;
    }
    journal.write(QStringLiteral("setup %1 %2").arg(*member->id()).arg(*product->id()));
    return 0;
}

int childMain(const QStringList &args)
{
    // mode folder baseUrl token userId start value
    const QString folder = args.value(1);
    openStores(folder, args.value(2), args.value(3), args.value(4).toLongLong());
    Journal journal(QDir(folder).filePath(QStringLiteral("journal.txt")));
    Club club;
    if (args.value(0) == QLatin1String(kCheckFlag)) {
        if (Ledger::read(journal.lines()).memberId == 0)
            return setup(club, journal);
        return check(club, journal);
    }
    return play(club, journal, args.value(5).toULongLong());
}

} // namespace

class TestCrashSoak : public QObject
{
    Q_OBJECT

    struct Figures
    {
        int kills = 0;
        int serviceRestarts = 0;
        int games = 0;
        int violations = 0;
    };

    // Runs one process of the program; kills it after that long when given. The
    // event loop runs meanwhile (the service may be started again during a play).
    QStringList runChild(const QStringList &args, int killAfterMs, bool *killed)
    {
        QProcess child;
        child.setStandardErrorFile(QDir(args.value(1)).filePath(QStringLiteral("child.log")));
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForStarted(20000))
            qFatal("child did not start");
        QElapsedTimer running;
        running.start();
        // A play is killed that long after it is under way (the start of a process
        // under the sanitizers takes a while on a busy machine); a negative time
        // kills it that long after its start, start-up included.
        if (killAfterMs > 0) {
            QByteArray out;
            while (child.state() != QProcess::NotRunning && running.elapsed() < 60000 && !out.contains("READY")) {
                QTest::qWait(10);
                out = child.peek(4096);
            }
            running.restart();
        }
        const qint64 limit = killAfterMs > 0 ? killAfterMs : killAfterMs < 0 ? -killAfterMs : 120000;
        while (child.state() != QProcess::NotRunning && running.elapsed() < limit)
            QTest::qWait(10);
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(10000);
            *killed = true;
        } else if (killAfterMs > 0) {
            QFile log(QDir(args.value(1)).filePath(QStringLiteral("child.log")));
            log.open(QIODevice::ReadOnly);
            qWarning().noquote() << "play ended by itself:" << log.readAll().right(3000);
        }
        return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void clubDaySurvivesKills()
    {
        const int kills = qEnvironmentVariableIsSet("TAVREL_SOAK_KILLS")
                              ? qEnvironmentVariableIntValue("TAVREL_SOAK_KILLS")
                              : 20;
        const int seconds = qEnvironmentVariableIsSet("TAVREL_SOAK_SECONDS")
                                ? qEnvironmentVariableIntValue("TAVREL_SOAK_SECONDS")
                                : 100;
        quint64 startValue = qEnvironmentVariable("TAVREL_SOAK_START").toULongLong();
        if (startValue == 0)
            startValue = std::random_device{}() | (quint64(std::random_device{}()) << 32);
        qInfo().noquote()
            << QStringLiteral("[SOAK] random start value: %1 (TAVREL_SOAK_START=%1 replays this run)").arg(startValue);
        std::mt19937_64 random(startValue);

        TestEnv env;
        LiveService service;
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.useAsService();
        QVERIFY(service.signIn(service.demoEmail(), service.demoPassword()));
        const QString token = SessionManager::instance().token();
        const QString userId = QString::number(SessionManager::instance().userId().value_or(0));
        QTemporaryDir folder;
        const auto childArgs = [&](const char *mode, quint64 childStart) {
            return QStringList{QString::fromLatin1(mode),  folder.path(), service.baseUrl(), token, userId,
                               QString::number(childStart)};
        };

        bool unused = false;
        const QStringList setupOut = runChild(childArgs(kCheckFlag, 0), 0, &unused);
        Q_UNUSED(setupOut);

        Figures figures;
        QElapsedTimer clock;
        clock.start();
        QStringList failures;
        while (figures.kills < kills && clock.elapsed() < seconds * 1000LL) {
            // The service goes down for part of the play now and then.
            const bool outage = random() % 4 == 0;
            if (outage) {
                service.stop();
                ++figures.serviceRestarts;
            }
            bool killed = false;
            // Mostly while the day is under way; now and then during start-up.
            int killAfter = 100 + int(random() % 2400);
            if (random() % 6 == 0)
                killAfter = -(50 + int(random() % 800));
            if (outage) {
                const int backAfter = int(random() % quint64(qAbs(killAfter)));
                QTimer::singleShot(backAfter, [&] { service.restart(); });
            }
            runChild(childArgs(kPlayFlag, random()), killAfter, &killed);
            QTest::qWait(0);
            if (!service.isRunning())
                QVERIFY2(service.restart(), qPrintable(service.error()));
            QVERIFY2(killed, "the play run ended before it was killed");
            ++figures.kills;

            const QStringList out = runChild(childArgs(kCheckFlag, 0), 0, &unused);
            for (const QString &line : out) {
                if (line.startsWith(QLatin1String("VIOLATION")))
                    failures << QStringLiteral("after kill %1: %2").arg(figures.kills).arg(line);
                if (line.startsWith(QLatin1String("CHECK"))) {
                    figures.games = line.section(QLatin1String("games="), 1).section(QLatin1Char(' '), 0, 0).toInt();
                    figures.violations += line.section(QLatin1String("violations="), 1).toInt();
                }
            }
            if (!std::any_of(out.cbegin(), out.cend(),
                             [](const QString &l) { return l.startsWith(QLatin1String("CHECK")); }))
                failures << QStringLiteral("after kill %1: the check did not finish").arg(figures.kills);
        }
        qInfo().noquote()
            << QStringLiteral(
                   "[SOAK] kills=%1 service restarts=%2 games=%3 invariant violations=%4 seconds=%5 start value=%6")
                   .arg(figures.kills)
                   .arg(figures.serviceRestarts)
                   .arg(figures.games)
                   .arg(figures.violations)
                   .arg(clock.elapsed() / 1000)
                   .arg(startValue);
        for (const QString &f : std::as_const(failures))
            qWarning().noquote() << f;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(figures.kills > 0);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && (qstrcmp(argv[1], kPlayFlag) == 0 || qstrcmp(argv[1], kCheckFlag) == 0)) {
        // A play runs until it is killed: should the soak itself end first (a time
        // limit, a crash), the play goes with it instead of playing on alone.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1)
            return 4;
        QCoreApplication app(argc, argv);
        QStringList args = app.arguments();
        args.removeFirst();
        return childMain(args);
    }
    QCoreApplication app(argc, argv);
    TestCrashSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_soak.moc"
