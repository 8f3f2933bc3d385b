/*
 * Runs the entity services against a scripted HTTP server and checks both directions: the method,
 * path, exact body and bearer token that go out, and the value or error that comes back. A table
 * of endpoint cases holds each call as a closure, and the result() overloads reduce its outcome to
 * a QVariant, which jsonText() turns into text that one test can compare. The remaining tests feed
 * odd answers to a few services, or check the game body directly. init() rebuilds the fixtures
 * before each row, and a reply has to be scripted before the call that consumes it.
 */
#include "core/network/ApiClient.h"
#include "core/session/SessionManager.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "services/ExpenseService.h"
#include "services/GameService.h"
#include "services/GameUpload.h"
#include "services/MemberService.h"
#include "services/PricelistService.h"
#include "services/ProductService.h"
#include "services/TableService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every service call reduced to one comparable value: its result as JSON text.
QCoro::Task<QVariant> result(QCoro::Task<QList<QVariantMap>> task)
{
    QVariantList list;
    // The range expression is evaluated once, so the task is awaited once and the loop walks the
    // finished list.
    for (const QVariantMap &item : co_await std::move(task))
        list.append(item);
    // An empty list stays a list inside the QVariant, so it prints as [] and remains distinct from
    // the null of a call without a result.
    co_return list;
}
// Takes single values, such as a new id of 31. For lists of maps and for tasks without a value,
// overload resolution prefers the non-template versions around it.
template <typename T>
QCoro::Task<QVariant> result(QCoro::Task<T> task)
{
    co_return QVariant::fromValue(co_await std::move(task));
}
// A task without a value needs its own overload, because there is nothing to pass to
// QVariant::fromValue. Awaiting it still lets a failure through; success gives an invalid
// QVariant, which jsonText() prints as null.
QCoro::Task<QVariant> result(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return QVariant();
}

// A QJsonDocument holds only an array or an object at its top level, so a bare number could not be
// printed directly. The value is wrapped in a one-element array and the brackets are cut off
// again: 31 becomes [31], then 31. Maps print with their keys in sorted order, so expected results
// must be written that way.
QByteArray jsonText(const QVariant &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Create rows get status 200 here as well; createdIds() covers 201.
FakeResponse answer(const char *json)
{
    return FakeResponse::raw(200, json, "application/json");
}

// One endpoint's whole exchange. The call is stored as a function, so building the table sends
// nothing; the request goes out when requestShape() invokes it.
struct EndpointCase
{
    const char *name;
    std::function<QCoro::Task<QVariant>()> call;
    QByteArray method;
    // Compared as a whole, including any id that the service puts into it.
    QByteArray path;
    QByteArray body; // exact text sent; empty: no body
    FakeResponse reply;
    QByteArray expected; // the call's result as JSON text
};

// Sets every field that would otherwise go out as null, zero or an empty list, so a key that lost
// its value shows up in the body. serverId stays unset, and the expected body therefore has no
// server_id key.
GameUpload sampleGame()
{
    GameUpload game;
    game.tableId = 2;
    game.startTime = QStringLiteral("2025-03-07 09:05:00");
    game.totalPrice = 730.5;
    // Product id, name, quantity, unit cost and total cost, in the order of the body's keys; the
    // total is 2 x 80.25 = 160.5.
    game.products = {{4, QStringLiteral("Cola"), 2, 80.25, 160.5}};
    game.memberIds = {3, 11};
    game.gameType = QStringLiteral("Century");
    game.playerMode = QStringLiteral("Double");
    game.pricePerMinute = 12.5;
    game.endTime = QStringLiteral("2025-03-07 10:15:30");
    game.status = QStringLiteral("paid");
    game.paymentMode = QStringLiteral("khata");
    // Too large for 32 bits, so a narrowing anywhere on the way to the body would change the
    // digits.
    game.ticketId = 1741324530123;
    return game;
}

// One record under "data"; kListResult is the same record without that envelope, as the list
// fetches return it.
const char kList[] = "{\"data\":[{\"id\":1,\"name\":\"x\"}]}";
const char kListResult[] = "[{\"id\":1,\"name\":\"x\"}]";
// Creates return the id found inside "data", so rows using this answer expect 31.
const char kCreated[] = "{\"data\":{\"id\":31}}";
// Holds no "data" at all: updates and deletes must succeed without it and give no value, hence the
// expected null.
const char kDone[] = "{\"status\":true}";

// Builds the table anew on each call. requestShape_data() and requestShape() each build their own
// copy and agree only through the index, so the order must not vary between calls. In the
// finished-game row the answer has just id 88, while the expected result also carries server_id
// 88, which the service adds.
QList<EndpointCase> endpointCases()
{
    const QString ali = QStringLiteral("Ali");
    // The closures capture nothing and look up instance() when they run, not while the table is
    // being built. Bodies are compared byte for byte, so their keys stand in the order the service
    // writes them, not sorted.
    return {
        {"tables: fetch", [] { return result(TableService::instance().fetchTables()); }, "GET", "/api/tables", "",
         answer(kList), kListResult},
        {"tables: create with minutes",
         [] { return result(TableService::instance().createTable(QStringLiteral("Table 1"), 45)); }, "POST",
         "/api/tables", "{\"table_name\":\"Table 1\",\"default_minutes\":45}", answer(kCreated), "31"},
        {"tables: create without minutes",
         [] { return result(TableService::instance().createTable(QStringLiteral("Table 2"), std::nullopt)); }, "POST",
         "/api/tables", "{\"table_name\":\"Table 2\"}", answer(kCreated), "31"},
        {"tables: update", [] { return result(TableService::instance().updateTable(17, QStringLiteral("VIP"), 0)); },
         "PUT", "/api/tables/17", "{\"table_name\":\"VIP\",\"default_minutes\":0}", answer(kDone), "null"},
        {"tables: delete", [] { return result(TableService::instance().deleteTable(17)); }, "DELETE", "/api/tables/17",
         "", answer(kDone), "null"},

        {"pricelists: fetch", [] { return result(PricelistService::instance().fetchPricelists()); }, "GET",
         "/api/pricelists", "", answer(kList), kListResult},
        {"pricelists: create",
         [] {
             return result(PricelistService::instance().createPricelist(QStringLiteral("Century"), 12.5,
                                                                        QStringLiteral("per_minute")));
         },
         "POST", "/api/pricelists", "{\"game_type\":\"Century\",\"cost\":12.5,\"rate_type\":\"per_minute\"}",
         answer(kCreated), "31"},
        {"pricelists: update",
         [] {
             // The id travels in the path only; the body repeats the editable fields.
             return result(PricelistService::instance().updatePricelist(4, QStringLiteral("Frame"), 300.75,
                                                                        QStringLiteral("fixed")));
         },
         "PUT", "/api/pricelists/4", "{\"game_type\":\"Frame\",\"cost\":300.75,\"rate_type\":\"fixed\"}", answer(kDone),
         "null"},
        {"pricelists: delete", [] { return result(PricelistService::instance().deletePricelist(4)); }, "DELETE",
         "/api/pricelists/4", "", answer(kDone), "null"},

        {"products: fetch", [] { return result(ProductService::instance().fetchProducts()); }, "GET", "/api/products",
         "", answer(kList), kListResult},
        {"products: create",
         [] {
             // Creating a product sends its opening quantity, here 24, as the last key.
             return result(
                 ProductService::instance().createProduct(QStringLiteral("Cola"), 80.5, QStringLiteral("Drinks"), 24));
         },
         "POST", "/api/products", "{\"name\":\"Cola\",\"cost\":80.5,\"category\":\"Drinks\",\"quantity\":24}",
         answer(kCreated), "31"},
        {"products: update",
         [] {
             // An update takes no quantity and its body has none; stock moves through
             // recordStockChange() instead.
             return result(
                 ProductService::instance().updateProduct(9, QStringLiteral("Cola"), 85.25, QStringLiteral("Drinks")));
         },
         "PUT", "/api/products/9", "{\"name\":\"Cola\",\"cost\":85.25,\"category\":\"Drinks\"}", answer(kDone), "null"},
        {"products: stock change",
         [] {
             // The last argument must not show up in the body, which holds just kind and quantity.
             // The result is new_quantity from the answer, and the -1 shows that a negative stock
             // is passed on as it is.
             return result(ProductService::instance().recordStockChange(9, QStringLiteral("sale"), -2,
                                                                        QStringLiteral("dev:stock_change:4")));
         },
         "POST", "/api/products/9/stock-changes", "{\"kind\":\"sale\",\"quantity\":-2}",
         answer("{\"status\":true,\"message\":\"Stock recorded\",\"new_quantity\":-1}"), "-1"},
        {"products: delete", [] { return result(ProductService::instance().deleteProduct(9)); }, "DELETE",
         "/api/products/9", "", answer(kDone), "null"},

        {"expenses: fetch", [] { return result(ExpenseService::instance().fetchExpenses()); }, "GET",
         "/api/allexpenses", "", answer(kList), kListResult},
        {"expenses: create",
         [] {
             // Expense paths do not follow one pattern: create uses /api/expenses, while fetch,
             // update and delete each have a path of their own. Each is therefore spelled out in
             // full.
             return result(ExpenseService::instance().createExpense(QStringLiteral("Chalk"), 350.75,
                                                                    QStringLiteral("2025-03-07")));
         },
         "POST", "/api/expenses", "{\"name\":\"Chalk\",\"cost\":350.75,\"date\":\"2025-03-07\"}", answer(kCreated),
         "31"},
        {"expenses: update",
         [] {
             return result(ExpenseService::instance().updateExpense(5, QStringLiteral("Cloth"), 1200.5,
                                                                    QStringLiteral("2025-03-08")));
         },
         "PUT", "/api/updateexpenses/5", "{\"name\":\"Cloth\",\"cost\":1200.5,\"date\":\"2025-03-08\"}", answer(kDone),
         "null"},
        {"expenses: delete", [] { return result(ExpenseService::instance().deleteExpense(5)); }, "DELETE",
         "/api/deleteexpenses/5", "", answer(kDone), "null"},

        {"members: fetch", [] { return result(MemberService::instance().fetchMembers()); }, "GET", "/api/allmembers",
         "", answer(kList), kListResult},
        {"members: create with phone",
         [] {
             // The phone goes out under the key "number". With a null QString, as in the next row,
             // the key is left out rather than sent empty.
             return result(
                 MemberService::instance().createMember(QStringLiteral("Ali"), QStringLiteral("+923001234567")));
         },
         "POST", "/api/memcreate", "{\"name\":\"Ali\",\"number\":\"+923001234567\"}", answer(kCreated), "31"},
        {"members: create without phone",
         [] { return result(MemberService::instance().createMember(QStringLiteral("Ali"), QString())); }, "POST",
         "/api/memcreate", "{\"name\":\"Ali\"}", answer(kCreated), "31"},
        // The balance is never sent as a total: it moves by changes.
        {"members: update",
         [] {
             // The phone must stay a JSON string; as a number, 0300 would lose its leading zero.
             return result(MemberService::instance().updateMember(3, QStringLiteral("Ali"), QStringLiteral("0300")));
         },
         "PUT", "/api/updatemem/3", "{\"name\":\"Ali\",\"number\":\"0300\"}", answer(kDone), "null"},
        {"members: update without phone",
         [] { return result(MemberService::instance().updateMember(3, QStringLiteral("Ali"), QString())); }, "PUT",
         "/api/updatemem/3", "{\"name\":\"Ali\"}", answer(kDone), "null"},
        {"members: change",
         [] {
             // Neither the empty fourth argument nor the last one may appear in the body. The
             // result is the answer's whole object, whereas addPayment() further down returns only
             // the number 749.75.
             return result(MemberService::instance().postChange(3, QStringLiteral("payment"), 500.25, QString(),
                                                                QStringLiteral("dev:member_change:4")));
         },
         "POST", "/api/members/3/changes", "{\"kind\":\"payment\",\"amount\":500.25}",
         answer("{\"new_balance\":749.75}"), "{\"new_balance\":749.75}"},
        {"members: delete", [] { return result(MemberService::instance().deleteMember(3)); }, "DELETE",
         "/api/deletemember/3", "", answer(kDone), "null"},
        {"members: fetch one", [] { return result(MemberService::instance().fetchMember(3)); }, "GET",
         "/api/singlemember/3", "", answer("{\"data\":{\"id\":3,\"name\":\"Ali\"}}"), "{\"id\":3,\"name\":\"Ali\"}"},
        {"members: payment", [] { return result(MemberService::instance().addPayment(3, 500.25)); }, "POST",
         "/api/paymentmem/3", "{\"amount\":500.25}", answer("{\"new_balance\":749.75}"), "749.75"},

        {"games: fetch all", [] { return result(GameService::instance().fetchAllGames()); }, "GET", "/api/all", "",
         answer(kList), kListResult},
        {"games: table history", [] { return result(GameService::instance().fetchTableHistory(2)); }, "GET",
         "/api/table-history/2", "", answer(kList), kListResult},
        {"games: send finished game", [] { return result(GameService::instance().sendGameToServer(sampleGame())); },
         "POST", "/api/gameend/2",
         "{\"start_time\":\"2025-03-07 09:05:00\",\"game_total\":730.5,"
         "\"products\":[{\"productId\":4,\"name\":\"Cola\",\"quantity\":2,\"unit_cost\":80.25,\"total_cost\":160.5}],"
         "\"member_ids\":[3,11],\"game_type\":\"Century\",\"player_mode\":\"Double\",\"price_per_minute\":12.5,"
         "\"end_time\":\"2025-03-07 10:15:30\",\"status\":\"paid\",\"payment_mode\":\"khata\","
         "\"ticket_id\":1741324530123,\"table_id\":2}",
         answer("{\"data\":{\"id\":88,\"table_id\":2}}"), "{\"id\":88,\"server_id\":88,\"table_id\":2}"},
        {"games: delete", [] { return result(GameService::instance().deleteGame(88)); }, "DELETE", "/api/delete/88", "",
         answer(kDone), "null"},
    };
}

} // namespace

// QtTest calls init() and cleanup() around every test function and every data row, so scripted
// replies and recorded requests do not carry over from one row to the next.
class TestEntityServices : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ScriptedService> scripted;
    // Borrowed, not owned: valid only between init() and cleanup().
    FakeHttpServer *fake = nullptr; // scripted's

    // Gives a default-constructed request when there was none or more than one, so the caller's
    // comparisons fail on a missing or repeated request and first() is never called on an empty
    // list.
    FakeRequest onlyRequest()
    {
        if (fake->requests().size() != 1)
            return {};
        return fake->requests().first();
    }

private slots:
    // Builds the environment first and the scripted service second; cleanup() takes them down in
    // reverse.
    void init()
    {
        env = std::make_unique<TestEnv>();
        scripted = std::make_unique<ScriptedService>();
        fake = &scripted->fake();
        // A failed check here makes QtTest skip the test function, instead of letting each call
        // fail for want of a server.
        QVERIFY(fake->isListening());
    }

    void cleanup()
    {
        // Cleared before its owner goes, so the pointer never dangles.
        fake = nullptr;
        scripted.reset();
        env.reset();
    }

    // Method, path, exact body (key order and number forms) and the answer field
    // each endpoint uses.
    void requestShape_data()
    {
        // A row carries only the position of its case; requestShape() looks the case up again in a
        // fresh table.
        QTest::addColumn<int>("index");
        const QList<EndpointCase> cases = endpointCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).name) << i;
    }
    void requestShape()
    {
        QFETCH(int, index);
        // Copied by value, because the list is a temporary that is gone after this statement.
        const EndpointCase c = endpointCases().at(index);
        // Must come before the call, which would otherwise find no reply waiting.
        fake->enqueue(c.reply);

        const auto r = runTask(c.call());

        // Has to precede the use of r.value below: on failure the macro returns from the function,
        // so a call that threw never has its value read.
        QVERIFY2(!r.threw, qPrintable(r.error));
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.method, c.method);
        QCOMPARE(request.path, c.path);
        // For fetches and deletes the expected body is empty, so sending any body fails the row.
        QCOMPARE(request.body, c.body);
        // Checked for each row, so a service that sent its request without the token would fail
        // here.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(jsonText(*r.value), c.expected);
    }

    // A failure of the request reaches the caller of every service unchanged.
    void serviceErrorsPropagate()
    {
        fake->enqueue(FakeResponse::raw(422, "{\"message\":\"The table name has already been taken.\"}"));
        const auto r = runTask(TableService::instance().createTable(QStringLiteral("T"), std::nullopt));
        // The server's own message must arrive word for word, not the general "Something went
        // wrong" that unusable answers end in.
        QCOMPARE(r.error, QStringLiteral("The table name has already been taken."));
    }

    void listFetches_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        // The only row with a non-zero count. In all the others the fetch still succeeds and gives
        // an empty list.
        QTest::newRow("list of objects") << QByteArray("{\"data\":[{\"id\":1},{\"id\":2}]}") << 2;
        QTest::newRow("empty list") << QByteArray("{\"data\":[]}") << 0;
        // One wrong element empties the whole result: the valid {"id":1} is dropped along with the
        // 5, so the count is 0 and not 1.
        QTest::newRow("list holding a number") << QByteArray("{\"data\":[{\"id\":1},5]}") << 0;
        QTest::newRow("list of lists") << QByteArray("{\"data\":[[1]]}") << 0;
        QTest::newRow("data is an object") << QByteArray("{\"data\":{\"id\":1}}") << 0;
        QTest::newRow("data is text") << QByteArray("{\"data\":\"none\"}") << 0;
        QTest::newRow("data is null") << QByteArray("{\"data\":null}") << 0;
        QTest::newRow("no data") << QByteArray("{\"status\":true}") << 0;
    }
    void listFetches()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        // The same reading serves every list; members and games stand for the rest.
        fake->on("GET", "/api/allmembers", FakeResponse::raw(200, answer, "application/json"));
        // Answers are bound to their routes instead of queued, so each of the two fetches gets its
        // own whatever the order of the calls.
        fake->on("GET", "/api/all", FakeResponse::raw(200, answer, "application/json"));
        const auto members = runTask(MemberService::instance().fetchMembers());
        const auto games = runTask(GameService::instance().fetchAllGames());
        // A malformed list is no error for the caller, and this check also guards the two value
        // reads below.
        QVERIFY(!members.threw && !games.threw);
        QCOMPARE(members.value->size(), count);
        QCOMPARE(games.value->size(), count);
    }

    void createdIds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("expected"); // -1: the create fails
        QTest::newRow("integer") << QByteArray("{\"data\":{\"id\":31}}") << qint64(31);
        // The fraction is cut, not rounded: 31.9 gives 31, not 32.
        QTest::newRow("real, truncated") << QByteArray("{\"data\":{\"id\":31.9}}") << qint64(31);
        // This is 2^53 + 1, which a double cannot hold. Reading the id through a double would give
        // 9007199254740992, so the row proves that integers are read as integers.
        QTest::newRow("large integer") << QByteArray("{\"data\":{\"id\":9007199254740993}}")
                                       << qint64(9007199254740993LL);
        // Text is not converted for ids, even when it is numeric; payment balances are read more
        // loosely.
        QTest::newRow("id as text") << QByteArray("{\"data\":{\"id\":\"31\"}}") << qint64(-1);
        QTest::newRow("id missing") << QByteArray("{\"data\":{}}") << qint64(-1);
        QTest::newRow("data missing") << QByteArray("{\"status\":true}") << qint64(-1);
        // A valid JSON number, but far outside qint64, so it must be refused rather than
        // converted.
        QTest::newRow("id beyond 64 bits") << QByteArray("{\"data\":{\"id\":1e300}}") << qint64(-1);
    }
    void createdIds()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, expected);
        fake->enqueue(FakeResponse::raw(201, answer, "application/json"));
        // Registered before the call, because QtTest matches only messages that come later. It
        // also fails the test if the warning never appears, so the log line is itself part of what
        // is checked.
        if (expected < 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UNKNOWN ERROR: create product")));
        const auto r = runTask(
            ProductService::instance().createProduct(QStringLiteral("Cola"), 80, QStringLiteral("Drinks"), 1));
        // On the failing rows only the error is looked at, as there is no id to read.
        if (expected < 0) {
            QCOMPARE(r.error, QStringLiteral("Something went wrong"));
        } else {
            QVERIFY2(!r.threw, qPrintable(r.error));
            QCOMPARE(*r.value, expected);
        }
    }

    void paymentBalance_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << QByteArray("{\"new_balance\":1500.5}") << 1500.5;
        QTest::newRow("integer") << QByteArray("{\"new_balance\":1500}") << 1500.0;
        // Numeric text counts as a number here, unlike a created id.
        QTest::newRow("numeric text") << QByteArray("{\"new_balance\":\"1200.25\"}") << 1200.25;
        // Unreadable text, null and a missing key all give 0 without an error, whereas
        // createProduct() fails on the like.
        QTest::newRow("other text") << QByteArray("{\"new_balance\":\"abc\"}") << 0.0;
        QTest::newRow("null") << QByteArray("{\"new_balance\":null}") << 0.0;
        QTest::newRow("absent") << QByteArray("{\"status\":true}") << 0.0;
    }
    void paymentBalance()
    {
        QFETCH(QByteArray, answer);
        QFETCH(double, expected);
        fake->enqueue(FakeResponse::raw(200, answer, "application/json"));
        const auto r = runTask(MemberService::instance().addPayment(3, 100));
        QVERIFY2(!r.threw, qPrintable(r.error));
        // QCOMPARE compares doubles with a small relative tolerance, so an expected 0 is matched
        // only by 0 itself.
        QCOMPARE(*r.value, expected);
    }

    // Answers that do not give what the caller relies on end in an error, never in
    // a half-read record.
    void unusableAnswers_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("stored game without data") << "game" << QByteArray("{\"status\":true}");
        // Having a "data" object is not enough: a stored game must come back with a numeric id.
        QTest::newRow("stored game without id") << "game" << QByteArray("{\"data\":{\"table_id\":2}}");
        QTest::newRow("stored game with text id") << "game" << QByteArray("{\"data\":{\"id\":\"x\"}}");
        // A list is not unwrapped, even when it holds exactly the member asked for.
        QTest::newRow("single member as list") << "member" << QByteArray("{\"data\":[{\"id\":3}]}");
    }
    void unusableAnswers()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, answer);
        fake->enqueue(FakeResponse::raw(200, answer, "application/json"));
        // Only the common prefix is matched, since the rows go through two different services.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UNKNOWN ERROR: ")));
        // Both branches of the conditional need one type, so result() first brings each task to a
        // QVariant task.
        const auto r = call == QLatin1String("game")
                           ? runTask(result(GameService::instance().sendGameToServer(sampleGame())))
                           : runTask(result(MemberService::instance().fetchMember(3)));
        QCOMPARE(r.error, QStringLiteral("Something went wrong"));
    }

    // A game without a start time or a total still goes out with every key.
    void gameBodyDefaults()
    {
        // Only the table, game type and player mode are set. The rest shows the defaults: times,
        // payment mode and ticket id go out as null, amounts as 0, lists as [] and status as
        // "unpaid". An unset server id is the exception and adds no key.
        GameUpload game;
        game.tableId = 5;
        game.gameType = QStringLiteral("Frame");
        game.playerMode = QStringLiteral("Single");
        // gameBody() is static, so the body is checked directly and no request is sent.
        QCOMPARE(GameService::gameBody(game).toJson(),
                 QByteArray("{\"start_time\":null,\"game_total\":0,\"products\":[],\"member_ids\":[],"
                            "\"game_type\":\"Frame\",\"player_mode\":\"Single\",\"price_per_minute\":0,"
                            "\"end_time\":null,\"status\":\"unpaid\",\"payment_mode\":null,"
                            "\"ticket_id\":null,\"table_id\":5}"));
    }

    // A game the service already holds names its record, so sending it again
    // (after it ended, was paid or moved) updates that record.
    void gameBodyOfASentGameCarriesItsServerId()
    {
        GameUpload game = sampleGame();
        game.serverId = 88;
        const QByteArray body = GameService::gameBody(game).toJson();
        // Checks the position as well as the value: server_id comes last, after table_id, where
        // the body of an unsent game ends.
        QVERIFY2(body.endsWith(",\"table_id\":2,\"server_id\":88}"), body.constData());
    }
};

// Runs the tests with a QCoreApplication, which provides an event loop without needing a display.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestEntityServices)
#include "tst_entity_services.moc"
