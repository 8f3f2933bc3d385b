// Club data on the service: every endpoint family's round trip, isolation between clubs, bad
// input, the members' ledger, games sent again by their id, and the update feed.

#include "Database.h"
#include "TestService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>

namespace {

// Builds an object from a braced list of key and value pairs, so request bodies can be written
// inline. A key given twice keeps its last value, because insert replaces.
QJsonObject obj(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject o;
    for (const auto &f : fields)
        o.insert(f.first, f.second);
    return o;
}

// A valid game that is still running: it has no end_time, no status and no refs flag. Tests add
// those fields to turn it into an ended, paid or service-numbered game. The amounts agree with
// each other: two colas at 120 make the 240 of the product line, and the 300 of game_total stands
// apart from them.
QJsonObject gameBody(const QString &start = QStringLiteral("2025-03-07 09:05:00"))
{
    return obj({{QStringLiteral("start_time"), start},
                {QStringLiteral("game_total"), 300.0},
                {QStringLiteral("products"), QJsonArray{obj({{QStringLiteral("productId"), 1},
                                                             {QStringLiteral("name"), QStringLiteral("Cola")},
                                                             {QStringLiteral("quantity"), 2},
                                                             {QStringLiteral("unit_cost"), 120.0},
                                                             {QStringLiteral("total_cost"), 240.0}})}},
                {QStringLiteral("member_ids"), QJsonArray{3}},
                {QStringLiteral("game_type"), QStringLiteral("Century")},
                {QStringLiteral("player_mode"), QStringLiteral("Single")},
                {QStringLiteral("price_per_minute"), 300.0}});
}

// These are the lists that snapshot() compares and that listsShowOnlyTheClubsOwnRecords() walks.
// The latter expects exactly one record of club A in each, so a path added here also needs a
// record made in init(). The history is that of table 3 because init() sends its game there.
const QStringList kListPaths = {QStringLiteral("/api/tables"),         QStringLiteral("/api/pricelists"),
                                QStringLiteral("/api/products"),       QStringLiteral("/api/allexpenses"),
                                QStringLiteral("/api/allmembers"),     QStringLiteral("/api/all"),
                                QStringLiteral("/api/table-history/3")};

} // namespace

// Every test, and every data row, gets its own service with two clubs, A and B, and one record of
// each family owned by A. The usual pattern is to take a snapshot of what A sees, send a request
// that must be refused, and compare the snapshot again. Requests go through m_svc over HTTP; a few
// stock checks read the service's database directly.
class TestServiceClubData : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that cleanup() can destroy one service and init() can build the next for
    // each test.
    std::unique_ptr<TestService> m_svc;
    QByteArray m_a, m_b; // tokens of club A and club B
    // The keys double as placeholder names: withIds() replaces {table} in a path with the value
    // stored under "table".
    QHash<QString, qint64> m_ids; // one record of each family, owned by club A

    // Failures are only logged here, because a helper that returns a value cannot use QCOMPARE. A
    // failed request gives an empty array, so the caller's check on size or content then fails,
    // with the warning explaining why.
    QJsonArray list(const QString &path, const QByteArray &token)
    {
        const ApiResult r = m_svc->call("GET", path, {}, token);
        if (r.status != 200 || r.json.value(QStringLiteral("status")) != QJsonValue(true))
            qWarning() << "list failed" << path << r.status << r.body;
        return r.json.value(QStringLiteral("data")).toArray();
    }
    // Answers 0 when the reply has no id, which is why callers check for a value above 0. Anything
    // but 201 is logged, including a 200 that would mean an existing record was updated instead of
    // a new one made.
    qint64 create(const QString &path, const QJsonObject &body, const QByteArray &token)
    {
        const ApiResult r = m_svc->call("POST", path, body, token);
        if (r.status != 201)
            qWarning() << "create failed" << path << r.status << r.body;
        return r.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    }
    // Everything club A can see, to prove a refused request changed nothing.
    QByteArray snapshot()
    {
        // QJsonObject keeps its keys sorted, so the same data always gives the same bytes and two
        // snapshots can be compared directly. The order of the records counts too. The profile is
        // added as the raw body, since it is one object and not a list.
        QByteArray all;
        for (const QString &path : kListPaths)
            all += QJsonDocument(list(path, m_a)).toJson(QJsonDocument::Compact) + '\n';
        all += m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_a).body;
        return all;
    }
    // Works on its own copy of the text. With a table id of 1, "/api/tables/{table}" becomes
    // "/api/tables/1". Only the exact names from m_ids with their braces are replaced, so the
    // method can also be run over JSON bodies without harming their own braces.
    QString withIds(QString path) const
    {
        for (auto it = m_ids.begin(); it != m_ids.end(); ++it)
            path.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
        return path;
    }

private slots:
    void init()
    {
        // A new service for each test keeps ids, stock and ledgers from leaking between tests, so
        // numbers such as the opening stock of 24 can be relied on.
        m_svc = std::make_unique<TestService>();
        QVERIFY(m_svc->isRunning());
        m_svc->createClub(QStringLiteral("a@club.pk"));
        m_svc->createClub(QStringLiteral("b@club.pk"));
        m_a = m_svc->login(QStringLiteral("a@club.pk"));
        m_b = m_svc->login(QStringLiteral("b@club.pk"));
        // Checked before the records are made: with an empty token every create below would fail
        // and hide the real cause.
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty());
        m_ids.clear();
        m_ids[QStringLiteral("table")] = create(
            QStringLiteral("/api/tables"),
            obj({{QStringLiteral("table_name"), QStringLiteral("Table 1")}, {QStringLiteral("default_minutes"), 60}}),
            m_a);
        m_ids[QStringLiteral("pricelist")] = create(QStringLiteral("/api/pricelists"),
                                                    obj({{QStringLiteral("game_type"), QStringLiteral("Century")},
                                                         {QStringLiteral("cost"), 300},
                                                         {QStringLiteral("rate_type"), QStringLiteral("fixed")}}),
                                                    m_a);
        // The opening stock of 24 is the starting point for the sums in the stock tests.
        m_ids[QStringLiteral("product")] = create(QStringLiteral("/api/products"),
                                                  obj({{QStringLiteral("name"), QStringLiteral("Cola")},
                                                       {QStringLiteral("cost"), 120},
                                                       {QStringLiteral("category"), QStringLiteral("Drinks")},
                                                       {QStringLiteral("quantity"), 24}}),
                                                  m_a);
        m_ids[QStringLiteral("expense")] = create(QStringLiteral("/api/expenses"),
                                                  obj({{QStringLiteral("name"), QStringLiteral("Chalk")},
                                                       {QStringLiteral("cost"), 500},
                                                       {QStringLiteral("date"), QStringLiteral("2025-03-07")}}),
                                                  m_a);
        m_ids[QStringLiteral("member")] = create(QStringLiteral("/api/memcreate"),
                                                 obj({{QStringLiteral("name"), QStringLiteral("Bilal")},
                                                      {QStringLiteral("number"), QStringLiteral("+923001112233")}}),
                                                 m_a);
        // Sent without the refs flag, so the 3 is a table number of the counter's own and not the
        // id of the table created above.
        m_ids[QStringLiteral("game")] = create(QStringLiteral("/api/gameend/3"), gameBody(), m_a);
        // Names the family whose record could not be made, so a broken endpoint shows up here and
        // not as an odd failure in some later check.
        for (auto it = m_ids.begin(); it != m_ids.end(); ++it)
            QVERIFY2(it.value() > 0, qPrintable(it.key()));
    }
    void cleanup() { m_svc.reset(); }

    // One row for each family that can be listed, created, changed and deleted. The four paths are
    // separate columns because expenses and members use a different path for each action, while
    // tables, price lists and products share one. %1 stands for the id, filled in once the record
    // exists.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<QString>("createPath");
        QTest::addColumn<QString>("updatePath");
        QTest::addColumn<QString>("deletePath");
        QTest::addColumn<QJsonObject>("created");
        QTest::addColumn<QJsonObject>("updated");
        // The update sends null for the minutes, and the list must then carry an explicit null: a
        // field missing from the answer reads as undefined, which does not equal null.
        QTest::newRow("tables") << "/api/tables"
                                << "/api/tables"
                                << "/api/tables/%1"
                                << "/api/tables/%1"
                                << obj({{QStringLiteral("table_name"), QStringLiteral("Table 9")},
                                        {QStringLiteral("default_minutes"), 45}})
                                << obj({{QStringLiteral("table_name"), QStringLiteral("VIP")},
                                        {QStringLiteral("default_minutes"), QJsonValue::Null}});
        // The cost of 200.5 checks that fractions survive storage, and the update switches the
        // rate type as well, so both permitted values are stored once.
        QTest::newRow("price lists") << "/api/pricelists"
                                     << "/api/pricelists"
                                     << "/api/pricelists/%1"
                                     << "/api/pricelists/%1"
                                     << obj({{QStringLiteral("game_type"), QStringLiteral("Single Red")},
                                             {QStringLiteral("cost"), 200.5},
                                             {QStringLiteral("rate_type"), QStringLiteral("fixed")}})
                                     << obj({{QStringLiteral("game_type"), QStringLiteral("Practice")},
                                             {QStringLiteral("cost"), 10.0},
                                             {QStringLiteral("rate_type"), QStringLiteral("per_minute")}});
        // The update takes the stock from 30 to 0, so zero has to be kept as a real count and not
        // taken for a missing field.
        QTest::newRow("products") << "/api/products"
                                  << "/api/products"
                                  << "/api/products/%1"
                                  << "/api/products/%1"
                                  << obj({{QStringLiteral("name"), QStringLiteral("Chips")},
                                          {QStringLiteral("cost"), 70.0},
                                          {QStringLiteral("category"), QStringLiteral("Snacks")},
                                          {QStringLiteral("quantity"), 30}})
                                  << obj({{QStringLiteral("name"), QStringLiteral("Chips")},
                                          {QStringLiteral("cost"), 80.0},
                                          {QStringLiteral("category"), QStringLiteral("Snacks")},
                                          {QStringLiteral("quantity"), 0}});
        QTest::newRow("expenses") << "/api/allexpenses"
                                  << "/api/expenses"
                                  << "/api/updateexpenses/%1"
                                  << "/api/deleteexpenses/%1"
                                  << obj({{QStringLiteral("name"), QStringLiteral("Cloth")},
                                          {QStringLiteral("cost"), 15000.0},
                                          {QStringLiteral("date"), QStringLiteral("2025-03-08")}})
                                  << obj({{QStringLiteral("name"), QStringLiteral("Table cloth")},
                                          {QStringLiteral("cost"), 14500.0},
                                          {QStringLiteral("date"), QStringLiteral("2025-03-09")}});
        // Created with a name alone, which shows that number and balance are optional. The update
        // then fills both in.
        QTest::newRow("members") << "/api/allmembers"
                                 << "/api/memcreate"
                                 << "/api/updatemem/%1"
                                 << "/api/deletemember/%1" << obj({{QStringLiteral("name"), QStringLiteral("Usman")}})
                                 << obj({{QStringLiteral("name"), QStringLiteral("Usman Tariq")},
                                         {QStringLiteral("number"), QStringLiteral("+923334445566")},
                                         {QStringLiteral("current_balance"), 0.0}});
    }
    // Follows one record through create, list, change and delete, and checks each step against the
    // list rather than against the answer to the request. That proves the change was stored and
    // not merely echoed.
    void roundTrip()
    {
        QFETCH(QString, listPath);
        QFETCH(QString, createPath);
        QFETCH(QString, updatePath);
        QFETCH(QString, deletePath);
        QFETCH(QJsonObject, created);
        QFETCH(QJsonObject, updated);
        // Fetches the list anew on every call, so it sees the state after the latest request. An
        // empty object means the record is not listed, which the check after the delete relies on.
        const auto find = [&](qint64 id) {
            for (const QJsonValue &v : list(listPath, m_a))
                if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                    return v.toObject();
            return QJsonObject();
        };
        // Compares only the fields that were sent, since the listed record also carries its id,
        // its club and its timestamps. The first difference is logged with both values, because
        // the plain true or false would not tell which field failed.
        const auto matches = [](const QJsonObject &item, const QJsonObject &expected) {
            for (auto it = expected.begin(); it != expected.end(); ++it)
                if (item.value(it.key()) != it.value()) {
                    qWarning() << it.key() << item.value(it.key()) << "!=" << it.value();
                    return false;
                }
            return true;
        };

        const ApiResult made = m_svc->call("POST", createPath, created, m_a);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.json.value(QStringLiteral("status")), QJsonValue(true));
        const qint64 id = made.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(id > 0);
        const QJsonObject listed = find(id);
        QVERIFY(matches(listed, created));
        // The record must carry the id of the club the token belongs to. The request body never
        // names a club, so the service has to take it from the token.
        QCOMPARE(listed.value(QStringLiteral("snooker_club_id")).toInteger(),
                 m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_a)
                     .json.value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toInteger());
        QVERIFY(!listed.value(QStringLiteral("created_at")).toString().isEmpty());
        QVERIFY(!listed.value(QStringLiteral("updated_at")).toString().isEmpty());

        const ApiResult changed = m_svc->call("PUT", updatePath.arg(id), updated, m_a);
        QCOMPARE(changed.status, 200);
        // Takes a fresh look at the list, so an update that answered 200 without storing anything
        // fails here.
        QVERIFY(matches(find(id), updated));

        QCOMPARE(m_svc->call("DELETE", deletePath.arg(id), {}, m_a).status, 200);
        QVERIFY(find(id).isEmpty());
        // A deleted record answers the same 404 to a second delete and to an update, so neither
        // request can quietly succeed or bring the record back.
        QCOMPARE(m_svc->call("DELETE", deletePath.arg(id), {}, m_a).status, 404);
        QCOMPARE(m_svc->call("PUT", updatePath.arg(id), updated, m_a).status, 404);

        // Ids are never handed out twice, so a stale id on a device never names a new record.
        const qint64 next = m_svc->call("POST", createPath, created, m_a)
                                .json.value(QStringLiteral("data"))
                                .toObject()
                                .value(QStringLiteral("id"))
                                .toInteger();
        // The new record is made right after the newest one was deleted, which is the case where
        // numbering by the highest existing id would give the same number again.
        QVERIFY(next > id);
    }

    // Each row is sent by club B for a record of club A. The bodies are complete and valid, so the
    // refusal has to come from the ownership check: an invalid body would answer 422 and prove
    // nothing about isolation.
    void otherClubsRecordsAreNotFound_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject table = obj({{QStringLiteral("table_name"), QStringLiteral("Taken")}});
        const QJsonObject price = obj({{QStringLiteral("game_type"), QStringLiteral("X")},
                                       {QStringLiteral("cost"), 1},
                                       {QStringLiteral("rate_type"), QStringLiteral("fixed")}});
        const QJsonObject product = obj({{QStringLiteral("name"), QStringLiteral("X")},
                                         {QStringLiteral("cost"), 1},
                                         {QStringLiteral("category"), QStringLiteral("X")},
                                         {QStringLiteral("quantity"), 0}});
        const QJsonObject expense = obj({{QStringLiteral("name"), QStringLiteral("X")},
                                         {QStringLiteral("cost"), 1},
                                         {QStringLiteral("date"), QStringLiteral("2025-01-01")}});
        // The balance of 99999 is far from the seeded member's, so a write that slipped through
        // would show clearly in the snapshot.
        const QJsonObject member = obj(
            {{QStringLiteral("name"), QStringLiteral("X")}, {QStringLiteral("current_balance"), 99999}});
        QTest::newRow("table show") << QByteArray("GET") << "/api/tables/{table}" << QJsonObject();
        QTest::newRow("table update") << QByteArray("PUT") << "/api/tables/{table}" << table;
        QTest::newRow("table delete") << QByteArray("DELETE") << "/api/tables/{table}" << QJsonObject();
        QTest::newRow("price list update") << QByteArray("PUT") << "/api/pricelists/{pricelist}" << price;
        QTest::newRow("price list delete") << QByteArray("DELETE") << "/api/pricelists/{pricelist}" << QJsonObject();
        QTest::newRow("product update") << QByteArray("PUT") << "/api/products/{product}" << product;
        QTest::newRow("product delete") << QByteArray("DELETE") << "/api/products/{product}" << QJsonObject();
        QTest::newRow("expense update") << QByteArray("PUT") << "/api/updateexpenses/{expense}" << expense;
        QTest::newRow("expense delete") << QByteArray("DELETE") << "/api/deleteexpenses/{expense}" << QJsonObject();
        QTest::newRow("member show") << QByteArray("GET") << "/api/singlemember/{member}" << QJsonObject();
        QTest::newRow("member update") << QByteArray("PUT") << "/api/updatemem/{member}" << member;
        QTest::newRow("member delete") << QByteArray("DELETE") << "/api/deletemember/{member}" << QJsonObject();
        QTest::newRow("member payment") << QByteArray("POST") << "/api/paymentmem/{member}"
                                        << obj({{QStringLiteral("amount"), 100}});
        QTest::newRow("game delete") << QByteArray("DELETE") << "/api/delete/{game}" << QJsonObject();
    }
    // Answers 404 and not 403, so club B cannot tell a record of another club from one that does
    // not exist.
    void otherClubsRecordsAreNotFound()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // Taken with club A's token, since it is A's data that must stay as it was.
        const QByteArray before = snapshot();
        const ApiResult r = m_svc->call(method, withIds(path), body, m_b);
        QCOMPARE(r.status, 404);
        QVERIFY(r.isJson);
        // The first word of the message differs by family, as in "Member not found.", so only the
        // ending is compared.
        QVERIFY(r.message().endsWith(QStringLiteral("not found.")));
        QCOMPARE(snapshot(), before);
        // The owner still reaches it.
        if (method == "GET")
            QCOMPARE(m_svc->call(method, withIds(path), body, m_a).status, 200);
    }

    // Another club's game id answers exactly like a game that does not exist.
    void otherClubsGameIdIsNotFound()
    {
        const QByteArray before = snapshot();
        // The start time differs from the seeded game's and the status is paid, so a wrong update
        // of A's game would alter the snapshot.
        QJsonObject body = gameBody(QStringLiteral("2025-04-01 10:00:00"));
        // Naming a server_id turns the post into an update of that game. Here it is the id of A's
        // game, sent with B's token.
        body.insert(QStringLiteral("server_id"), m_ids.value(QStringLiteral("game")));
        body.insert(QStringLiteral("status"), QStringLiteral("paid"));
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/gameend/3"), body, m_b);
        QCOMPARE(r.status, 404);
        QCOMPARE(snapshot(), before);
        // The unknown id must not fall back to creating a game either, so club B still has none.
        QCOMPARE(list(QStringLiteral("/api/all"), m_b).size(), 0);
    }

    // Relies on init() giving club A one record for every path and club B nothing. A list that
    // forgot to filter by club would show one record to B as well.
    void listsShowOnlyTheClubsOwnRecords()
    {
        for (const QString &path : kListPaths) {
            QCOMPARE(list(path, m_a).size(), 1);
            QCOMPARE(list(path, m_b).size(), 0);
        }
        // The profile answered is always the token's own club.
        for (const auto &[token, email] :
             {qMakePair(m_a, QStringLiteral("a@club.pk")), qMakePair(m_b, QStringLiteral("b@club.pk"))})
            QCOMPARE(m_svc->call("GET", QStringLiteral("/api/user-data"), {}, token)
                         .json.value(QStringLiteral("data"))
                         .toObject()
                         .value(QStringLiteral("email"))
                         .toString(),
                     email);
    }

    // The bodies are raw bytes and not JSON objects, because several rows send text that no JSON
    // object could express. The exact message is part of each row, so changing the wording in the
    // service means changing it here as well.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Converts plain literals to the column types, which QTest matches exactly. Without it
        // each row would have to spell out its conversions.
        const auto row = [](const char *name, const char *method, const char *path, const char *body, int status,
                            const char *message) {
            QTest::newRow(name) << QByteArray(method) << QString::fromLatin1(path) << QByteArray(body) << status
                                << QString::fromUtf8(message);
        };
        row("malformed JSON", "POST", "/api/tables", "{\"table_name\": ", 422, "The request body is not valid JSON.");
        row("JSON list", "POST", "/api/tables", "[{\"table_name\": \"T\"}]", 422,
            "The request body must be a JSON object.");
        row("malformed JSON on update", "PUT", "/api/tables/{table}", "{table_name: T}", 422,
            "The request body is not valid JSON.");
        row("missing field", "POST", "/api/tables", "{}", 422, "The table name field is required.");
        // Text made of spaces alone counts as missing and gets the same message as an absent
        // field.
        row("blank field", "POST", "/api/tables", "{\"table_name\": \"   \"}", 422,
            "The table name field is required.");
        row("number for text", "POST", "/api/tables", "{\"table_name\": 5}", 422, "The table name field must be text.");
        // Types are not converted: the text "30" is refused even though it could be read as a
        // number. The rows for cost, balance and payment hold the same rule for numbers.
        row("text for whole number", "PUT", "/api/tables/{table}",
            "{\"table_name\": \"T\", \"default_minutes\": \"30\"}", 422,
            "The default minutes field must be a whole number.");
        row("negative minutes", "POST", "/api/tables", "{\"table_name\": \"T\", \"default_minutes\": -5}", 422,
            "The default minutes field must be at least 0.");
        row("text for number", "POST", "/api/pricelists",
            "{\"game_type\": \"C\", \"cost\": \"300\", \"rate_type\": \"fixed\"}", 422,
            "The cost field must be a number.");
        row("unknown rate type", "PUT", "/api/pricelists/{pricelist}",
            "{\"game_type\": \"C\", \"cost\": 3, \"rate_type\": \"hourly\"}", 422,
            "The rate type field must be one of: fixed, per_minute.");
        // 2.5 is a valid JSON number, so it passes as a number and fails only because stock is
        // counted in whole pieces.
        row("fractional quantity", "PUT", "/api/products/{product}",
            "{\"name\": \"C\", \"cost\": 1, \"category\": \"D\", \"quantity\": 2.5}", 422,
            "The quantity field must be a whole number.");
        row("negative cost", "POST", "/api/products",
            "{\"name\": \"C\", \"cost\": -1, \"category\": \"D\", \"quantity\": 2}", 422,
            "The cost field must be at least 0.");
        row("missing category", "POST", "/api/products", "{\"name\": \"C\", \"cost\": 1, \"quantity\": 2}", 422,
            "The category field is required.");
        row("missing date", "PUT", "/api/updateexpenses/{expense}", "{\"name\": \"C\", \"cost\": 1}", 422,
            "The date field is required.");
        row("member without name", "POST", "/api/memcreate", "{\"number\": \"0300\"}", 422,
            "The name field is required.");
        row("text balance", "PUT", "/api/updatemem/{member}", "{\"name\": \"B\", \"current_balance\": \"abc\"}", 422,
            "The current balance field must be a number.");
        // Zero and negative payments fail at different steps, hence the two messages. An amount of
        // -50 already breaks the lower bound of the field, while 0 is within that bound and is
        // refused by the stricter rule for payments.
        row("zero payment", "POST", "/api/paymentmem/{member}", "{\"amount\": 0}", 422,
            "The amount must be greater than 0.");
        row("negative payment", "POST", "/api/paymentmem/{member}", "{\"amount\": -50}", 422,
            "The amount field must be at least 0.");
        row("text payment", "POST", "/api/paymentmem/{member}", "{\"amount\": \"500\"}", 422,
            "The amount field must be a number.");
        row("missing payment", "POST", "/api/paymentmem/{member}", "{}", 422, "The amount field is required.");
        row("game without start", "POST", "/api/gameend/3", "{\"game_type\": \"Century\"}", 422,
            "The start time field is required.");
        // The game type is filled in, so the only thing wrong with this body is the start time.
        row("game start not a time", "POST", "/api/gameend/3", "{\"game_type\": \"C\", \"start_time\": \"yesterday\"}",
            422, "The start time field must be a date and time.");
        row("game member ids of text", "POST", "/api/gameend/3",
            "{\"game_type\": \"C\", \"start_time\": \"2025-03-07 09:05:00\", \"member_ids\": [\"a\"]}", 422,
            "The member ids must be whole numbers.");
        row("game products not a list", "POST", "/api/gameend/3",
            "{\"game_type\": \"C\", \"start_time\": \"2025-03-07 09:05:00\", \"products\": \"cola\"}", 422,
            "The products field must be a list.");
        // The body names the seeded game through {game}, so this is an update of an existing
        // record. The snapshot then proves that the refused status left that game alone.
        row("game status unknown", "POST", "/api/gameend/3",
            "{\"game_type\": \"C\", \"start_time\": \"2025-03-07 09:05:00\", \"status\": \"free\", \"server_id\": {game}}",
            422, "The status field must be one of: unpaid, paid.");
        // The short "Not found." belongs to paths that match no route, and "Member not found." to
        // a known route whose record is missing. An id that is not a number falls in the first
        // group.
        row("unknown route", "GET", "/api/nothing", "", 404, "Not found.");
        row("unknown route with body", "POST", "/api/tablez", "{\"table_name\": \"T\"}", 404, "Not found.");
        row("no such id", "DELETE", "/api/deletemember/999999", "", 404, "Member not found.");
        row("id not a number", "PUT", "/api/tables/abc", "{\"table_name\": \"T\"}", 404, "Not found.");
        // The path exists but not for this method, which is told apart from an unknown path by
        // 405.
        row("wrong method", "PATCH", "/api/tables", "{\"table_name\": \"T\"}", 405, "This method is not allowed here.");
    }
    // Every refusal has the same shape: JSON with status false and a message, whether it comes
    // from parsing, validation or routing. The snapshot shows that none of them stored part of the
    // request.
    void badInput()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QByteArray before = snapshot();
        // Placeholders are replaced in the body as well as in the path. Bodies such as
        // "{table_name: T}" pass through unchanged, since a placeholder needs the closing brace
        // right after its name.
        const ApiResult r = m_svc->raw(method, withIds(path), withIds(QString::fromUtf8(body)).toUtf8(),
                                       "application/json", m_a);
        QCOMPARE(r.status, status);
        QVERIFY(r.isJson);
        QCOMPARE(r.json.value(QStringLiteral("status")), QJsonValue(false));
        QCOMPARE(r.message(), message);
        QCOMPARE(snapshot(), before);
    }

    void oversizedBodiesAreRefused()
    {
        const QByteArray before = snapshot();
        // 1100 times 1024 is 1126400 characters, a little over one mebibyte. The body is otherwise
        // a valid table, so its size is the only reason to refuse it.
        const QJsonObject big = obj({{QStringLiteral("table_name"), QString(1100 * 1024, QLatin1Char('x'))}});
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/tables"), big, m_a);
        QCOMPARE(r.status, 413);
        QCOMPARE(r.message(), QStringLiteral("The request is too large."));
        QCOMPARE(snapshot(), before);

        // Far beyond any limit: refused from the announced length, before the body is read.
        QTcpSocket socket;
        // A plain socket is needed because the length announced has to differ from what is sent,
        // and QNetworkAccessManager would work out the header from the real body.
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_svc->service().port());
        QVERIFY(socket.waitForConnected(5000));
        // Announces 500000000 bytes and sends a single one. A service that waited for the whole
        // body would never answer, so getting a reply at all shows that the decision was made from
        // the header.
        socket.write(
            "POST /api/tables HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 500000000\r\n\r\n{");
        QByteArray answer;
        // The condition is evaluated again on every poll, and each time it appends what has
        // arrived. It also ends when the service closes the connection, since waiting any longer
        // would bring nothing more.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n")
                                     || socket.state() != QAbstractSocket::ConnectedState,
                                 10000);
        // Picks up bytes still waiting in the buffer after the wait has ended.
        answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        QCOMPARE(snapshot(), before);
    }

    // Walks one member's balance through 0, 1500, 1000, 800 and -200 and checks the ledger line of
    // each step. The amount in a line is positive in both directions; its type tells whether the
    // debt grew (khata) or shrank (payment).
    void paymentsAndBalanceChangesWriteTheLedger()
    {
        const QString id = QString::number(m_ids.value(QStringLiteral("member")));
        // Asks the service each time, so the checks see what was stored after the latest request.
        const auto member = [&] {
            return m_svc->call("GET", QStringLiteral("/api/singlemember/") + id, {}, m_a)
                .json.value(QStringLiteral("data"))
                .toObject();
        };
        // Sends name and number along with every balance, because an update that leaves the number
        // out clears it, as the check further down shows.
        const auto setBalance = [&](double balance) {
            return m_svc
                ->call("PUT", QStringLiteral("/api/updatemem/") + id,
                       obj({{QStringLiteral("name"), QStringLiteral("Bilal")},
                            {QStringLiteral("number"), QStringLiteral("+923001112233")},
                            {QStringLiteral("current_balance"), balance}}),
                       m_a)
                .status;
        };
        QCOMPARE(member().value(QStringLiteral("history_log")).toArray().size(), 0);

        // Games settled on khata raise the balance on the device; the ledger shows the debit.
        QCOMPARE(setBalance(1500), 200);
        // The update carries the new balance and not the change, so the service has to work out
        // the difference: 1500 minus 0 gives a khata line of 1500.
        QJsonArray log = member().value(QStringLiteral("history_log")).toArray();
        QCOMPARE(log.size(), 1);
        QJsonObject entry = log.at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("type")).toString(), QStringLiteral("khata"));
        QCOMPARE(entry.value(QStringLiteral("amount")).toDouble(), 1500.0);
        QCOMPARE(entry.value(QStringLiteral("balance_after")).toDouble(), 1500.0);
        QVERIFY(
            QDateTime::fromString(entry.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .isValid());
        QVERIFY(!entry.value(QStringLiteral("description")).toString().isEmpty());

        // The same balance again, or an edit without one, adds no line.
        QCOMPARE(setBalance(1500), 200);
        // Leaving out a field means different things: a missing balance keeps the old one, while a
        // missing number is cleared. The next checks hold both rules.
        QCOMPARE(m_svc
                     ->call("PUT", QStringLiteral("/api/updatemem/") + id,
                            obj({{QStringLiteral("name"), QStringLiteral("Bilal")}}), m_a)
                     .status,
                 200);
        QCOMPARE(member().value(QStringLiteral("history_log")).toArray().size(), 1);
        QCOMPARE(member().value(QStringLiteral("current_balance")).toDouble(), 1500.0);
        QCOMPARE(member().value(QStringLiteral("number")), QJsonValue(QJsonValue::Null)); // left out: cleared

        // A payment names the amount and not the resulting balance: 1500 less 500 leaves 1000. The
        // answer gives new_balance at its top level and not inside data.
        const ApiResult paid = m_svc->call("POST", QStringLiteral("/api/paymentmem/") + id,
                                           obj({{QStringLiteral("amount"), 500.0}}), m_a);
        QCOMPARE(paid.status, 200);
        QCOMPARE(paid.json.value(QStringLiteral("new_balance")).toDouble(), 1000.0);
        log = member().value(QStringLiteral("history_log")).toArray();
        QCOMPARE(log.size(), 2);
        entry = log.at(0).toObject(); // newest first
        QCOMPARE(entry.value(QStringLiteral("type")).toString(), QStringLiteral("payment"));
        QCOMPARE(entry.value(QStringLiteral("amount")).toDouble(), 500.0);
        QCOMPARE(entry.value(QStringLiteral("balance_after")).toDouble(), 1000.0);
        QCOMPARE(member().value(QStringLiteral("current_balance")).toDouble(), 1000.0);

        // A balance lowered by hand shows as money off the dues.
        QCOMPARE(setBalance(800), 200);
        // Going from 1000 to 800 is booked as a payment of 200, although it came through the
        // update and not through the payment endpoint.
        entry = member().value(QStringLiteral("history_log")).toArray().at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("type")).toString(), QStringLiteral("payment"));
        QCOMPARE(entry.value(QStringLiteral("amount")).toDouble(), 200.0);
        QCOMPARE(entry.value(QStringLiteral("balance_after")).toDouble(), 800.0);

        // Paying more than is owed leaves the club holding credit.
        QCOMPARE(
            m_svc->call("POST", QStringLiteral("/api/paymentmem/") + id, obj({{QStringLiteral("amount"), 1000}}), m_a)
                .json.value(QStringLiteral("new_balance"))
                .toDouble(),
            -200.0);
        QCOMPARE(member().value(QStringLiteral("current_balance")).toDouble(), -200.0);

        // The list carries the same history.
        const QJsonObject listed = list(QStringLiteral("/api/allmembers"), m_a).at(0).toObject();
        // Four lines: the khata of 1500 and the payments of 500, 200 and 1000. The repeated
        // balance and the edit without one added nothing.
        QCOMPARE(listed.value(QStringLiteral("history_log")).toArray().size(), 4);
    }

    // A product's stock moves by booked changes: each once, whatever is sent twice, and
    // the stock is always the sum of its log.
    ApiResult moveStock(qint64 product, const QString &kind, qint64 quantity, const QByteArray &key,
                        const QByteArray &token)
    {
        // The header is left out entirely for an empty key, which is how the "no key" row tests a
        // request without one. Though this helper stands among the slots, QTest does not run it as
        // a test, because it takes arguments and returns a value.
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!key.isEmpty())
            headers.append({"Idempotency-Key", key});
        return m_svc->raw("POST", QStringLiteral("/api/products/%1/stock-changes").arg(product),
                          QJsonDocument(obj({{QStringLiteral("kind"), kind}, {QStringLiteral("quantity"), quantity}}))
                              .toJson(QJsonDocument::Compact),
                          "application/json", token, headers);
    }
    qint64 stockOf(qint64 product)
    {
        // The fallback of -999 keeps a failed request apart from a real stock of 0 or one below
        // zero; none of the tests reach that number.
        return m_svc->call("GET", QStringLiteral("/api/products/%1").arg(product), {}, m_a)
            .json.value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("quantity"))
            .toInteger(-999);
    }
    qint64 loggedStockOf(qint64 product)
    {
        // Reads the log table in the service's own database, so the stock the API reports is
        // checked against an independent sum. SUM over no rows is NULL, which COALESCE turns into
        // 0.
        return m_svc->service()
            .database()
            .scalar(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM stock_log WHERE product_id = ?"), {product})
            .toLongLong();
    }

    // The stock of one product runs 24, 22, 27, -3, 10 and 7, and at key points it is compared
    // with the sum of its log. Later steps depend on earlier ones, so a move added in the middle
    // changes the numbers that follow and the final count of log rows.
    void stockChangesAreBookedOnceAndAddUp()
    {
        const qint64 cola = m_ids.value(QStringLiteral("product"));
        QCOMPARE(loggedStockOf(cola), 24); // the opening stock is the first move

        // The quantity is signed: a sale is negative and a receipt positive. The key names this
        // one sale, whoever sends it again.
        ApiResult sold = moveStock(cola, QStringLiteral("sale"), -2, "counter-a-sale-1", m_a);
        QCOMPARE(sold.status, 200);
        QCOMPARE(sold.message(), QStringLiteral("Stock recorded"));
        QCOMPARE(sold.json.value(QStringLiteral("status")), QJsonValue(true));
        QCOMPARE(sold.json.value(QStringLiteral("new_quantity")).toInteger(), 22);
        QCOMPARE(sold.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("quantity")).toInteger(), 22);

        // Sent again (its answer was lost): answered as then, booked once.
        QCOMPARE(moveStock(cola, QStringLiteral("receipt"), 5, "counter-b-receipt-1", m_a).status, 200);
        // Same key, sent after the receipt. The answer still says 22, the stock right after the
        // first booking, although the stock is now 27.
        sold = moveStock(cola, QStringLiteral("sale"), -2, "counter-a-sale-1", m_a);
        QCOMPARE(sold.status, 200);
        QCOMPARE(sold.json.value(QStringLiteral("new_quantity")).toInteger(), 22);
        // 24 less 2 plus 5 is 27. Booking the repeated sale a second time would have given 25.
        QCOMPARE(stockOf(cola), 27);

        // Two counters sold the last bottles while offline: both sales happened.
        QCOMPARE(moveStock(cola, QStringLiteral("sale"), -30, "counter-a-sale-2", m_a)
                     .json.value(QStringLiteral("new_quantity"))
                     .toInteger(),
                 -3);
        QCOMPARE(moveStock(cola, QStringLiteral("correction"), 13, "counter-b-correction-1", m_a).status, 200);
        QCOMPARE(stockOf(cola), 10);
        QCOMPARE(loggedStockOf(cola), 10);

        // An edit from a newer counter leaves the stock out and does not touch it.
        const QJsonObject renamed = obj({{QStringLiteral("name"), QStringLiteral("Cola 300ml")},
                                         {QStringLiteral("cost"), 130},
                                         {QStringLiteral("category"), QStringLiteral("Drinks")}});
        QCOMPARE(m_svc->call("PUT", QStringLiteral("/api/products/%1").arg(cola), renamed, m_a).status, 200);
        QCOMPARE(stockOf(cola), 10);

        // An older counter sends the stock it sees: the difference is booked as a correction.
        QJsonObject older = renamed;
        // The counter reports 7 while the stock is 10, so the service books a correction of -3.
        // Going through the log this way keeps its sum equal to the stock.
        older.insert(QStringLiteral("quantity"), 7);
        QCOMPARE(m_svc->call("PUT", QStringLiteral("/api/products/%1").arg(cola), older, m_a).status, 200);
        QCOMPARE(stockOf(cola), 7);
        QCOMPARE(loggedStockOf(cola), 7);
        // Sorting by falling id puts the newest row first, so this reads the kind of the move that
        // the update has just booked.
        QCOMPARE(m_svc->service()
                     .database()
                     .scalar(QStringLiteral("SELECT kind FROM stock_log WHERE product_id = ? ORDER BY id DESC"), {cola})
                     .toString(),
                 QStringLiteral("correction"));
        // The same count again books nothing.
        QCOMPARE(m_svc->call("PUT", QStringLiteral("/api/products/%1").arg(cola), older, m_a).status, 200);
        // The six rows are the opening 24, the sale of 2, the receipt of 5, the sale of 30, the
        // correction of 13 and the correction of -3. The repeated sale, the rename and the
        // unchanged count added none.
        QCOMPARE(m_svc->service()
                     .database()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM stock_log WHERE product_id = ?"), {cola})
                     .toInt(),
                 6);

        // A create repeated with the same key keeps the stock moved since.
        const QJsonObject chips = obj({{QStringLiteral("name"), QStringLiteral("Chips")},
                                       {QStringLiteral("cost"), 50},
                                       {QStringLiteral("category"), QStringLiteral("Snacks")},
                                       {QStringLiteral("quantity"), 10}});
        // The same key and the same bytes are used for both creates, as a counter would do when
        // the first answer was lost.
        const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "dev-product-9"}};
        const QByteArray body = QJsonDocument(chips).toJson(QJsonDocument::Compact);
        const ApiResult made = m_svc->raw("POST", QStringLiteral("/api/products"), body, "application/json", m_a, key);
        QCOMPARE(made.status, 201);
        const qint64 chipsId =
            made.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
        QCOMPARE(moveStock(chipsId, QStringLiteral("sale"), -4, "counter-b-sale-9", m_a).status, 200);
        // The repeat answers 201 like the first time, so the counter cannot tell the difference
        // and needs no special case.
        QCOMPARE(m_svc->raw("POST", QStringLiteral("/api/products"), body, "application/json", m_a, key).status, 201);
        // 10 less 4 is 6. Had the repeated create written its quantity again, the stock would be
        // back at 10 and the sale lost.
        QCOMPARE(stockOf(chipsId), 6);
        QCOMPARE(loggedStockOf(chipsId), 6);
    }

    // Each row breaks one rule and is valid otherwise. Every row with a key has one of its own, so
    // no row is refused for a reused key except the one that tests it.
    void stockChangesRefused_data()
    {
        // A word and not an id, because the products are made only when the test runs.
        QTest::addColumn<QString>("product"); // "cola", "other club", "missing"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no key") << "cola"
                                << "sale" << -1 << QByteArray() << 422 << "The Idempotency-Key header is required.";
        QTest::newRow("unknown kind") << "cola"
                                      << "theft" << -1 << QByteArray("k-1") << 422
                                      << "The kind field must be one of: sale, receipt, correction.";
        // The sign has to fit the kind: sales below 0, receipts above 0, and corrections anything
        // but 0.
        QTest::newRow("sale that adds") << "cola"
                                        << "sale" << 2 << QByteArray("k-2") << 422
                                        << "A sale takes stock out: the quantity must be below 0.";
        QTest::newRow("receipt that takes")
            << "cola"
            << "receipt" << -2 << QByteArray("k-3") << 422 << "A receipt adds stock: the quantity must be above 0.";
        QTest::newRow("correction of nothing")
            << "cola"
            << "correction" << 0 << QByteArray("k-4") << 422 << "A correction must change the stock.";
        // A single receipt of 1000000000 has the right sign and fits the column's int, so it gets
        // past the field checks and is refused for the stock it would lead to.
        QTest::newRow("beyond any count") << "cola"
                                          << "receipt" << 1000000000 << QByteArray("k-5") << 422
                                          << "The stock would leave the range a count may hold.";
        // The test books "used-key" for cola first. Using it for chips must be refused and not
        // answered as a repeat, since that would report a sale that never took place.
        QTest::newRow("key of another product's move")
            << "chips"
            << "sale" << -1 << QByteArray("used-key") << 422 << "The idempotency key belongs to another stock change.";
        QTest::newRow("another club's product") << "other club"
                                                << "sale" << -1 << QByteArray("k-6") << 404 << "Product not found.";
        QTest::newRow("no such product") << "missing"
                                         << "sale" << -1 << QByteArray("k-7") << 404 << "Product not found.";
    }

    void stockChangesRefused()
    {
        QFETCH(QString, product);
        QFETCH(QString, kind);
        QFETCH(int, quantity);
        QFETCH(QByteArray, key);
        QFETCH(int, status);
        QFETCH(QString, message);
        const qint64 cola = m_ids.value(QStringLiteral("product"));
        const QJsonObject chips = obj({{QStringLiteral("name"), QStringLiteral("Chips")},
                                       {QStringLiteral("cost"), 50},
                                       {QStringLiteral("category"), QStringLiteral("Snacks")},
                                       {QStringLiteral("quantity"), 10}});
        const qint64 chipsId = create(QStringLiteral("/api/products"), chips, m_a);
        // Takes cola from 24 to 23 and uses up the key that one of the rows sends again for chips.
        QCOMPARE(moveStock(cola, QStringLiteral("sale"), -1, "used-key", m_a).status, 200);
        // Made with club B's token but always asked for with club A's, which is the case of
        // another club's product.
        const qint64 theirs = create(QStringLiteral("/api/products"), chips, m_b);
        // Taken after all the preparation, so only the refused request lies between the two
        // snapshots.
        const QByteArray before = snapshot();

        // Turns the row's word into an id. Any word not listed falls through to 999999, an id no
        // product has.
        const qint64 id = product == QLatin1String("cola")         ? cola
                          : product == QLatin1String("chips")      ? chipsId
                          : product == QLatin1String("other club") ? theirs
                                                                   : 999999;
        const ApiResult r = moveStock(id, kind, quantity, key, m_a);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        QCOMPARE(snapshot(), before);
        // 23 is the stock after the preparing sale, so the refused move has not touched cola.
        // Chips likewise keep the 10 they were created with.
        QCOMPARE(stockOf(cola), 23);
        QCOMPARE(stockOf(chipsId), 10);
    }

    void concurrentSalesOfOneProductAreAllCounted()
    {
        // Forty sales sent at once over several connections, as counters selling the same
        // bottle would: none is lost, and each saw the stock the one before left.
        const qint64 cola = m_ids.value(QStringLiteral("product"));
        // Several managers give several independent sets of connections, since one manager opens
        // only a few to the same host and queues the rest. They also own their replies, so this
        // list has to outlive the loop that reads them.
        QList<std::shared_ptr<QNetworkAccessManager>> counters;
        for (int i = 0; i < 4; ++i)
            counters.append(std::make_shared<QNetworkAccessManager>());
        QList<QNetworkReply *> replies;
        // All forty are sent before the first answer is awaited, and the remainder of i by 4 gives
        // each manager ten. Every sale has its own key, so none can be taken for a repeat of
        // another.
        for (int i = 0; i < 40; ++i)
            replies << m_svc->send(
                "POST", QStringLiteral("/api/products/%1/stock-changes").arg(cola),
                obj({{QStringLiteral("kind"), QStringLiteral("sale")}, {QStringLiteral("quantity"), -1}}), m_a,
                {{"Idempotency-Key", QByteArray("sale-") + QByteArray::number(i)}},
                counters.at(i % counters.size()).get());
        // Collects the stock each sale reported. Two sales that started from the same stock would
        // report the same number and make the set smaller.
        QSet<qint64> seen;
        for (QNetworkReply *reply : replies) {
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
            const ApiResult r = TestService::result(reply);
            QCOMPARE(r.status, 200);
            seen.insert(r.json.value(QStringLiteral("new_quantity")).toInteger());
        }
        // The answers must be the forty different values from 23 down to -16, in whatever order
        // they came.
        QCOMPARE(seen.size(), 40);
        // 24 less 40 is -16. A lost update would leave the stock higher, even if every request had
        // answered 200.
        QCOMPARE(stockOf(cola), -16);
        QCOMPARE(loggedStockOf(cola), -16);
    }

    // Follows the seeded game from running to settled on khata, and then tries the ways of
    // removing or rewriting it. The body object is reused and changed along the way, so each
    // request carries the fields set before it.
    void gamesAreUpdatedByTheirServerId()
    {
        const qint64 id = m_ids.value(QStringLiteral("game"));
        QJsonObject game = list(QStringLiteral("/api/all"), m_a).at(0).toObject();
        QCOMPARE(game.value(QStringLiteral("server_id")).toInteger(), id);
        // The table comes from the path, as the body sent by init() has no table_id.
        QCOMPARE(game.value(QStringLiteral("table_id")).toInteger(), 3);
        // The field is sent as game_total and comes back as total_price.
        QCOMPARE(game.value(QStringLiteral("total_price")).toDouble(), 300.0);
        QCOMPARE(game.value(QStringLiteral("status")).toString(), QStringLiteral("unpaid"));
        QCOMPARE(game.value(QStringLiteral("member_ids")).toArray(), QJsonArray{3});
        QCOMPARE(
            game.value(QStringLiteral("products")).toArray().at(0).toObject().value(QStringLiteral("productId")).toInt(),
            1);
        // A game without an end is listed with an explicit null, which marks it as still running.
        QCOMPARE(game.value(QStringLiteral("end_time")), QJsonValue(QJsonValue::Null));

        // Settled on the device and sent again with its server id.
        QJsonObject body = gameBody();
        body.insert(QStringLiteral("server_id"), id);
        body.insert(QStringLiteral("table_id"), 3);
        body.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:05:00"));
        body.insert(QStringLiteral("status"), QStringLiteral("paid"));
        body.insert(QStringLiteral("payment_mode"), QStringLiteral("khata"));
        // The number is larger than 32 bits can hold, so it checks that ticket ids are stored in
        // full. A double holds it exactly, and it must come back as a whole number.
        body.insert(QStringLiteral("ticket_id"), 1741341900000.0);
        body.insert(QStringLiteral("game_total"), 450.0);
        const ApiResult again = m_svc->call("POST", QStringLiteral("/api/gameend/3"), body, m_a);
        // 200 tells an update apart from the 201 of a new game, and the list below still holds
        // only one.
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("server_id")).toInteger(),
                 id);
        const QJsonArray all = list(QStringLiteral("/api/all"), m_a);
        QCOMPARE(all.size(), 1);
        game = all.at(0).toObject();
        QCOMPARE(game.value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        QCOMPARE(game.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("khata"));
        QCOMPARE(game.value(QStringLiteral("ticket_id")).toInteger(), Q_INT64_C(1741341900000));
        QCOMPARE(game.value(QStringLiteral("end_time")).toString(), QStringLiteral("2025-03-07 10:05:00"));
        QCOMPARE(game.value(QStringLiteral("total_price")).toDouble(), 450.0);

        // An id the service does not know (deleted meanwhile) is not found: storing the game
        // anew would bring back a game deleted on another counter.
        body.insert(QStringLiteral("server_id"), 987654);
        // Sent to table 4 so that a game wrongly stored would appear in that table's history,
        // which is checked to be empty.
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/4"), body, m_a).status, 404);
        QCOMPARE(list(QStringLiteral("/api/all"), m_a).size(), 1);
        QCOMPARE(list(QStringLiteral("/api/table-history/4"), m_a).size(), 0);
        QCOMPARE(list(QStringLiteral("/api/table-history/3"), m_a).size(), 1);

        // Settled on khata, it stays (its debit is on the member's balance), and a paid
        // game's settlement cannot be rewritten to cash to get round that.
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/delete/") + QString::number(id), {}, m_a).status, 409);
        QCOMPARE(list(QStringLiteral("/api/table-history/3"), m_a).size(), 1);
        // The body names the real game again, after the unknown id above, and tries to change
        // khata to cash. If that were accepted, the game could then be deleted while its debit
        // stayed on the member.
        body.insert(QStringLiteral("server_id"), id);
        body.insert(QStringLiteral("payment_mode"), QStringLiteral("cash"));
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/3"), body, m_a).status, 409);
        QCOMPARE(
            list(QStringLiteral("/api/all"), m_a).at(0).toObject().value(QStringLiteral("payment_mode")).toString(),
            QStringLiteral("khata"));

        // A game paid in cash may go, once.
        QJsonObject cash = gameBody();
        cash.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 11:05:00"));
        cash.insert(QStringLiteral("status"), QStringLiteral("paid"));
        cash.insert(QStringLiteral("payment_mode"), QStringLiteral("cash"));
        cash.insert(QStringLiteral("ticket_id"), 1741345500000.0);
        const qint64 cashId = m_svc->call("POST", QStringLiteral("/api/gameend/3"), cash, m_a)
                                  .json.value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("id"))
                                  .toInteger();
        QVERIFY(cashId > 0);
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/delete/") + QString::number(cashId), {}, m_a).status, 200);
        // The second delete finds nothing. The khata game is then the only one left in the history
        // of table 3.
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/delete/") + QString::number(cashId), {}, m_a).status, 404);
        QCOMPARE(list(QStringLiteral("/api/table-history/3"), m_a).size(), 1);
    }

    void gamesKeepTheFlagOfTheirReferences()
    {
        // Sent with the service's ids: the flag comes back in the answer, the list, the
        // table's history and a page of changes.
        QJsonObject body = gameBody();
        body.insert(QStringLiteral("refs"), QStringLiteral("service"));
        // The path carries the id of the table made in init(), as suits a game whose references
        // are the service's ids.
        const ApiResult made = m_svc->call("POST", QStringLiteral("/api/gameend/%1").arg(m_ids.value("table")), body,
                                           m_a);
        QCOMPARE(made.status, 201);
        const QJsonObject stored = made.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(stored.value(QStringLiteral("refs")).toString(), QStringLiteral("service"));
        const qint64 id = stored.value(QStringLiteral("id")).toInteger();
        // Answers undefined when the game is not in the list at all, so a missing game cannot pass
        // for one whose flag is null.
        const auto flagOf = [&](const QString &path) {
            for (const QJsonValue &v : list(path, m_a))
                if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                    return v.toObject().value(QStringLiteral("refs"));
            return QJsonValue(QJsonValue::Undefined);
        };
        QCOMPARE(flagOf(QStringLiteral("/api/all")), QJsonValue(QStringLiteral("service")));
        QCOMPARE(flagOf(QStringLiteral("/api/table-history/%1").arg(m_ids.value("table"))),
                 QJsonValue(QStringLiteral("service")));
        // The limit asks for a page of the list, which has to carry the flag just as the full list
        // does.
        QCOMPARE(flagOf(QStringLiteral("/api/all?limit=50")), QJsonValue(QStringLiteral("service")));
        // An older counter's game carries no flag.
        for (const QJsonValue &v : list(QStringLiteral("/api/all"), m_a))
            if (v.toObject().value(QStringLiteral("id")).toInteger() == m_ids.value(QStringLiteral("game")))
                QCOMPARE(v.toObject().value(QStringLiteral("refs")), QJsonValue(QJsonValue::Null));

        // An older counter that pulled the game sends it back with the ids it was given
        // and no flag: the flag stays.
        QJsonObject again = gameBody();
        // Updates the game by its id without a refs field. A missing flag must be read as "not
        // known" and not as "none", or the table and product ids in the game would be taken for a
        // counter's own.
        again.insert(QStringLiteral("server_id"), id);
        again.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:00:00"));
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/%1").arg(m_ids.value("table")), again, m_a).status,
                 200);
        QCOMPARE(flagOf(QStringLiteral("/api/all")), QJsonValue(QStringLiteral("service")));

        // No other value is taken.
        QJsonObject odd = gameBody();
        odd.insert(QStringLiteral("refs"), QStringLiteral("device"));
        const QByteArray before = snapshot();
        // The value is refused outright instead of being ignored, and the snapshot shows that the
        // game was not stored without it.
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/3"), odd, m_a).status, 422);
        QCOMPARE(snapshot(), before);
    }

    // One running game per table: a second one started elsewhere is refused with the table's
    // and the first counter's names; the same start sent again, an ended game, another table,
    // the first game itself moving on, or a game played offline and sent later are not.
    void secondRunningGameIsRefused()
    {
        // The table's id is used in the path and the games are flagged with refs, so the service
        // can tell which table they run on.
        const qint64 table = m_ids.value(QStringLiteral("table"));
        // A second table, to show that the limit of one running game holds for each table and not
        // for the whole club.
        const qint64 other = create(QStringLiteral("/api/tables"),
                                    obj({{QStringLiteral("table_name"), QStringLiteral("Table 2")}}), m_a);
        QJsonObject first = gameBody();
        first.insert(QStringLiteral("refs"), QStringLiteral("service"));
        first.insert(QStringLiteral("counter_name"), QStringLiteral("Counter 2"));
        // Marks the request as a game being started right now. The last case leaves it out, and
        // that alone lets a game through while another one is running.
        first.insert(QStringLiteral("start"), true);
        const QString path = QStringLiteral("/api/gameend/%1").arg(table);
        const ApiResult started = m_svc->call("POST", path, first, m_a);
        QCOMPARE(started.status, 201);
        const QJsonObject game = started.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(game.value(QStringLiteral("counter_name")).toString(), QStringLiteral("Counter 2"));
        const qint64 firstId = game.value(QStringLiteral("id")).toInteger();

        // The same table and the same start time as the first game, and no server_id. It differs
        // only in the name of the counter.
        QJsonObject second = gameBody();
        second.insert(QStringLiteral("refs"), QStringLiteral("service"));
        second.insert(QStringLiteral("counter_name"), QStringLiteral("Counter 1"));
        second.insert(QStringLiteral("start"), true);
        const ApiResult refused = m_svc->call("POST", path, second, m_a);
        QCOMPARE(refused.status, 409);
        const QString tableName =
            list(QStringLiteral("/api/tables"), m_a).at(0).toObject().value(QStringLiteral("table_name")).toString();
        // With the name given in init() the message reads "Table 1 is running at Counter 2". It
        // names the counter that holds the table and not the one that was refused.
        QCOMPARE(refused.message(), tableName + QStringLiteral(" is running at Counter 2"));
        // The refused game must not be in the history, only the first one.
        QCOMPARE(list(QStringLiteral("/api/table-history/%1").arg(table), m_a).size(), 1);

        // Ended, or on another table: stored.
        QJsonObject ended = second;
        // It still carries the start mark, but a game that has ended does not occupy the table, so
        // the running one is no obstacle.
        ended.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:05:00"));
        QCOMPARE(m_svc->call("POST", path, ended, m_a).status, 201);
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/%1").arg(other), second, m_a).status, 201);
        // The running game itself, sent again with its id: updated, its counter kept.
        first.insert(QStringLiteral("server_id"), firstId);
        // Leaves the counter's name out of the update, to check that a missing name keeps the
        // stored one.
        first.remove(QStringLiteral("counter_name"));
        const ApiResult again = m_svc->call("POST", path, first, m_a);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("counter_name")).toString(),
                 QStringLiteral("Counter 2"));
        // Once it has ended, another may start.
        first.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:05:00"));
        // Ends the first game through its id. The very request that was refused before is then
        // accepted, so it was the running game that stood in its way.
        QCOMPARE(m_svc->call("POST", path, first, m_a).status, 200);
        QCOMPARE(m_svc->call("POST", path, second, m_a).status, 201);
        // Played while the counters were offline, sent afterwards: stored, it was played.
        QJsonObject offline = second;
        // The second game is running by now, and this one has no end either, yet it is stored
        // because it does not claim to start now.
        offline.remove(QStringLiteral("start"));
        offline.insert(QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:30:00"));
        QCOMPARE(m_svc->call("POST", path, offline, m_a).status, 201);
    }

    // The first row is the only one that blocks the delete. Each other row changes a single
    // condition from it: the game has ended, it runs on the other table, or it lacks the flag for
    // service ids.
    void tableWithRunningGameIsNotDeleted_data()
    {
        QTest::addColumn<bool>("serviceRefs");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("otherTable");
        QTest::addColumn<int>("status");
        QTest::newRow("running game") << true << false << false << 409;
        QTest::newRow("game ended") << true << true << false << 200;
        QTest::newRow("running on another table") << true << false << true << 200;
        // An older counter names tables by its own ids: they say nothing about this table.
        QTest::newRow("older counter's running game") << false << false << false << 200;
    }
    void tableWithRunningGameIsNotDeleted()
    {
        QFETCH(bool, serviceRefs);
        QFETCH(bool, ended);
        QFETCH(bool, otherTable);
        QFETCH(int, status);
        const qint64 table = m_ids.value(QStringLiteral("table"));
        // Leaves two tables before the delete, so the list shows one when it went through and two
        // when it was refused.
        const qint64 other = create(QStringLiteral("/api/tables"),
                                    obj({{QStringLiteral("table_name"), QStringLiteral("Table 2")}}), m_a);
        QJsonObject body = gameBody();
        // Without the flag the number in the path may be any table of the counter's own, even if
        // it happens to equal this table's id.
        if (serviceRefs)
            body.insert(QStringLiteral("refs"), QStringLiteral("service"));
        if (ended)
            body.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:05:00"));
        QVERIFY(create(QStringLiteral("/api/gameend/%1").arg(otherTable ? other : table), body, m_a) > 0);

        const QString path = QStringLiteral("/api/tables/%1").arg(table);
        const ApiResult r = m_svc->call("DELETE", path, {}, m_a);
        QCOMPARE(r.status, status);
        if (status == 409) {
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                     QStringLiteral("This table has a running game."));
            QCOMPARE(list(QStringLiteral("/api/tables"), m_a).size(), 2);
            // Once the game has ended, the table may go.
            body.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:05:00"));
            // The id was not kept when the game was created, so it is looked up in the history of
            // the table.
            const qint64 game = list(QStringLiteral("/api/table-history/%1").arg(table), m_a)
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("id"))
                                    .toInteger();
            // Turns the post into an update of the running game, which ends it. Without the id it
            // would be stored as another game, and the first would go on blocking the delete.
            body.insert(QStringLiteral("server_id"), game);
            QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/%1").arg(table), body, m_a).status, 200);
            QCOMPARE(m_svc->call("DELETE", path, {}, m_a).status, 200);
        }
        // Holds for every row: the table is gone in the end, at once or after its game was ended,
        // and only the second one is left.
        QCOMPARE(list(QStringLiteral("/api/tables"), m_a).size(), 1);
    }

    // Only the pair of paid and khata blocks the delete, because that settlement has put a debt on
    // the member's balance. Cash and unpaid games have no such counterpart.
    void gameSettledOnKhataIsNotDeleted_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("paymentMode");
        QTest::addColumn<int>("answer");
        QTest::newRow("paid on khata") << "paid"
                                       << "khata" << 409;
        QTest::newRow("paid in cash") << "paid"
                                      << "cash" << 200;
        QTest::newRow("unpaid") << "unpaid" << QString() << 200;
    }
    void gameSettledOnKhataIsNotDeleted()
    {
        QFETCH(QString, status);
        QFETCH(QString, paymentMode);
        QFETCH(int, answer);
        QJsonObject body = gameBody();
        body.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:05:00"));
        body.insert(QStringLiteral("status"), status);
        // The unpaid row sends no payment mode at all, as a game that has not been settled has
        // none.
        if (!paymentMode.isEmpty())
            body.insert(QStringLiteral("payment_mode"), paymentMode);
        const qint64 id = create(QStringLiteral("/api/gameend/3"), body, m_a);
        QVERIFY(id > 0);
        // Taken after the game was made, so an unchanged snapshot proves that the game itself is
        // still there.
        const QByteArray before = snapshot();
        const ApiResult r = m_svc->call("DELETE", QStringLiteral("/api/delete/%1").arg(id), {}, m_a);
        QCOMPARE(r.status, answer);
        if (answer == 409) {
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                     QStringLiteral("A game settled on khata cannot be deleted; correct the member's balance first."));
            QCOMPARE(snapshot(), before);
        } else {
            // Only the game from init() remains of the two.
            QCOMPARE(list(QStringLiteral("/api/all"), m_a).size(), 1);
        }
    }

    // Sends each record with little more than its required fields and checks what the service
    // fills in for the rest.
    void optionalFieldsMayBeLeftOutOrEmpty()
    {
        // Only what a record cannot do without is required; empty texts stay empty texts.
        const ApiResult game = m_svc->call("POST", QStringLiteral("/api/gameend/7"),
                                           obj({{QStringLiteral("start_time"), QStringLiteral("2025-03-07T09:05:00")},
                                                {QStringLiteral("game_type"), QStringLiteral("Century")},
                                                {QStringLiteral("player_mode"), QStringLiteral("")}}),
                                           m_a);
        QCOMPARE(game.status, 201);
        const QJsonObject stored = game.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(stored.value(QStringLiteral("player_mode")).toString(), QString());
        // Products that were left out come back as an empty list and not as null, and the missing
        // total comes back as 0.
        QCOMPARE(stored.value(QStringLiteral("products")).toArray(), QJsonArray());
        QCOMPARE(stored.value(QStringLiteral("total_price")).toDouble(), 0.0);
        // The same game without player_mode at all, so leaving the field out is as good as sending
        // it empty.
        QCOMPARE(m_svc
                     ->call("POST", QStringLiteral("/api/gameend/7"),
                            obj({{QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:05:00")},
                                 {QStringLiteral("game_type"), QStringLiteral("Century")}}),
                            m_a)
                     .status,
                 201);
        const ApiResult member = m_svc->call(
            "POST", QStringLiteral("/api/memcreate"),
            obj({{QStringLiteral("name"), QStringLiteral("Ali")}, {QStringLiteral("number"), QStringLiteral("")}}),
            m_a);
        QCOMPARE(member.status, 201);
        // An empty phone number is stored as null, the same value the field gets when an update
        // leaves it out.
        QCOMPARE(member.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("number")),
                 QJsonValue(QJsonValue::Null));
        // A cost of 0 is valid, since the lower bound includes it. The rate type is left out and
        // becomes "fixed".
        const ApiResult price = m_svc->call(
            "POST", QStringLiteral("/api/pricelists"),
            obj({{QStringLiteral("game_type"), QStringLiteral("Frame")}, {QStringLiteral("cost"), 0}}), m_a);
        QCOMPARE(price.status, 201);
        QCOMPARE(price.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("rate_type")).toString(),
                 QStringLiteral("fixed"));
    }

    void updateFeed()
    {
        // The default service has no feed configured and answers 404. No token is sent here or
        // below, so the feed can be read without signing in.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/updates/latest")).status, 404);

        ServiceConfig config;
        // The values are given in the order of the feed's fields: version, download address,
        // release notes and whether the update is forced. The checks below read them back one by
        // one.
        config.updateFeed = {QStringLiteral("1.2.0"), QStringLiteral("/downloads/tavrel-1.2.0.msi"),
                             QStringLiteral("Faster sync."), true};
        // A second service runs beside the one from init(), because the feed is part of the
        // configuration a service is started with.
        TestService withFeed(config);
        const ApiResult r = withFeed.call("GET", QStringLiteral("/api/updates/latest"));
        QCOMPARE(r.status, 200);
        const QJsonObject data = r.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.0"));
        QCOMPARE(data.value(QStringLiteral("download_url")).toString(), QStringLiteral("/downloads/tavrel-1.2.0.msi"));
        QCOMPARE(data.value(QStringLiteral("release_notes")).toString(), QStringLiteral("Faster sync."));
        QCOMPARE(data.value(QStringLiteral("force_update")), QJsonValue(true));
    }
};

// Runs the tests with an event loop but without a GUI, so they need no display.
QTEST_GUILESS_MAIN(TestServiceClubData)
#include "tst_service_clubdata.moc"
