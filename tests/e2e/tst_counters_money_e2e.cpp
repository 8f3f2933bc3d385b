// Money on a club with two counters, against a running club service. This counter is
// the program; the other counter is the service's HTTP API driven from here, as
// another counter's program would drive it.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/TableDao.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "fixtures/SlowProxy.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct Answer
{
    int status = 0;
    QJsonObject json;
    QJsonObject data() const { return json.value(QStringLiteral("data")).toObject(); }
};

// The other counter: signed in to the same club, talking to the service directly.
class OtherCounter
{
public:
    bool signIn(const QString &baseUrl, const QString &email, const QString &password)
    {
        m_base = baseUrl;
        const Answer login = call("POST", QStringLiteral("/api/login"),
                                  {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
        m_token = login.json.value(QStringLiteral("token")).toString().toLatin1();
        return !m_token.isEmpty();
    }
    Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}, const QByteArray &key = {})
    {
        QNetworkRequest r{QUrl(m_base + path)};
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        r.setRawHeader("Accept", "application/json");
        if (!m_token.isEmpty())
            r.setRawHeader("Authorization", "Bearer " + m_token);
        if (!key.isEmpty())
            r.setRawHeader("Idempotency-Key", key);
        QNetworkReply *reply = method == "GET" ? m_nam.get(r)
                                               : m_nam.sendCustomRequest(r, method, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return a;
    }
    QJsonObject member(qint64 serverId)
    {
        return call("GET", QStringLiteral("/api/singlemember/%1").arg(serverId)).data();
    }
    double balance(qint64 serverId) { return member(serverId).value(QStringLiteral("current_balance")).toDouble(); }
    QJsonObject game(qint64 serverId)
    {
        for (const QJsonValue &g : call("GET", QStringLiteral("/api/all")).json.value(QStringLiteral("data")).toArray())
            if (g.toObject().value(QStringLiteral("id")).toInteger() == serverId)
                return g.toObject();
        return {};
    }

private:
    QNetworkAccessManager m_nam;
    QString m_base;
    QByteArray m_token;
};

// Sums of a service ledger in paisa: charges and payments.
struct LedgerSums
{
    qint64 charged = 0;
    qint64 paid = 0;
    int payments = 0;
};

LedgerSums ledgerOf(const QJsonObject &member)
{
    LedgerSums sums;
    for (const QJsonValue &v : member.value(QStringLiteral("history_log")).toArray()) {
        const QJsonObject line = v.toObject();
        const qint64 paisa = std::llround(line.value(QStringLiteral("amount")).toDouble() * 100);
        if (line.value(QStringLiteral("type")).toString() == QLatin1String("payment")) {
            sums.paid += paisa;
            ++sums.payments;
        } else {
            sums.charged += paisa;
        }
    }
    return sums;
}

} // namespace

class TestCountersMoneyE2E : public QObject
{
    Q_OBJECT

    LiveClub club;
    OtherCounter other;

    static MemberRepository &members() { return MemberRepository::instance(); }
    static std::optional<MemberModel> stored(qint64 id) { return MemberDao::instance().getById(id); }
    static void online(bool on) { ConnectivityService::instance().setOverrideForTesting(on); }
    static void settle() { QCoro::waitFor(members().waitForBackground()); }
    static void syncMembers()
    {
        settle();
        QCoro::waitFor(members().syncWithServer());
        settle();
    }

    // A member this counter has, with that balance on the service (set the way an
    // older counter sets one, so that the start is the same whatever this program is).
    MemberModel memberWithBalance(const QString &name, double balance)
    {
        const MemberModel created = members().createMember(name, QString());
        syncMembers();
        const auto row = stored(*created.id());
        if (!row || !row->serverId())
            return created;
        other.call("PUT", QStringLiteral("/api/updatemem/%1").arg(*row->serverId()),
                   {{QStringLiteral("name"), name}, {QStringLiteral("current_balance"), balance}});
        syncMembers();
        return *stored(*created.id());
    }

    // A finished game of this counter, on the service unpaid.
    GameModel finishedGame(const QList<qint64> &memberIds = {})
    {
        QJsonArray ids;
        for (const qint64 id : memberIds)
            ids.append(id);
        // A game names its table by the row here; the table must be on the service too.
        QCoro::waitFor(TableRepository::instance().syncWithServer());
        const QList<TableModel> tables = TableDao::instance().getAll();
        if (tables.isEmpty())
            qFatal("the demo club has no tables");
        GameModel game({.tableId = *tables.first().id(),
                        .memberIdsRaw = QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)),
                        .gameType = QStringLiteral("Frame"),
                        .playerMode = QStringLiteral("Single"),
                        .startTime = QStringLiteral("2025-03-07 09:05:00"),
                        .pricePerMinute = 300});
        const GameModel made = GameRepository::instance().createGame(game);
        GameRepository::instance().endGame(QStringLiteral("2025-03-07 09:45:00"), *made.id(),
                                           QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)),
                                           QStringLiteral("[]"), 300);
        QCoro::waitFor(GameRepository::instance().syncPending());
        return *GameDao::instance().getById(*made.id());
    }

private slots:
    void initTestCase() { QVERIFY2(club.startService(), qPrintable(club.error())); }
    void cleanupTestCase() { club.stopService(); }

    void init()
    {
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
        QVERIFY(other.signIn(club.service().baseUrl(), club.service().demoEmail(), club.service().demoPassword()));
    }
    void cleanup()
    {
        settle();
        ApiClient::instance().resetSettingsForTesting();
        club.closeDevice();
    }

    // A member registered while offline, charged on khata and paying part of it before
    // the first synchronisation: the service ends with what was charged and paid, and
    // so does this counter (the create used to send no balance, and the pull wrote the
    // service's 0 over the dues).
    void memberRegisteredOfflineKeepsItsKhata()
    {
        MemberProvider provider;
        online(false);
        const MemberModel created = members().createMember(QStringLiteral("Offline Member"), QString());
        members().addKhataDebit(*created.id(), 500);
        const auto paid = runTask(members().addPayment(*stored(*created.id()), 200));
        QVERIFY2(!paid.threw, qPrintable(paid.error));
        QVERIFY2(paid.value->has_value(), "a payment is taken offline too");
        QCOMPARE(paid.value->value().currentBalance(), 300.0);
        settle();

        online(true);
        syncMembers();
        const auto row = stored(*created.id());
        QVERIFY(row && row->serverId());
        QCOMPARE(row->currentBalance(), 300.0);
        const QJsonObject there = other.member(*row->serverId());
        QCOMPARE(there.value(QStringLiteral("current_balance")).toDouble(), 300.0);
        const LedgerSums sums = ledgerOf(there);
        QCOMPARE(sums.charged, 50000);
        QCOMPARE(sums.paid, 20000);
        // Another synchronisation changes nothing: nothing is sent twice.
        syncMembers();
        QCOMPARE(other.balance(*row->serverId()), 300.0);
        QCOMPARE(stored(*created.id())->currentBalance(), 300.0);
    }

    // Two counters moving one balance: each change counts, whoever syncs last.
    void balancesAddUpAcrossCounters()
    {
        MemberProvider provider;
        const MemberModel member = memberWithBalance(QStringLiteral("Shared Member"), 1000);
        const qint64 serverId = *member.serverId();
        QCOMPARE(member.currentBalance(), 1000.0);

        // The other counter takes Rs 300 in cash.
        QCOMPARE(
            other.call("POST", QStringLiteral("/api/paymentmem/%1").arg(serverId), {{"amount", 300}}, "b:pay:1").status,
            200);
        // Here, a ticket of Rs 500 goes on the khata, offline.
        online(false);
        members().addKhataDebit(*member.id(), 500);
        settle();
        online(true);
        syncMembers();
        QCOMPARE(other.balance(serverId), 1200.0);
        QCOMPARE(stored(*member.id())->currentBalance(), 1200.0);

        // The edit dialog opens at 1200; while it is open a debit of 50 comes in here and
        // a payment of 100 at the other counter; the operator types 1000 (a correction of
        // −200 from what the dialog showed).
        const MemberModel opened = *stored(*member.id());
        members().addKhataDebit(*opened.id(), 50);
        QCOMPARE(
            other.call("POST", QStringLiteral("/api/paymentmem/%1").arg(serverId), {{"amount", 100}}, "b:pay:2").status,
            200);
        QVERIFY(provider.editMember(opened.copyWith({.currentBalance = 1000.0}), opened).has_value());
        syncMembers();
        QCOMPARE(other.balance(serverId), 950.0);
        QCOMPARE(stored(*member.id())->currentBalance(), 950.0);
        const LedgerSums sums = ledgerOf(other.member(serverId));
        QCOMPARE(sums.charged - sums.paid, 95000);
    }

    // A payment whose answer comes too late, then a genuine second payment of the same
    // sum: both are booked, once each (the second used to reuse the first one's key and
    // be answered as a repeat without being booked).
    void eachPaymentIsItsOwn()
    {
        MemberProvider provider;
        const MemberModel member = memberWithBalance(QStringLiteral("Paying Member"), 1000);
        const qint64 serverId = *member.serverId();

        SlowProxy proxy(club.service().baseUrl());
        proxy.useAsService();
        ApiClient::instance().setTimeout(400ms);
        proxy.holdAnswers("POST ", 1500);
        const auto first = runTask(provider.receivePayment(member, 500));
        QVERIFY2(!first.threw, qPrintable(first.error));
        QCOMPARE(proxy.held(), 1);
        QTest::qWait(1700);
        // The service booked it; its answer never arrived here.
        QCOMPARE(other.balance(serverId), 500.0);

        const auto second = runTask(provider.receivePayment(*stored(*member.id()), 500));
        QVERIFY2(!second.threw, qPrintable(second.error));
        QVERIFY(second.value->paid.has_value());
        syncMembers();
        QCOMPARE(other.balance(serverId), 0.0);
        QCOMPARE(ledgerOf(other.member(serverId)).payments, 2);
        QCOMPARE(stored(*member.id())->currentBalance(), 0.0);
        club.service().useAsService();
    }

    // A game settled here and sent stays paid when another counter, which has not
    // pulled yet, sends it as unpaid on a ticket of its own.
    void paidGameStaysPaid()
    {
        GameProvider games;
        const GameModel game = finishedGame();
        QVERIFY(game.serverId());
        const qint64 ticket = 1741331100000;
        GameRepository::instance().assignTicket({*game.id()}, ticket);
        QVERIFY(
            QCoro::waitFor(games.settle({.ticketId = ticket, .mode = LocalPaymentMode::cash, .amount = 300})).settled());
        QCoro::waitFor(GameRepository::instance().syncPending());
        QCOMPARE(other.game(*game.serverId()).value(QStringLiteral("status")).toString(), QStringLiteral("paid"));

        // The other counter merges it into a ticket of its own and sends it as it has it.
        const Answer merged = other.call("POST", QStringLiteral("/api/gameend/1"),
                                         {{"server_id", *game.serverId()},
                                          {"start_time", "2025-03-07 09:05:00"},
                                          {"end_time", "2025-03-07 09:45:00"},
                                          {"game_type", "Frame"},
                                          {"game_total", 300},
                                          {"status", "unpaid"},
                                          {"ticket_id", 999}});
        QCOMPARE(merged.status, 409);
        QCOMPARE(merged.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Already settled at another counter"));
        QCOMPARE(other.game(*game.serverId()).value(QStringLiteral("status")).toString(), QStringLiteral("paid"));

        QCoro::waitFor(GameRepository::instance().syncWithServer());
        QCOMPARE(GameDao::instance().getById(*game.id())->status(), QStringLiteral("paid"));
        games.loadUnpaidGames();
        for (const GameModel &g : games.unpaidGames())
            QVERIFY(g.id() != game.id());
    }

    // The other counter settled the ticket first: settling it here on khata is refused,
    // nothing is charged, and the game is as the service has it.
    void ticketSettledElsewhereIsNotSettledAgain()
    {
        GameProvider games;
        MemberProvider memberList;
        const MemberModel member = memberWithBalance(QStringLiteral("Ticket Member"), 0);
        const GameModel game = finishedGame({*member.id()});
        QVERIFY(game.serverId());
        // The other counter settles it in cash, as an older counter does.
        QCOMPARE(other
                     .call("POST", QStringLiteral("/api/gameend/1"),
                           {{"server_id", *game.serverId()},
                            {"start_time", "2025-03-07 09:05:00"},
                            {"end_time", "2025-03-07 09:45:00"},
                            {"game_type", "Frame"},
                            {"game_total", 300},
                            {"status", "paid"},
                            {"payment_mode", "cash"},
                            {"ticket_id", 777}})
                     .status,
                 200);

        const qint64 ticket = 1741331200000;
        GameRepository::instance().assignTicket({*game.id()}, ticket);
        const SettlementResult result = QCoro::waitFor(games.settle(
            {.ticketId = ticket, .mode = LocalPaymentMode::khata, .member = member, .amount = 300}, &memberList));
        QCOMPARE(result.outcome, SettlementResult::Outcome::settledElsewhere);
        QVERIFY(games.settledElsewhere());
        QCOMPARE(games.error().value_or(QString()), QStringLiteral("Already settled at another counter"));
        syncMembers();
        QCOMPARE(stored(*member.id())->currentBalance(), 0.0);
        QCOMPARE(other.balance(*member.serverId()), 0.0);
        const GameModel now = *GameDao::instance().getById(*game.id());
        QCOMPARE(now.status(), QStringLiteral("paid"));
        QCOMPARE(now.paymentMode().value_or(QString()), QStringLiteral("cash"));
        QCOMPARE(now.ticketId().value_or(0), 777);
    }

    // A member who owes money, is owed money, or has games not settled yet is kept,
    // here and on the service.
    void memberWithMoneyIsNotDeleted()
    {
        MemberProvider provider;
        const MemberModel inCredit = memberWithBalance(QStringLiteral("Credit Member"), -200);
        QCOMPARE(inCredit.currentBalance(), -200.0);
        QVERIFY(!QCoro::waitFor(provider.removeMember(inCredit)));
        settle();
        QVERIFY(stored(*inCredit.id()) && stored(*inCredit.id())->isDeleted() == 0);
        const Answer refused = other.call("DELETE", QStringLiteral("/api/deletemember/%1").arg(*inCredit.serverId()));
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("This member has khata pending."));

        const MemberModel player = memberWithBalance(QStringLiteral("Playing Member"), 0);
        finishedGame({*player.id()});
        QVERIFY(!QCoro::waitFor(provider.removeMember(player)));
        QCOMPARE(provider.deleteRefusal().value_or(QString()), QStringLiteral("This member has unsettled games."));
        settle();
        QVERIFY(stored(*player.id()) && stored(*player.id())->isDeleted() == 0);
    }
};

QTEST_MAIN(TestCountersMoneyE2E)
#include "tst_counters_money_e2e.moc"
