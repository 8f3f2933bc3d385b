/*
 * Drives the client's service classes against one live service and checks what comes back field by
 * field. The service is started once and shared by all the tests, while a device is opened and
 * signed in again for each of them. Calls are coroutines: runTask() runs one to its end and hands
 * back either a value or the text of what was thrown, so a value is there to read only when
 * nothing was. As the service outlives a single test, rows are looked up by the id they were given
 * and lists are not expected to have an exact length.
 */
#include "core/AppHooks.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/session/SessionManager.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "services/ExpenseService.h"
#include "services/GameService.h"
#include "services/GameUpload.h"
#include "services/MemberService.h"
#include "services/PricelistService.h"
#include "services/ProductService.h"
#include "services/SettingsService.h"
#include "services/TableService.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <functional>
#include <memory>

// The program's own client against a running tavrel-service: if either side
// changes a path, a key or an answer's shape, these fail.
class TestServiceContract : public QObject
{
    Q_OBJECT

    LiveClub club;

    // Gives back a copy of the first row with this id, so the result does not depend on the list.
    // A row with no readable id counts as 0, so pass only ids above 0, such as the service hands
    // out.
    static std::optional<QVariantMap> findById(const QList<QVariantMap> &rows, qint64 id)
    {
        for (const QVariantMap &row : rows)
            if (row.value(QStringLiteral("id")).toLongLong() == id)
                return row;
        return std::nullopt;
    }

private slots:
    // What one test stores may still be there for the next, since they share this service. If the
    // start fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(club.startService(), qPrintable(club.error())); }
    void cleanupTestCase() { club.stopService(); }

    // Qt Test calls this before each test function and before each data row of recordRoundTrip(),
    // so each family begins with a new device and a new sign-in.
    void init()
    {
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
    }
    void cleanup() { club.closeDevice(); }

    // Create, list, update, list, delete, list: the same road for the four plain
    // record families.
    void recordRoundTrip_data()
    {
        // The text is matched by the branches of recordRoundTrip(). "expenses" has no comparison
        // of its own and takes the last else, so a new family without its own branch would run as
        // an expense.
        QTest::addColumn<QString>("family");
        QTest::newRow("tables") << "tables";
        QTest::newRow("price lists") << "pricelists";
        QTest::newRow("products") << "products";
        QTest::newRow("expenses") << "expenses";
    }
    void recordRoundTrip()
    {
        QFETCH(QString, family);
        // Each branch fills these five from one service, so that the steps further down are
        // written once. The lambdas are not coroutines themselves: they only pass on the service's
        // task, and s refers to the service instance, not to something local to the branch.
        std::function<QCoro::Task<qint64>()> create;
        std::function<QCoro::Task<>(qint64)> update;
        std::function<QCoro::Task<>(qint64)> remove;
        std::function<QCoro::Task<QList<QVariantMap>>()> list;
        std::function<void(const QVariantMap &, bool updated)> check;

        if (family == QLatin1String("tables")) {
            auto &s = TableService::instance();
            create = [&s] { return s.createTable(QStringLiteral("Contract T"), 45); };
            update = [&s](qint64 id) { return s.updateTable(id, QStringLiteral("Contract T2"), 60); };
            remove = [&s](qint64 id) { return s.deleteTable(id); };
            list = [&s] { return s.fetchTables(); };
            check = [](const QVariantMap &r, bool updated) {
                QCOMPARE(r.value(QStringLiteral("table_name")).toString(),
                         updated ? QStringLiteral("Contract T2") : QStringLiteral("Contract T"));
                QCOMPARE(r.value(QStringLiteral("default_minutes")).toInt(), updated ? 60 : 45);
            };
        } else if (family == QLatin1String("pricelists")) {
            auto &s = PricelistService::instance();
            create = [&s] { return s.createPricelist(QStringLiteral("Century"), 150.5, QStringLiteral("fixed")); };
            update = [&s](qint64 id) {
                return s.updatePricelist(id, QStringLiteral("Century"), 12, QStringLiteral("per_minute"));
            };
            remove = [&s](qint64 id) { return s.deletePricelist(id); };
            list = [&s] { return s.fetchPricelists(); };
            check = [](const QVariantMap &r, bool updated) {
                QCOMPARE(r.value(QStringLiteral("game_type")).toString(), QStringLiteral("Century"));
                // Read by way of text, so the cost may come as a number or as a string: "150.50"
                // and 150.5 both give 150.5.
                QCOMPARE(r.value(QStringLiteral("cost")).toString().toDouble(), updated ? 12.0 : 150.5);
                QCOMPARE(r.value(QStringLiteral("rate_type")).toString(),
                         updated ? QStringLiteral("per_minute") : QStringLiteral("fixed"));
            };
        } else if (family == QLatin1String("products")) {
            auto &s = ProductService::instance();
            // The stock of 24 is given only here. updateProduct() takes no quantity, so the check
            // asks for 24 before and after the update.
            create = [&s] { return s.createProduct(QStringLiteral("Tea"), 50, QStringLiteral("Drinks"), 24); };
            update = [&s](qint64 id) {
                return s.updateProduct(id, QStringLiteral("Tea"), 60, QStringLiteral("Drinks"));
            };
            remove = [&s](qint64 id) { return s.deleteProduct(id); };
            list = [&s] { return s.fetchProducts(); };
            check = [](const QVariantMap &r, bool updated) {
                QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Tea"));
                QCOMPARE(r.value(QStringLiteral("cost")).toDouble(), updated ? 60.0 : 50.0);
                QCOMPARE(r.value(QStringLiteral("category")).toString(), QStringLiteral("Drinks"));
                // An update leaves the stock alone: it moves by stock changes.
                QCOMPARE(r.value(QStringLiteral("quantity")).toInt(), 24);
            };
        } else {
            auto &s = ExpenseService::instance();
            create = [&s] { return s.createExpense(QStringLiteral("Chalk"), 300, QStringLiteral("2026-12-01")); };
            update = [&s](qint64 id) {
                return s.updateExpense(id, QStringLiteral("Chalk"), 350, QStringLiteral("2026-12-02"));
            };
            remove = [&s](qint64 id) { return s.deleteExpense(id); };
            list = [&s] { return s.fetchExpenses(); };
            check = [](const QVariantMap &r, bool updated) {
                QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Chalk"));
                QCOMPARE(r.value(QStringLiteral("cost")).toDouble(), updated ? 350.0 : 300.0);
                // Only the start is compared, so a date followed by a time, such as
                // "2026-12-01T00:00:00", passes as well.
                QVERIFY(r.value(QStringLiteral("date"))
                            .toString()
                            .startsWith(updated ? QStringLiteral("2026-12-02") : QStringLiteral("2026-12-01")));
            };
        }

        // This has to come first, as the id it returns is the one that the update, the deletes and
        // the lookups aim at.
        const auto created = runTask(create());
        QVERIFY2(!created.threw, qPrintable(created.error));
        const qint64 id = *created.value;
        QVERIFY(id > 0);

        // The record is read back from the list and not from the answer to the create call, which
        // shows that it was really stored.
        auto rows = runTask(list());
        QVERIFY2(!rows.threw, qPrintable(rows.error));
        auto row = findById(*rows.value, id);
        QVERIFY(row);
        check(*row, false);
        // QCOMPARE inside check() returns from the lambda only. Without this test the round trip
        // would run on after a failed check and bury the first fault under later ones.
        if (QTest::currentTestFailed())
            return;

        const auto updated = runTask(update(id));
        QVERIFY2(!updated.threw, qPrintable(updated.error));
        rows = runTask(list());
        row = findById(*rows.value, id);
        QVERIFY(row);
        // The same id must now show the new values, for a table 60 minutes in place of 45.
        check(*row, true);
        if (QTest::currentTestFailed())
            return;

        const auto removed = runTask(remove(id));
        QVERIFY2(!removed.threw, qPrintable(removed.error));
        rows = runTask(list());
        QVERIFY(!findById(*rows.value, id));

        // Gone means gone: a second delete is the service's "not found", raised
        // with a message the staff can read.
        const auto again = runTask(remove(id));
        QVERIFY(again.threw);
        QVERIFY(!again.error.isEmpty());
    }

    // Follows one balance from 0 up to 500 by a debit, down to 300 by a payment and back to 0, and
    // checks the ledger and the rule for deleting on the way.
    void membersCarryTheirLedger()
    {
        auto &s = MemberService::instance();
        const auto created = runTask(s.createMember(QStringLiteral("Contract Member"), QStringLiteral("03001234567")));
        QVERIFY2(!created.threw, qPrintable(created.error));
        const qint64 id = *created.value;

        // A khata debit travels as a change of the balance; the service writes the ledger line.
        QVERIFY(!runTask(s.postChange(id, QStringLiteral("debit"), 500, QString(), QStringLiteral("contract:change:1")))
                     .threw);
        // The answer to a payment is the balance that is left: 500 - 200 = 300.
        const auto paid = runTask(s.addPayment(id, 200));
        QVERIFY2(!paid.threw, qPrintable(paid.error));
        QCOMPARE(*paid.value, 300.0);

        const auto one = runTask(s.fetchMember(id));
        QVERIFY2(!one.threw, qPrintable(one.error));
        QCOMPARE(one.value->value(QStringLiteral("current_balance")).toString().toDouble(), 300.0);
        const QVariantList history = one.value->value(QStringLiteral("history_log")).toList();
        // The member is new, so the count can be exact: one line for the debit and one for the
        // payment.
        QCOMPARE(history.size(), 2);
        bool sawPayment = false;
        for (const QVariant &e : history) {
            const QVariantMap entry = e.toMap();
            // The key is also the failure message, so the output names the one that is missing.
            for (const char *key : {"date", "type", "amount", "description", "balance_after"})
                QVERIFY2(entry.contains(QLatin1String(key)), key);
            if (entry.value(QStringLiteral("type")).toString() == QLatin1String("payment")) {
                sawPayment = true;
                QCOMPARE(entry.value(QStringLiteral("amount")).toDouble(), 200.0);
                // balance_after is the balance once the line has been applied, 300, and not the
                // 200 that was paid.
                QCOMPARE(entry.value(QStringLiteral("balance_after")).toDouble(), 300.0);
            }
        }
        // Without this flag a history in which no line had the type "payment" would pass the loop
        // with its amounts unchecked.
        QVERIFY(sawPayment);

        const auto list = runTask(s.fetchMembers());
        QVERIFY(findById(*list.value, id));
        // A member who still owes money is not deleted; once paid up, the member may go.
        const auto refused = runTask(s.deleteMember(id));
        QVERIFY(refused.threw);
        // The sentence is compared word for word, so rewording it on the service breaks this test.
        QCOMPARE(refused.error, QStringLiteral("This member has khata pending."));
        // Pays the remaining 300 through postChange() and not addPayment(), so both ways of
        // recording a payment are used. The delete that follows succeeds only because the balance
        // is now 0.
        QVERIFY(
            !runTask(s.postChange(id, QStringLiteral("payment"), 300, QString(), QStringLiteral("contract:change:2")))
                 .threw);
        QVERIFY(!runTask(s.deleteMember(id)).threw);
        QVERIFY(!findById(*runTask(s.fetchMembers()).value, id));
    }

    // Sends a finished game, finds it in its table's history, then deletes it. The test creates no
    // table 3 and no member 4 itself; the ids are simply sent along.
    void gamesAreStoredAndListed()
    {
        auto &s = GameService::instance();
        GameUpload game;
        game.tableId = 3;
        game.startTime = QStringLiteral("2026-12-15 10:00:00");
        // The total is sent ready-made and must come back as 600, whatever the rate and the
        // products would add up to.
        game.totalPrice = 600;
        game.products = {{7, QStringLiteral("Tea"), 2, 50, 100}};
        game.memberIds = {4};
        game.gameType = QStringLiteral("Century");
        game.playerMode = QStringLiteral("Double");
        game.pricePerMinute = 250;

        const auto sent = runTask(s.sendGameToServer(game));
        QVERIFY2(!sent.threw, qPrintable(sent.error));
        // Games are recognised by "server_id" in these answers, while findById() looks at "id", so
        // the history is searched by hand below.
        const qint64 serverId = sent.value->value(QStringLiteral("server_id")).toLongLong();
        QVERIFY(serverId > 0);

        const auto history = runTask(s.fetchTableHistory(3));
        QVERIFY2(!history.threw, qPrintable(history.error));
        bool found = false;
        for (const QVariantMap &g : *history.value) {
            // The history may hold other games of table 3; they are passed over and not compared.
            if (g.value(QStringLiteral("server_id")).toLongLong() != serverId)
                continue;
            found = true;
            QCOMPARE(g.value(QStringLiteral("game_type")).toString(), QStringLiteral("Century"));
            QCOMPARE(g.value(QStringLiteral("player_mode")).toString(), QStringLiteral("Double"));
            QCOMPARE(g.value(QStringLiteral("total_price")).toDouble(), 600.0);
            QCOMPARE(g.value(QStringLiteral("start_time")).toString(), QStringLiteral("2026-12-15 10:00:00"));
        }
        QVERIFY(found);

        const auto all = runTask(s.fetchAllGames());
        QVERIFY2(!all.threw, qPrintable(all.error));
        // Only asks for at least one game, which must be so while the one just sent is still
        // stored.
        QVERIFY(!all.value->isEmpty());

        QVERIFY(!runTask(s.deleteGame(serverId)).threw);
        const auto after = runTask(s.fetchTableHistory(3));
        // An empty history passes too: all that matters is that the deleted id is no longer
        // listed.
        for (const QVariantMap &g : *after.value)
            QVERIFY(g.value(QStringLiteral("server_id")).toLongLong() != serverId);
    }

    // Checks the profile's keys, then a club update with a logo, then the PIN rules. It changes
    // the name and PIN of the signed-in account on the shared service, so a test that runs later
    // should not rely on the old ones.
    void clubSettingsAndLogo()
    {
        SettingsService settings;
        const auto data = runTask(settings.fetchUserData());
        QVERIFY2(!data.threw, qPrintable(data.error));
        QVERIFY(data.value->value(QStringLiteral("status")).toBool());
        const QVariantMap user = data.value->value(QStringLiteral("data")).toMap();
        // Only the presence of the keys is asked for, so an empty value passes.
        for (const char *key : {"username", "phone", "email", "pin"})
            QVERIFY2(user.contains(QLatin1String(key)), key);
        const QVariantMap clubData = user.value(QStringLiteral("snooker_club")).toMap();
        for (const char *key : {"name", "address", "logo"})
            QVERIFY2(clubData.contains(QLatin1String(key)), key);

        // A real PNG as the logo; the service names it and serves it under /storage.
        QTemporaryDir dir;
        // The directory is removed with its contents when dir goes out of scope, so dir has to
        // live until the upload is over.
        const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
        QImage img(32, 32, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(logoPath));
        // The account's own email is sent again unchanged, because later sign-ins still use
        // demoEmail().
        const auto updated = runTask(settings.updateClub(QStringLiteral("Contract Club"), QStringLiteral("Owner"),
                                                         QStringLiteral("03000000000"), club.service().demoEmail(),
                                                         QStringLiteral("Mall Road"), logoPath));
        QVERIFY2(!updated.threw, qPrintable(updated.error));
        const auto after = runTask(settings.fetchUserData());
        const QVariantMap club2 =
            after.value->value(QStringLiteral("data")).toMap().value(QStringLiteral("snooker_club")).toMap();
        QCOMPARE(club2.value(QStringLiteral("name")).toString(), QStringLiteral("Contract Club"));
        const QString logo = club2.value(QStringLiteral("logo")).toString();
        QVERIFY(!logo.isEmpty());

        // A plain manager with no token on the request: the logo must be readable without signing
        // in. It is declared before reply so that the reply, its child, is deleted first and not
        // twice.
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(ApiConstants::storageUrl(logo)))));
        // The waiting macro keeps the event loop turning, without which the reply could not
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QImage served;
        // Decoding the bytes and comparing the size shows that an image was served, and not an
        // error page with status 200.
        QVERIFY(served.loadFromData(reply->readAll()));
        QCOMPARE(served.size(), QSize(32, 32));

        // PIN: set, then a change needs the right current PIN.
        QVERIFY(!runTask(settings.updatePin(QString(), QStringLiteral("1234"), QStringLiteral("1234"))).threw);
        const auto wrong = runTask(
            settings.updatePin(QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321")));
        QVERIFY(wrong.threw);
        QVERIFY(SessionManager::instance().isLoggedIn()); // a refusal is not an expired session
        // Works only if 1234 is still the current PIN, which shows that the refused change above
        // altered nothing.
        QVERIFY(
            !runTask(settings.updatePin(QStringLiteral("1234"), QStringLiteral("4321"), QStringLiteral("4321"))).threw);
    }

    void otherClubsRecordsAreNotFound()
    {
        // Club B creates a table; the demo club cannot touch it.
        const QString email = QStringLiteral("other-%1@club.pk").arg(QDateTime::currentMSecsSinceEpoch());
        // The milliseconds in the address keep it from clashing with an account made earlier. An
        // empty password means that the account was not created.
        const QString password = club.service().createAccount(email, QStringLiteral("Other Club"),
                                                              QStringLiteral("Other"));
        QVERIFY(!password.isEmpty());
        QVERIFY(club.service().signIn(email, password));
        const auto theirs = runTask(TableService::instance().createTable(QStringLiteral("Their table"), std::nullopt));
        QVERIFY2(!theirs.threw, qPrintable(theirs.error));

        // Requests go out as whoever signed in last. The table was created between the two
        // sign-ins and so belongs to the other club; the delete must come after this one to be a
        // stranger's.
        QVERIFY(club.service().signIn(club.service().demoEmail(), club.service().demoPassword()));
        const auto del = runTask(TableService::instance().deleteTable(*theirs.value));
        QVERIFY(del.threw);
        // The refusal must be told apart from a dead token, which would end the session as
        // revokedTokenEndsTheSession() shows.
        QVERIFY(SessionManager::instance().isLoggedIn());
        QVERIFY(!findById(*runTask(TableService::instance().fetchTables()).value, *theirs.value));
    }

    void revokedTokenEndsTheSession()
    {
        // A count and not a flag, so that the test can ask for exactly one call.
        int expired = 0;
        AppHooks::onSessionExpired() = [&expired] { ++expired; };
        const QString token = SessionManager::instance().token();
        // Log out on the service behind the program's back; the token is now dead.
        QVERIFY(!runTask(ApiClient::instance().post(QString::fromLatin1(ApiConstants::logout), JsonBody())).threw);
        // The raw post leaves the session here alone. If the token had been dropped, the next
        // request would not show how a dead one is handled.
        QCOMPARE(SessionManager::instance().token(), token);

        // The first request with the dead token must do it all: throw the readable message, call
        // the hook once, and clear both the login and the token.
        const auto r = runTask(TableService::instance().fetchTables());
        QVERIFY(r.threw);
        QCOMPARE(r.error, QStringLiteral("Session expired. Please log in again."));
        QCOMPARE(expired, 1);
        QVERIFY(!SessionManager::instance().isLoggedIn());
        QVERIFY(SessionManager::instance().token().isEmpty());
    }
};

// Runs without a GUI application, since no window is made here and QImage does not need one.
QTEST_GUILESS_MAIN(TestServiceContract)
#include "tst_service_contract.moc"
