// Money that several counters move at once: a member's balance moves by changes booked once
// per key, a ticket is settled once, a paid game stays paid, and a member who still owes money
// or has unsettled games is not deleted.

#include "TestService.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>

namespace {

// Builds the upload of one game with fixed values, a total of 300 among them. An empty end leaves
// out end_time altogether, and that is how settlementIsRefused makes a game that is still running.
QJsonObject gameBody(const QString &end, const QJsonArray &members = {})
{
    QJsonObject o{{QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:05:00")},
                  {QStringLiteral("game_total"), 300.0},
                  {QStringLiteral("game_type"), QStringLiteral("Century")},
                  {QStringLiteral("player_mode"), QStringLiteral("Single")},
                  {QStringLiteral("price_per_minute"), 300.0},
                  {QStringLiteral("member_ids"), members},
                  // as counters send them: the member ids are the service's
                  {QStringLiteral("refs"), QStringLiteral("service")}};
    if (!end.isEmpty())
        o.insert(QStringLiteral("end_time"), end);
    return o;
}

// Forty minutes after the start_time that gameBody sends, so a game made with it counts as ended
// and can be settled.
const QString kEnd = QStringLiteral("2025-03-07 09:45:00");

} // namespace

// Drives a running service over HTTP as the counters do. The small helpers build one request each
// and use club a unless a token is passed; the tests send a change or a settlement, then read the
// member and the game back through memberNow and gameNow, so that an answer is checked against
// what was stored. Each _data slot feeds the slot of the same name, one run per row.
class TestServiceMoney : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestService> m_svc;
    // Login tokens of the two clubs, set in init. Club b is there to show that one club can't
    // reach the members and games of the other.
    QByteArray m_a, m_b;

    // Sends a JSON POST. A null key means that no Idempotency-Key header goes out, and a null
    // token means club a.
    ApiResult post(const QString &path, const QJsonObject &body, const QByteArray &key, const QByteArray &token = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        // The test is isNull and not isEmpty: a default QByteArray() leaves the header out, while
        // an empty but non-null key would still be sent.
        if (!key.isNull())
            headers.append({"Idempotency-Key", key});
        return m_svc->raw("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json",
                          token.isNull() ? m_a : token, headers);
    }
    static qint64 idOf(const ApiResult &r)
    {
        // A refused create has no data object, so this gives 0 and the status is lost. Tests that
        // care about the status use the ApiResult itself.
        return r.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    }
    // Creates the member without a key, so two calls are two separate requests and not a resend.
    qint64 member(const QString &name = QStringLiteral("Ali"))
    {
        return idOf(post(QStringLiteral("/api/memcreate"), {{"name", name}}, QByteArray()));
    }
    qint64 game(const QString &end = kEnd, const QJsonArray &members = {})
    {
        return idOf(post(QStringLiteral("/api/gameend/2"), gameBody(end, members), QByteArray()));
    }
    // Reads the member afresh with club a's token. If the answer has no data, the result is an
    // empty object and its fields read as 0 or as empty text.
    QJsonObject memberNow(qint64 id)
    {
        return m_svc->call("GET", QStringLiteral("/api/singlemember/%1").arg(id), {}, m_a)
            .json.value(QStringLiteral("data"))
            .toObject();
    }
    double balance(qint64 id) { return memberNow(id).value(QStringLiteral("current_balance")).toDouble(); }
    // Finds the game by walking through the club's whole list. An id that isn't in it gives an
    // empty object, whose status then compares unequal to both "paid" and "unpaid".
    QJsonObject gameNow(qint64 id)
    {
        for (const QJsonValue &g :
             m_svc->call("GET", QStringLiteral("/api/all"), {}, m_a).json.value(QStringLiteral("data")).toArray())
            if (g.toObject().value(QStringLiteral("id")).toInteger() == id)
                return g.toObject();
        return {};
    }
    // The amount goes out as given. For a payment it is positive and the service takes it off the
    // balance; only a correction carries a sign of its own.
    ApiResult change(qint64 id, const QString &kind, double amount, const QByteArray &key)
    {
        return post(QStringLiteral("/api/members/%1/changes").arg(id), {{"kind", kind}, {"amount", amount}}, key);
    }
    // Settles the games under one ticket. The default ticket is the same in each call, so a test
    // that needs two different tickets has to pass its own number.
    ApiResult settle(const QJsonArray &games, const QString &mode, qint64 memberId, double amount,
                     const QByteArray &key, qint64 ticket = 1700000000000)
    {
        QJsonObject body{{"ticket_id", ticket}, {"payment_mode", mode}, {"game_ids", games}, {"amount", amount}};
        // Ids start above 0 here, so 0 stands for no member and member_id is then left out, as in
        // a cash settlement.
        if (memberId)
            body.insert(QStringLiteral("member_id"), memberId);
        return post(QStringLiteral("/api/settle"), body, key);
    }
    // Waits for the replies one after another. The others go on arriving while the loop runs, so
    // the order of the list doesn't matter.
    static void waitAll(const QList<QNetworkReply *> &replies)
    {
        for (QNetworkReply *reply : replies) {
            // A reply that has finished won't emit finished again, so entering the loop for it
            // would wait forever.
            if (!reply->isFinished()) {
                QEventLoop loop;
                QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
        }
    }

private slots:
    // QTest calls this before each test and each data row, so a row gets its own service, clubs
    // and tokens, and keys such as "k:1" can be used again in the next row.
    void init()
    {
        m_svc = std::make_unique<TestService>();
        QVERIFY(m_svc->isRunning());
        m_svc->createClub(QStringLiteral("a@club.pk"));
        m_svc->createClub(QStringLiteral("b@club.pk"));
        m_a = m_svc->login(QStringLiteral("a@club.pk"));
        m_b = m_svc->login(QStringLiteral("b@club.pk"));
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty());
    }
    void cleanup() { m_svc.reset(); }

    // The ledger type follows the direction of the move and not the kind: a balance that rises is
    // booked as "khata", one that falls as "payment". That is why the two corrections expect
    // different types.
    void changeMovesTheBalanceOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("after"); // from a balance of 1000
        QTest::addColumn<QString>("ledgerType");
        QTest::newRow("debit") << "debit" << 250.5 << 1250.5 << "khata";
        QTest::newRow("payment is taken off") << "payment" << 300.0 << 700.0 << "payment";
        // One paisa off 1000 gives 999.99. QCOMPARE allows doubles only a tiny relative
        // difference, so a lost paisa fails the row.
        QTest::newRow("correction down") << "correction" << -0.01 << 999.99 << "payment";
        QTest::newRow("correction up") << "correction" << 40.0 << 1040.0 << "khata";
        QTest::newRow("opening") << "opening" << 500.0 << 1500.0 << "khata";
    }
    void changeMovesTheBalanceOnce()
    {
        QFETCH(QString, kind);
        QFETCH(double, amount);
        QFETCH(double, after);
        QFETCH(QString, ledgerType);
        const qint64 ali = member();
        // Puts the balance at 1000 under a key of its own. It is also the first ledger line, which
        // the count further down relies on.
        QCOMPARE(change(ali, QStringLiteral("opening"), 1000, "dev:member_change:1").status, 200);

        const ApiResult first = change(ali, kind, amount, "dev:member_change:2");
        QCOMPARE(first.status, 200);
        QCOMPARE(first.message(), QStringLiteral("Change recorded"));
        // The new balance is given twice in the answer, at the top level and inside the member,
        // and both must agree.
        QCOMPARE(first.json.value(QStringLiteral("new_balance")).toDouble(), after);
        QCOMPARE(
            first.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("current_balance")).toDouble(),
            after);
        // The answer was lost and the change is sent again: booked once, answered as then.
        const ApiResult again = change(ali, kind, amount, "dev:member_change:2");
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value(QStringLiteral("new_balance")).toDouble(), after);
        QCOMPARE(balance(ali), after);
        const QJsonArray ledger = memberNow(ali).value(QStringLiteral("history_log")).toArray();
        // The opening and the row's change make two lines; a resend that was booked again would
        // make a third.
        QCOMPARE(ledger.size(), 2);
        const QJsonObject line = ledger.at(0).toObject(); // newest first
        QCOMPARE(line.value(QStringLiteral("type")).toString(), ledgerType);
        QCOMPARE(line.value(QStringLiteral("balance_after")).toDouble(), after);
    }

    // Each row breaks one rule for a change to Ali's balance. The amount rules depend on the kind:
    // a payment must be above 0, while a correction may be negative but not 0.
    void changeIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("status");
        QTest::newRow("without a key") << "debit" << 100.0 << QByteArray() << 422;
        QTest::newRow("unknown kind") << "gift" << 100.0 << QByteArray("k:1") << 422;
        QTest::newRow("payment of nothing") << "payment" << 0.0 << QByteArray("k:2") << 422;
        QTest::newRow("negative payment") << "payment" << -100.0 << QByteArray("k:3") << 422;
        QTest::newRow("correction of nothing") << "correction" << 0.0 << QByteArray("k:4") << 422;
        // The test has already used this key for a debit on Bilal. Sent for Ali it must be
        // refused, neither booked nor answered with Bilal's result.
        QTest::newRow("key of another member's change") << "debit" << 100.0 << QByteArray("used:1") << 422;
    }
    void changeIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(double, amount);
        QFETCH(QByteArray, key);
        QFETCH(int, status);
        const qint64 other = member(QStringLiteral("Bilal"));
        // Uses up the key "used:1" before Ali's change is sent. Only the last row depends on it.
        QCOMPARE(change(other, QStringLiteral("debit"), 10, "used:1").status, 200);
        const qint64 ali = member();
        QCOMPARE(change(ali, kind, amount, key).status, status);
        // A comparison with 0.0 leaves no tolerance, so even a paisa booked by a refused change
        // would show. The empty ledger rules out two lines that cancel each other.
        QCOMPARE(balance(ali), 0.0);
        QCOMPARE(memberNow(ali).value(QStringLiteral("history_log")).toArray().size(), 0);
        // Another club's member is not found.
        QCOMPARE(
            post(QStringLiteral("/api/members/%1/changes").arg(ali), {{"kind", "debit"}, {"amount", 5}}, "b:1", m_b)
                .status,
            404);
    }

    // Many counters moving one balance at once, some of them sending a change twice: every
    // change counts once and the ledger adds up to the balance.
    void concurrentChangesAllCount()
    {
        const qint64 ali = member();
        QList<QNetworkReply *> replies;
        // The expected total is kept in whole paisa, since adding up sixty doubles could drift.
        qint64 expectedPaisa = 0;
        for (int i = 0; i < 60; ++i) {
            // Twenty payments of 10.10 make -20200 paisa, and the forty debits of i + 1 paisa make
            // 1240. The total is -18960, a balance of -189.60.
            const bool pay = i % 3 == 0;
            const double amount = pay ? 10.10 : 0.01 * (i + 1);
            expectedPaisa += pay ? -1010 : (i + 1);
            // The number at the end makes the key unique to the change; the counter name only
            // repeats over 0 to 3.
            const QByteArray key = "counter-" + QByteArray::number(i % 4) + ":member_change:" + QByteArray::number(i);
            const QJsonObject body{{"kind", pay ? "payment" : "debit"}, {"amount", amount}};
            replies << m_svc->send("POST", QStringLiteral("/api/members/%1/changes").arg(ali), body, m_a, key);
            // Twelve of the sixty changes go out twice with the same key and body, so 72 requests
            // must leave 60 ledger lines, and the resends are answered with 200 as well.
            if (i % 5 == 0) // a resend of the same change racing the first
                replies << m_svc->send("POST", QStringLiteral("/api/members/%1/changes").arg(ali), body, m_a, key);
        }
        waitAll(replies);
        for (QNetworkReply *reply : replies)
            QCOMPARE(TestService::result(reply).status, 200);
        qDeleteAll(replies);

        const QJsonObject after = memberNow(ali);
        // Rounded and not cut off, because a balance times 100 may come out just beside the whole
        // number.
        QCOMPARE(std::llround(after.value(QStringLiteral("current_balance")).toDouble() * 100), expectedPaisa);
        const QJsonArray ledger = after.value(QStringLiteral("history_log")).toArray();
        QCOMPARE(ledger.size(), 60);
        qint64 ledgerPaisa = 0;
        for (const QJsonValue &v : ledger) {
            const QJsonObject line = v.toObject();
            const qint64 paisa = std::llround(line.value(QStringLiteral("amount")).toDouble() * 100);
            // The ledger amounts carry no sign of their own here: the type tells whether a line
            // lowers or raises the balance.
            ledgerPaisa += line.value(QStringLiteral("type")).toString() == QLatin1String("payment") ? -paisa : paisa;
        }
        QCOMPARE(ledgerPaisa, expectedPaisa);
    }

    void settlementHappensOnce()
    {
        const qint64 ali = member();
        const qint64 g1 = game(kEnd, {ali});
        const qint64 g2 = game();
        const QJsonArray both{g1, g2};

        // The member is charged the amount that is sent, 800, and not the sum of the two games,
        // which is 600.
        const ApiResult settled = settle(both, QStringLiteral("khata"), ali, 800, "counter-a:settlement:17");
        QCOMPARE(settled.status, 200);
        QCOMPARE(settled.message(), QStringLiteral("Ticket settled"));
        const QJsonObject data = settled.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("game_ids")).toArray(), both);
        QCOMPARE(data.value(QStringLiteral("member")).toObject().value(QStringLiteral("current_balance")).toDouble(),
                 800.0);
        QCOMPARE(gameNow(g1).value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        QCOMPARE(gameNow(g2).value(QStringLiteral("payment_mode")).toString(), QStringLiteral("khata"));
        // The ticket number doesn't fit into 32 bits, so it has to be read with toInteger.
        QCOMPARE(gameNow(g2).value(QStringLiteral("ticket_id")).toInteger(), 1700000000000);

        // The same settlement sent again (its answer was lost): answered as then, charged once.
        const ApiResult again = settle(both, QStringLiteral("khata"), ali, 800, "counter-a:settlement:17");
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("game_ids")).toArray(), both);
        QCOMPARE(balance(ali), 800.0);

        // Another counter settling one of the games in cash: refused with the settlement
        // there is, and nothing written.
        const ApiResult other = settle({g2}, QStringLiteral("cash"), 0, 300, "counter-b:settlement:4", 1700000000999);
        QCOMPARE(other.status, 409);
        QCOMPARE(other.message(), QStringLiteral("Already settled at another counter"));
        // The refusal describes the settlement that stands, with its own ticket and both games,
        // not the one just attempted. A counter can correct its copy from it.
        const QJsonObject there = other.json.value(QStringLiteral("settlement")).toObject();
        QCOMPARE(there.value(QStringLiteral("ticket_id")).toInteger(), 1700000000000);
        QCOMPARE(there.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("khata"));
        QCOMPARE(there.value(QStringLiteral("game_ids")).toArray(), both);
        QCOMPARE(gameNow(g2).value(QStringLiteral("payment_mode")).toString(), QStringLiteral("khata"));
        // A new key and a new ticket, so this isn't a resend. If it were charged, the balance
        // would go from 800 to 1100.
        QCOMPARE(settle({g2}, QStringLiteral("khata"), ali, 300, "counter-b:settlement:5", 1700000000999).status, 409);
        QCOMPARE(balance(ali), 800.0);
        // The settlement of two games is one ledger line, not one per game.
        QCOMPARE(memberNow(ali).value(QStringLiteral("history_log")).toArray().size(), 1);
    }

    void settlementIsRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::newRow("without a key") << "no key" << 422;
        QTest::newRow("a running game") << "running" << 422;
        QTest::newRow("another club's game") << "other club" << 404;
        QTest::newRow("khata without a member") << "no member" << 422;
        QTest::newRow("khata of another club's member") << "other member" << 404;
    }
    // Starts from a settlement that would be accepted, one ended game paid in cash, and lets the
    // row spoil a single thing in it.
    void settlementIsRefused()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        const qint64 ended = game();
        const qint64 ali = member();
        QJsonArray games{ended};
        QString mode = QStringLiteral("cash");
        qint64 memberId = 0;
        QByteArray key = "counter-a:settlement:1";
        if (what == QLatin1String("no key"))
            key = QByteArray();
        // The ended game stays in the list beside the running one. It must still be unpaid
        // afterwards, so a settlement is taken as a whole or not at all.
        if (what == QLatin1String("running"))
            games.append(game(QString()));
        if (what == QLatin1String("other club"))
            games.append(idOf(post(QStringLiteral("/api/gameend/2"), gameBody(kEnd), QByteArray(), m_b)));
        // memberId is still 0 here, so settle sends khata without a member_id.
        if (what == QLatin1String("no member"))
            mode = QStringLiteral("khata");
        if (what == QLatin1String("other member")) {
            mode = QStringLiteral("khata");
            // The member is real but belongs to club b, while the settlement is sent by club a, so
            // the answer is 404 and not 422.
            memberId = idOf(post(QStringLiteral("/api/memcreate"), {{"name", "Zed"}}, QByteArray(), m_b));
        }
        QCOMPARE(settle(games, mode, memberId, 300, key).status, status);
        QCOMPARE(gameNow(ended).value(QStringLiteral("status")).toString(), QStringLiteral("unpaid"));
        QCOMPARE(balance(ali), 0.0);
    }

    // Two counters settling the same ticket at the same moment: one wins, the other is told.
    void twoSettlementsAtOnce()
    {
        const qint64 ali = member();
        const qint64 g = game(kEnd, {ali});
        // The two bodies differ in ticket and mode and go out under different keys, so neither can
        // pass as a resend of the other.
        const QJsonObject khata{{"ticket_id", 1},
                                {"payment_mode", "khata"},
                                {"game_ids", QJsonArray{g}},
                                {"member_id", ali},
                                {"amount", 500}};
        const QJsonObject cash{
            {"ticket_id", 2}, {"payment_mode", "cash"}, {"game_ids", QJsonArray{g}}, {"amount", 500}};
        const QList<QNetworkReply *> replies{
            m_svc->send("POST", QStringLiteral("/api/settle"), khata, m_a, "counter-a:settlement:1"),
            m_svc->send("POST", QStringLiteral("/api/settle"), cash, m_a, "counter-b:settlement:2")};
        waitAll(replies);
        QList<int> statuses{TestService::result(replies[0]).status, TestService::result(replies[1]).status};
        qDeleteAll(replies);
        // Which of the two wins isn't fixed, so the statuses are sorted before they are compared.
        std::sort(statuses.begin(), statuses.end());
        QCOMPARE(statuses, (QList<int>{200, 409}));
        const QString mode = gameNow(g).value(QStringLiteral("payment_mode")).toString();
        // The stored mode tells who won, and the balance must match it: 500 if khata won, 0 if
        // cash did.
        QCOMPARE(balance(ali), mode == QLatin1String("khata") ? 500.0 : 0.0);
    }

    // A counter that has not seen the settlement sends the game as it has it.
    void paidGameStaysPaid_data()
    {
        // The rows are uploads of a game that was settled in cash under ticket 55. Only the row
        // that repeats both mode and ticket is accepted.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("ticket");
        QTest::addColumn<int>("answer");
        // The empty mode and the ticket 0 make the test leave both fields out of the body.
        QTest::newRow("back to unpaid") << "unpaid" << QString() << qint64(0) << 409;
        QTest::newRow("another mode") << "paid"
                                      << "khata" << qint64(55) << 409;
        QTest::newRow("another ticket") << "paid"
                                        << "cash" << qint64(56) << 409;
        QTest::newRow("the same settlement") << "paid"
                                             << "cash" << qint64(55) << 200;
    }
    void paidGameStaysPaid()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(qint64, ticket);
        QFETCH(int, answer);
        const qint64 g = game();
        QCOMPARE(settle({g}, QStringLiteral("cash"), 0, 300, "counter-a:settlement:55", 55).status, 200);

        QJsonObject body = gameBody(kEnd);
        // The service's own id makes this an upload of the stored game; without it the same body
        // is what creates a game.
        body.insert(QStringLiteral("server_id"), g);
        body.insert(QStringLiteral("status"), status);
        if (!mode.isEmpty())
            body.insert(QStringLiteral("payment_mode"), mode);
        if (ticket)
            body.insert(QStringLiteral("ticket_id"), ticket);
        const ApiResult sent = post(QStringLiteral("/api/gameend/2"), body, QByteArray());
        QCOMPARE(sent.status, answer);
        if (answer == 409) {
            QCOMPARE(sent.message(), QStringLiteral("Already settled at another counter"));
            QCOMPARE(
                sent.json.value(QStringLiteral("settlement")).toObject().value(QStringLiteral("ticket_id")).toInteger(),
                55);
        }
        // Holds for the accepted row too: whatever was uploaded, the game ends up as the
        // settlement left it.
        const QJsonObject now = gameNow(g);
        QCOMPARE(now.value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        QCOMPARE(now.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("cash"));
        QCOMPARE(now.value(QStringLiteral("ticket_id")).toInteger(), 55);
    }

    // An older counter still marks games paid through the game upload.
    void unpaidGameMayBePaidByUpload()
    {
        const qint64 g = game();
        QJsonObject body = gameBody(kEnd);
        body.insert(QStringLiteral("server_id"), g);
        body.insert(QStringLiteral("status"), QStringLiteral("paid"));
        body.insert(QStringLiteral("payment_mode"), QStringLiteral("cash"));
        QCOMPARE(post(QStringLiteral("/api/gameend/2"), body, QByteArray()).status, 200);
        QCOMPARE(gameNow(g).value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        // and a settlement of it afterwards is the second one
        QCOMPARE(settle({g}, QStringLiteral("cash"), 0, 300, "counter-b:settlement:9").status, 409);
    }

    void memberWithMoneyOrGamesIsKept_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("owes") << "owes"
                              << "This member has khata pending.";
        // A balance below zero blocks the delete just as a debt does, and with the same message.
        QTest::newRow("in credit") << "credit"
                                   << "This member has khata pending.";
        QTest::newRow("unsettled game") << "game"
                                        << "This member has unsettled games.";
    }
    void memberWithMoneyOrGamesIsKept()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const qint64 ali = member();
        qint64 g = 0;
        if (what == QLatin1String("owes"))
            QCOMPARE(change(ali, QStringLiteral("debit"), 0.5, "k:1").status, 200);
        if (what == QLatin1String("credit"))
            QCOMPARE(change(ali, QStringLiteral("correction"), -200, "k:1").status, 200);
        if (what == QLatin1String("game"))
            g = game(kEnd, {ali});
        const ApiResult refused = m_svc->call("DELETE", QStringLiteral("/api/deletemember/%1").arg(ali), {}, m_a);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.message(), message);
        // The refusal must leave the member in place, not only answer with 409.
        QCOMPARE(memberNow(ali).value(QStringLiteral("id")).toInteger(), ali);

        // Settled up, the member may go.
        if (what == QLatin1String("owes"))
            QCOMPARE(change(ali, QStringLiteral("payment"), 0.5, "k:2").status, 200);
        if (what == QLatin1String("credit"))
            QCOMPARE(change(ali, QStringLiteral("correction"), 200, "k:2").status, 200);
        // g is 0 except in the game row. Cash is needed here, since khata would put the 300 on the
        // member's balance and block the delete again.
        if (g)
            QCOMPARE(settle({g}, QStringLiteral("cash"), 0, 300, "k:3").status, 200);
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/deletemember/%1").arg(ali), {}, m_a).status, 200);
    }
};

// A QCoreApplication is enough, as the network replies need an event loop but no display. The moc
// file has to be included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestServiceMoney)
#include "tst_service_money.moc"
