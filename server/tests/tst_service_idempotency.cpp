// Creates sent twice: a client that did not hear back from a create sends it again with
// the same "Idempotency-Key"; the service answers with the record it made the first time
// and lists the key with it. The same for a payment: it is booked once.

#include "TestService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Sends the same create or payment more than once to a service started anew for each test, then
// checks the answers and what the club's lists hold afterwards. One data-driven test covers the
// six kinds of record, while payments, refused keys and a deleted game have tests of their own.
// Creates and payments go out through post(), which sets the key header, and list() reads back the
// stored result. The tests rely on init() having set up the service and the two clubs' sign-ins.
QJsonObject gameBody(const QString &end = {})
{
    QJsonObject o{{QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:05:00")},
                  {QStringLiteral("game_total"), 300.0},
                  {QStringLiteral("game_type"), QStringLiteral("Century")},
                  {QStringLiteral("player_mode"), QStringLiteral("Single")},
                  {QStringLiteral("price_per_minute"), 300.0}};
    // Without an end the field is left out altogether, not sent as an empty string.
    if (!end.isEmpty())
        o.insert(QStringLiteral("end_time"), end);
    return o;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one and
// each data row. The helpers stay above the slots section so that they are not run as tests.
class TestServiceIdempotency : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestService> m_svc;
    // Sign-ins of two separate clubs, taken afresh by init().
    QByteArray m_a, m_b;

    ApiResult post(const QString &path, const QJsonObject &body, const QByteArray &key, const QByteArray &token)
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        // Tests for null, not empty: QByteArray() sends no header at all, while a key that is
        // empty but not null would still be sent.
        if (!key.isNull())
            headers.append({"Idempotency-Key", key});
        return m_svc->raw("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", token,
                          headers);
    }
    // An answer without a "data" array reads as an empty list.
    QJsonArray list(const QString &path, const QByteArray &token)
    {
        return m_svc->call("GET", path, {}, token).json.value(QStringLiteral("data")).toArray();
    }
    // Gives 0 when the answer holds no id, so equal ids mean something only once the status has
    // been checked too.
    static qint64 idOf(const ApiResult &r)
    {
        return r.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    }

private slots:
    // Runs again for each data row, which is why the rows can share one key and still expect a
    // list of exactly one record. A check that fails here keeps the test itself from running.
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
    // Done here and not at the end of the tests, because a failed check returns from its test
    // early.
    void cleanup() { m_svc.reset(); }

    // In each row "first" and "repeat" differ in the field named by "changedKey", so the test can
    // tell which of the two bodies the record ended up with.
    void repeatedCreateGivesTheSameRecord_data()
    {
        QTest::addColumn<QString>("createPath");
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("repeat");
        QTest::addColumn<QString>("changedKey");
        QTest::newRow("tables") << "/api/tables"
                                << "/api/tables" << QJsonObject{{"table_name", "Table 1"}}
                                << QJsonObject{{"table_name", "Table One"}} << "table_name";
        QTest::newRow("price lists") << "/api/pricelists"
                                     << "/api/pricelists" << QJsonObject{{"game_type", "Frame"}, {"cost", 200.0}}
                                     << QJsonObject{{"game_type", "Frame"}, {"cost", 250.0}} << "cost";
        QTest::newRow("products")
            << "/api/products"
            << "/api/products"
            << QJsonObject{{"name", "Cola"}, {"cost", 80.0}, {"category", "Drinks"}, {"quantity", 24}}
            // The stock is moved only by booked changes: the repeat's count is not taken.
            << QJsonObject{{"name", "Cola"}, {"cost", 85.0}, {"category", "Drinks"}, {"quantity", 22}} << "cost";
        // Expenses, members and games are created on one path and listed on another, hence the two
        // path columns.
        QTest::newRow("expenses") << "/api/expenses"
                                  << "/api/allexpenses"
                                  << QJsonObject{{"name", "Bulbs"}, {"cost", 1200.0}, {"date", "2025-03-07"}}
                                  << QJsonObject{{"name", "Bulbs x2"}, {"cost", 1200.0}, {"date", "2025-03-07"}}
                                  << "name";
        QTest::newRow("members") << "/api/memcreate"
                                 << "/api/allmembers" << QJsonObject{{"name", "Bilal"}}
                                 << QJsonObject{{"name", "Bilal Khan"}} << "name";
        // The first send has no end_time and the repeat has one: the game ended between the two.
        QTest::newRow("games") << "/api/gameend/3"
                               << "/api/all" << gameBody() << gameBody(QStringLiteral("2025-03-07 09:45:00"))
                               << "end_time";
    }
    void repeatedCreateGivesTheSameRecord()
    {
        QFETCH(QString, createPath);
        QFETCH(QString, listPath);
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, repeat);
        QFETCH(QString, changedKey);
        const QByteArray key = "device-1:thing:7";

        const ApiResult made = post(createPath, first, key, m_a);
        QCOMPARE(made.status, 201);
        // The answer of the first was lost; the client sends the row as it now stands.
        const ApiResult again = post(createPath, repeat, key, m_a);
        // Either status will do for a repeat; what counts is the id compared next.
        QVERIFY2(again.status == 200 || again.status == 201, again.body.constData());
        QCOMPARE(idOf(again), idOf(made));

        const QJsonArray all = list(listPath, m_a);
        QCOMPARE(all.size(), 1);
        const QJsonObject listed = all.at(0).toObject();
        QCOMPARE(listed.value(QStringLiteral("idempotency_key")).toString(), QString::fromLatin1(key));
        // The repeat is not just dropped: its newer value is stored in the existing record. For
        // tables, "Table 1" is made first and the one listed row then reads "Table One".
        QCOMPARE(listed.value(changedKey), repeat.value(changedKey));

        // Without a key, or with another, a create is a new record as ever.
        QCOMPARE(post(createPath, first, QByteArray(), m_a).status, 201);
        QVERIFY(idOf(post(createPath, first, "device-1:thing:8", m_a)) != idOf(made));
        // One record from the key sent twice, one without a key and one with the other key make 3.
        QCOMPARE(list(listPath, m_a).size(), 3);
        // Another club's key space is its own.
        QVERIFY(idOf(post(createPath, first, key, m_b)) != idOf(made));
        QCOMPARE(list(listPath, m_b).size(), 1);
        // Still 3: the create in the other club neither added to this one nor took from it.
        QCOMPARE(list(listPath, m_a).size(), 3);
    }

    void paymentIsBookedOnce()
    {
        const qint64 member = idOf(post(QStringLiteral("/api/memcreate"), {{"name", "Ali"}}, QByteArray(), m_a));
        // Gives the member a balance to pay from: 1500 - 500 leaves 1000, and the repeat must
        // leave it at 1000, not 500.
        QCOMPARE(m_svc
                     ->call("PUT", QStringLiteral("/api/updatemem/%1").arg(member),
                            {{"name", "Ali"}, {"current_balance", 1500.0}}, m_a)
                     .status,
                 200);
        const QString path = QStringLiteral("/api/paymentmem/%1").arg(member);

        const ApiResult paid = post(path, {{"amount", 500.0}}, "device-1:payment:3-1", m_a);
        QCOMPARE(paid.status, 200);
        QCOMPARE(paid.json.value(QStringLiteral("new_balance")).toDouble(), 1000.0);
        const ApiResult again = post(path, {{"amount", 500.0}}, "device-1:payment:3-1", m_a);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value(QStringLiteral("new_balance")).toDouble(), 1000.0);
        QCOMPARE(
            again.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("current_balance")).toDouble(),
            1000.0);
        // Sent again with a body that would be refused now: still booked once, answered as then.
        const ApiResult garbled = post(path, {{"amount", -1.0}}, "device-1:payment:3-1", m_a);
        // A payment of -1 gets the first answer, so the key has to be recognised before the amount
        // is judged.
        QCOMPARE(garbled.status, 200);
        QCOMPARE(garbled.json.value(QStringLiteral("new_balance")).toDouble(), 1000.0);
        // A new payment of the same amount is a new booking.
        QCOMPARE(post(path, {{"amount", 500.0}}, "device-1:payment:3-2", m_a)
                     .json.value(QStringLiteral("new_balance"))
                     .toDouble(),
                 500.0);
        // Taking the first entry is sound only because the club has a single member until the
        // second is made below.
        const QJsonObject listed = list(QStringLiteral("/api/allmembers"), m_a).at(0).toObject();
        QCOMPARE(listed.value(QStringLiteral("current_balance")).toDouble(), 500.0);
        int payments = 0;
        // Counts only entries of type "payment", as the log may hold others; each comparison adds
        // 0 or 1.
        for (const QJsonValue &e : listed.value(QStringLiteral("history_log")).toArray())
            payments += e.toObject().value(QStringLiteral("type")).toString() == QLatin1String("payment");
        // Four requests were sent under two keys, so two bookings.
        QCOMPARE(payments, 2);

        // The key of one member's payment does not book another's.
        const qint64 other = idOf(post(QStringLiteral("/api/memcreate"), {{"name", "Bilal"}}, QByteArray(), m_a));
        // Refused outright, rather than answered with the first member's booking.
        QCOMPARE(post(QStringLiteral("/api/paymentmem/%1").arg(other), {{"amount", 500.0}}, "device-1:payment:3-1", m_a)
                     .status,
                 422);
    }

    void unreadableKeyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("too long") << QByteArray(201, 'k');
        QTest::newRow("blank inside") << QByteArray("device 1:table:7");
    }
    void unreadableKeyIsRefused()
    {
        QFETCH(QByteArray, key);
        // The body is one that is accepted elsewhere, so the refusal can only come from the key.
        const ApiResult r = post(QStringLiteral("/api/tables"), {{"table_name", "Table 1"}}, key, m_a);
        QCOMPARE(r.status, 422);
        // The refusal comes before anything is stored.
        QCOMPARE(list(QStringLiteral("/api/tables"), m_a).size(), 0);
    }

    // A resend naming a game the club no longer has is not found, and makes nothing.
    void resendOfADeletedGameIsNotFound()
    {
        const qint64 game = idOf(post(QStringLiteral("/api/gameend/3"), gameBody(), "device-1:game:1", m_a));
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/delete/%1").arg(game), {}, m_a).status, 200);
        QJsonObject body = gameBody(QStringLiteral("2025-03-07 09:45:00"));
        // Sent without a key below, so server_id alone ties this body to the deleted game.
        body.insert(QStringLiteral("server_id"), game);
        QCOMPARE(post(QStringLiteral("/api/gameend/3"), body, QByteArray(), m_a).status, 404);
        QCOMPARE(list(QStringLiteral("/api/all"), m_a).size(), 0);
    }
};

// Provides a main() with an event loop but no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestServiceIdempotency)
#include "tst_service_idempotency.moc"
