/*
 * Drives SettingsProvider against a scripted HTTP service and a database in the test's own
 * directory. An answer set on the fake server goes through fetchUserData() into the club and, if
 * it carries a PIN, as a hash into the signed-in user's row, which verifyPin() then checks. In
 * these tests that user has id 7 and token "tok-1" until a test signs in someone else. init() sets
 * the database path and the service before it creates the provider, and cleanup() takes them down
 * in reverse. Tests about waiting move the shared clock by hand.
 */
#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "database/db/DatabaseHelper.h"
#include "database/db/PinHash.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/TestEnv.h"
#include "providers/SettingsProvider.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>

#include <QTest>

#include <memory>

namespace {

// Wraps the data in the envelope that the provider takes for success: status true with the profile
// under "data".
QJsonObject userData(const QJsonObject &data)
{
    return {{"status", true}, {"data", data}};
}

// What the database holds for one user. A count of 0 and an isSynced of -1 mean that no row was
// found.
struct UserRow
{
    int count = 0;
    QString pin;
    QString username, email, role, status;
    int isSynced = -1;
};

// Reads past the provider, straight from the table, to show what was really stored. A query that
// fails gives no rows and so a count of 0.
UserRow userRow(qint64 serverId)
{
    UserRow row;
    QSqlQuery query(DatabaseHelper::instance().database());
    query.prepare(
        QStringLiteral("SELECT pin, username, email, role, status, is_synced FROM users WHERE server_id = ?"));
    query.addBindValue(serverId);
    query.exec();
    // Goes through all matches instead of stopping at the first, so that a second row for the same
    // user shows up in the count.
    while (query.next()) {
        ++row.count;
        // The whole struct is replaced, so the count just raised is passed through; without it the
        // count would fall back on each row.
        row = {row.count,
               query.value(0).toString(),
               query.value(1).toString(),
               query.value(2).toString(),
               query.value(3).toString(),
               query.value(4).toString(),
               query.value(5).toInt()};
    }
    return row;
}

} // namespace

// Lets a FakeResponse be a column of a test table.
Q_DECLARE_METATYPE(FakeResponse)

class TestSettingsProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    // Not owned; valid only as long as m_scripted lives.
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    std::unique_ptr<SettingsProvider> m_provider;
    // "L" stands for loading and "-" for idle. A complete operation leaves "L", "-".
    QStringList m_notes; // isLoading at each notification

    SettingsProvider &provider() { return *m_provider; }

    void answerUserData(const QJsonObject &data)
    {
        m_fake->on("GET", "/api/user-data", FakeResponse::json(200, userData(data)));
    }
    // Stores a PIN the way the program does, through a profile fetch, so it lands with whoever is
    // signed in at that moment. The answer stays set on the server for later fetches.
    void storePin(const QString &pin)
    {
        answerUserData({{"name", "Owner"}, {"pin", pin}});
        QCoro::waitFor(provider().fetchUserData());
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // Set before the provider exists, so that nothing opens a database elsewhere.
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>();
        m_fake = &m_scripted->fake();
        m_provider = std::make_unique<SettingsProvider>();
        m_notes.clear();
        // The loading state is read while the signal is being sent, which shows the order of start
        // and end and not just the final state. The connection belongs to this provider object; a
        // replacement is not recorded.
        connect(m_provider.get(), &SettingsProvider::changed, this,
                [this] { m_notes << (provider().isLoading() ? "L" : "-"); });
    }
    void cleanup()
    {
        // The provider goes first because it uses the service and the database. The database is
        // reset before the environment, whose directory holds its file.
        m_provider.reset();
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void fetchBuildsTheClub_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("clubName");
        QTest::addColumn<QString>("address");
        // An invalid QVariant means that the club has no logo.
        QTest::addColumn<QVariant>("logo");
        const QJsonObject club{{"name", "Cue Masters"}, {"address", "Mall Road"}, {"logo", "logos/c.png"}};
        QTest::newRow("username wins") << QJsonObject{{"username", "owner1"},
                                                      {"name", "Owner"},
                                                      {"phone", "0300"},
                                                      {"email", "o@c.pk"},
                                                      {"snooker_club", club}}
                                       << "owner1"
                                       << "Cue Masters"
                                       << "Mall Road" << QVariant("logos/c.png");
        // The owner's name fills in only when the answer has no username.
        QTest::newRow("name when no username") << QJsonObject{{"name", "Owner"}, {"snooker_club", club}} << "Owner"
                                               << "Cue Masters"
                                               << "Mall Road" << QVariant("logos/c.png");
        // An answer without a club still counts as loaded; its texts are empty.
        QTest::newRow("no club, no names") << QJsonObject{{"email", "o@c.pk"}} << ""
                                           << ""
                                           << "" << QVariant();
        // An explicit null is treated like a missing logo and does not turn into an empty path.
        QTest::newRow("null logo") << QJsonObject{{"username", "u"},
                                                  {"snooker_club",
                                                   QJsonObject{{"name", "X"}, {"logo", QJsonValue::Null}}}}
                                   << "u"
                                   << "X"
                                   << "" << QVariant();
    }
    void fetchBuildsTheClub()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, username);
        answerUserData(data);
        QVERIFY(!provider().isClubLoaded());
        QCoro::waitFor(provider().fetchUserData());
        QVERIFY(provider().isClubLoaded());
        // Exactly two notifications: one when loading starts and one when it is over, so a screen
        // is not redrawn in between.
        QCOMPARE(m_notes, (QStringList{"L", "-"}));
        QVERIFY(!provider().message());
        const ClubSettingsModel club = *provider().club();
        QCOMPARE(club.username(), username);
        QTEST(club.clubName(), "clubName");
        QTEST(club.address(), "address");
        // A key missing from the row's data gives an empty text here, which is what the club must
        // return as well.
        QCOMPARE(club.email(), data.value("email").toString());
        QCOMPARE(club.phone(), data.value("phone").toString());
        QFETCH(QVariant, logo);
        QCOMPARE(club.logo().has_value(), logo.isValid());
        if (logo.isValid())
            QCOMPARE(*club.logo(), logo.toString());
        // The token is that of the session, so the provider need not be given one.
        const FakeRequest request = m_fake->lastRequest();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    void fetchFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        // The HTTP status is 200 here; it is the "status" field in the body that makes this a
        // failure.
        QTest::newRow("status false with message")
            << FakeResponse::json(200, {{"status", false}, {"message", "Club suspended"}}) << "Club suspended";
        QTest::newRow("status false bare") << FakeResponse::json(200, {{"status", false}}) << "Failed to load data";
        // A message of spaces would show the user an empty error, so the standard text takes its
        // place. The number in the next row is handled the same way.
        QTest::newRow("status false, blank message")
            << FakeResponse::json(200, {{"status", false}, {"message", "  "}}) << "Failed to load data";
        QTest::newRow("status false, message no text")
            << FakeResponse::json(200, {{"status", false}, {"message", 42}}) << "Failed to load data";
        // Having data is not enough: without "status" the answer is refused.
        QTest::newRow("status missing") << FakeResponse::json(200, {{"data", QJsonObject{}}}) << "Failed to load data";
        QTest::newRow("refused with message")
            << FakeResponse::json(401, {{"message", "Unauthenticated."}}) << "Unauthenticated.";
        // With no "message" in a refused answer, the body itself becomes the text.
        QTest::newRow("refused bare") << FakeResponse::json(500, {{"error", "boom"}}) << R"({"error":"boom"})";
    }
    void fetchFailures()
    {
        QFETCH(FakeResponse, answer);
        m_fake->on("GET", "/api/user-data", answer);
        QCoro::waitFor(provider().fetchUserData());
        // An unset message becomes "none", which no row expects, so a failure without any text is
        // caught.
        QTEST(provider().message().value_or("none"), "message");
        QVERIFY(!provider().isClubLoaded());
        QVERIFY(!provider().isLoading());
        QVERIFY(!provider().hasPin());
    }

    // Only asks for some text, as its wording is not laid down here. Loading must end even when
    // the connection drops without an answer.
    void fetchWithoutAnyAnswerSaysSo()
    {
        m_fake->on("GET", "/api/user-data", FakeResponse::dropped());
        QCoro::waitFor(provider().fetchUserData());
        QVERIFY(provider().message());
        QVERIFY(!provider().message()->isEmpty());
        QVERIFY(!provider().isLoading());
    }

    // The PIN from the service is kept as a hash under the signed-in user's id.
    void fetchStoresThePinHashed()
    {
        // The spaces are cut off before hashing, otherwise the entry "4321" below would not match.
        storePin(QStringLiteral(" 4321 "));
        const UserRow row = userRow(7);
        QCOMPARE(row.count, 1);
        QVERIFY(!row.pin.contains(QStringLiteral("4321")));
        QVERIFY(row.pin.startsWith(QStringLiteral("$argon2id$")));
        QCOMPARE(row.username, QStringLiteral("Owner"));
        // The answer carried only a name and a PIN, so the e-mail and role in the row have to come
        // from the session.
        QCOMPARE(row.email, QStringLiteral("owner@club.pk"));
        QCOMPARE(row.role, QStringLiteral("admin"));
        QCOMPARE(row.status, QStringLiteral("active"));
        QCOMPARE(row.isSynced, 1);
        QVERIFY(provider().hasPin());
        QVERIFY(provider().verifyPin(QStringLiteral("4321")));
        QVERIFY(!provider().verifyPin(QStringLiteral("1234")));

        // A later PIN replaces it in the same row.
        storePin(QStringLiteral("9999"));
        QCOMPARE(userRow(7).count, 1);
        QVERIFY(provider().verifyPin(QStringLiteral("9999")));
        QVERIFY(!provider().verifyPin(QStringLiteral("4321")));
    }

    // Five wrong PINs in a row make the lock wait before the next try: 30 s,
    // then twice as long after each further wrong PIN. While it waits even the
    // right PIN is refused unchecked; the right PIN afterwards clears the count.
    void wrongPinsMakeTheLockWait()
    {
        storePin(QStringLiteral("4321"));
        // Pinned so that the waits below are exact to the millisecond.
        Clock::set(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        // The first four wrong entries are free.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!provider().verifyPin(QStringLiteral("1111")));
            QCOMPARE(provider().pinWaitMs(), qint64(0));
        }
        // The fifth wrong entry starts the first wait.
        QVERIFY(!provider().verifyPin(QStringLiteral("1111")));
        QCOMPARE(provider().pinWaitMs(), qint64(30'000));
        QVERIFY(!provider().verifyPin(QStringLiteral("4321"))); // not even checked
        // 30 s minus 29 s leaves 1 s, and the right PIN is still refused.
        Clock::advance(29'000);
        QCOMPARE(provider().pinWaitMs(), qint64(1'000));
        QVERIFY(!provider().verifyPin(QStringLiteral("4321")));

        // The wait and the count survive a restart (a new state object on the same preferences).
        m_provider = std::make_unique<SettingsProvider>();
        // The new object has seen no wrong entry itself, so the remaining second must come from
        // the preferences.
        QCOMPARE(provider().pinWaitMs(), qint64(1'000));
        Clock::advance(1'000);
        QCOMPARE(provider().pinWaitMs(), qint64(0));
        // The two tries made during the wait were not counted. This is failure number six and
        // costs 60 s; had they counted, it would be number eight and cost 240 s.
        QVERIFY(!provider().verifyPin(QStringLiteral("2222")));
        QCOMPARE(provider().pinWaitMs(), qint64(60'000));
        Clock::advance(60'000);
        // Failure number seven, at 10:01:30, so the lock would open at 10:03:30.
        QVERIFY(!provider().verifyPin(QStringLiteral("3333")));
        QCOMPARE(provider().pinWaitMs(), qint64(120'000));

        // A clock put back a day does not stretch the wait beyond what was earned.
        Clock::set(QDateTime(QDate(2025, 3, 4), QTime(10, 2)));
        // Counted from 4 March 10:02 the opening is a day and 90 s away. The answer is held to the
        // 120 s that seven failures earn, so a wrong clock cannot lock the staff out for a day.
        QCOMPARE(provider().pinWaitMs(), qint64(120'000));

        // Back on the right day and past 10:03:30, so the entry is checked again.
        Clock::set(QDateTime(QDate(2025, 3, 5), QTime(11, 0)));
        QVERIFY(provider().verifyPin(QStringLiteral("4321")));
        // Counted afresh: four wrong PINs cost nothing again.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!provider().verifyPin(QStringLiteral("1111")));
        // If the seven old failures still counted, these four would have brought a wait.
        QCOMPARE(provider().pinWaitMs(), qint64(0));
    }

    // From the fifth failure the wait is 30 s and doubles each time: nine failures give 30 s x 2 x
    // 2 x 2 x 2 = 480 s.
    void pinWaitGrows_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("four") << 4 << qint64(0);
        QTest::newRow("five") << 5 << qint64(30'000);
        QTest::newRow("six") << 6 << qint64(60'000);
        QTest::newRow("nine") << 9 << qint64(480'000);
        // Doubling again would give 960 s, so the limit of 900 s takes over.
        QTest::newRow("ten, at most 15 minutes") << 10 << qint64(900'000);
        // Doubling this often would overflow a 64-bit number, so the limit must hold without
        // computing the full product.
        QTest::newRow("a thousand") << 1000 << qint64(900'000);
    }
    void pinWaitGrows()
    {
        QFETCH(int, failures);
        QFETCH(qint64, wait);
        QCOMPARE(SettingsProvider::pinWaitAfter(failures), wait);
    }

    // A service that keeps the PIN as an argon2id hash sends that hash: it is kept as it is.
    void fetchKeepsAHashFromTheServiceAsItIs()
    {
        const QString hash = PinHash::hash(QStringLiteral("2580"));
        storePin(hash);
        // Hashing the text a second time would make the hash itself the PIN, and the entry "2580"
        // would fail.
        QCOMPARE(userRow(7).pin, hash);
        QVERIFY(provider().verifyPin(QStringLiteral("2580")));
        QVERIFY(!provider().verifyPin(QStringLiteral("0852")));
        // A plain PIN from an older service still works, hashed here.
        storePin(QStringLiteral("1470"));
        QVERIFY(userRow(7).pin != QStringLiteral("1470"));
        QVERIFY(provider().verifyPin(QStringLiteral("1470")));
    }

    // Hash texts this program cannot or should not check are not stored at all.
    void unusableHashesFromTheServiceAreNotStored_data()
    {
        const QString good = PinHash::hash(QStringLiteral("2580"));
        QTest::addColumn<QString>("pin");
        // Argon2 gives its memory in KiB: 65536 is 64 MiB and 1048576 is 1 GiB, which each check
        // of an entry would have to allocate. The replacement works on a copy, as QString::replace
        // changes the string it is called on. It relies on the cost settings of PinHash::hash():
        // if those change, this text and the next must follow, or the rows carry a good hash.
        QTest::newRow("a gigabyte of memory")
            << QString(good).replace(QStringLiteral("m=65536"), QStringLiteral("m=1048576"));
        // The number of passes sets the time of each check, so a high one would hold up every
        // unlock.
        QTest::newRow("a hundred passes") << QString(good).replace(QStringLiteral(",t=2,"), QStringLiteral(",t=100,"));
        // The beginning is intact, so looking at the prefix alone would accept it.
        QTest::newRow("cut short") << good.left(40);
        QTest::newRow("other algorithm") << QString(good).replace(QStringLiteral("$argon2id$"),
                                                                  QStringLiteral("$argon2i$"));
    }
    void unusableHashesFromTheServiceAreNotStored()
    {
        QFETCH(QString, pin);
        // Makes sure the row tests a hash text and not a plain PIN, which would be hashed and
        // stored.
        QVERIFY2(pin.startsWith(QLatin1Char('$')), qPrintable(pin));
        answerUserData({{"name", "Owner"}, {"pin", pin}});
        QCoro::waitFor(provider().fetchUserData());
        // The damaged text is not taken for a plain PIN either: no row is written at all.
        QVERIFY(!provider().hasPin());
        QCOMPARE(userRow(7).count, 0);
    }

    // Blank or non-text PINs from the service are no PIN and leave a stored one.
    void blankPinFromTheServiceKeepsTheStoredOne_data()
    {
        QTest::addColumn<QJsonValue>("pin");
        QTest::newRow("spaces") << QJsonValue("   ");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        // A JSON number is not turned into text, so 1234 does not become a PIN.
        QTest::newRow("number") << QJsonValue(1234);
    }
    void blankPinFromTheServiceKeepsTheStoredOne()
    {
        QFETCH(QJsonValue, pin);
        answerUserData({{"name", "Owner"}, {"pin", pin}});
        QCoro::waitFor(provider().fetchUserData());
        // First with nothing stored: the answer must not create a row.
        QVERIFY(!provider().hasPin());
        QCOMPARE(userRow(7).count, 0);

        // Then with a PIN stored: the same answer must leave it working.
        storePin(QStringLiteral("4321"));
        answerUserData({{"name", "Owner"}, {"pin", pin}});
        QCoro::waitFor(provider().fetchUserData());
        QVERIFY(provider().hasPin());
        QVERIFY(provider().verifyPin(QStringLiteral("4321")));
    }

    void verifyWithoutAStoredPinIsAlwaysFalse_data()
    {
        QTest::addColumn<QString>("entry");
        // The row without text matters most: an empty entry must not match an absent PIN.
        for (const char *entry : {"", "0000", "1234", " "})
            QTest::newRow(entry) << QString::fromLatin1(entry);
    }
    void verifyWithoutAStoredPinIsAlwaysFalse()
    {
        QFETCH(QString, entry);
        QVERIFY(!provider().hasPin());
        QVERIFY(!provider().verifyPin(entry));
        // A blank row left behind by something else is no PIN either.
        QSqlQuery(DatabaseHelper::instance().database())
            .exec(QStringLiteral("INSERT INTO users (server_id, pin) VALUES (7, '  ')"));
        // The row now exists for the signed-in user, but its PIN is only spaces, so finding a row
        // is not enough.
        QVERIFY(!provider().hasPin());
        QVERIFY(!provider().verifyPin(entry));
    }

    // The PIN belongs to the signed-in user: another user, or nobody, has none.
    void pinIsPerUser()
    {
        storePin(QStringLiteral("4321"));
        // Signs in user 8 on the same machine, while the row of user 7 stays in the table.
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("b@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-2"), 8, QStringLiteral("B")));
        QVERIFY(!provider().hasPin());
        QVERIFY(!provider().verifyPin(QStringLiteral("4321")));

        QCoro::waitFor(SessionManager::instance().clearSession());
        // The fetch runs while nobody is signed in, so there is no user to keep this PIN for.
        storePin(QStringLiteral("1111"));
        QVERIFY(!provider().hasPin());
        QSqlQuery count(DatabaseHelper::instance().database());
        count.exec(QStringLiteral("SELECT COUNT(*) FROM users"));
        QVERIFY(count.next());
        // The one row is still that of user 7: neither the second user nor the signed-out fetch
        // added another.
        QCOMPARE(count.value(0).toInt(), 1);
    }

    void updatePin()
    {
        storePin(QStringLiteral("4321"));
        m_fake->on("POST", "/api/update-pin", FakeResponse::json(200, {{"status", true}}));
        // Storing the first PIN has already left notes of its own.
        m_notes.clear();
        QVERIFY(QCoro::waitFor(
            provider().updatePin(QStringLiteral("4321"), QStringLiteral("2468"), QStringLiteral("2468"))));
        QCOMPARE(m_notes, (QStringList{"L", "-"}));
        // This is still the last request, so a changed PIN is stored from the entry itself and not
        // by loading the profile again.
        QCOMPARE(m_fake->lastRequest().json(),
                 (QJsonObject{{"current_pin", "4321"}, {"pin", "2468"}, {"pin_confirmation", "2468"}}));
        // The local hash has changed along with the service, so the lock takes the new PIN at
        // once.
        QVERIFY(provider().verifyPin(QStringLiteral("2468")));
        QVERIFY(!provider().verifyPin(QStringLiteral("4321")));
        QCOMPARE(userRow(7).count, 1);
    }

    // Refusals keep the service's words, else each operation's own text; the
    // stored PIN stays.
    void refusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        // One entry per operation, so each gets the same three kinds of refusal with its own
        // standard text.
        const struct
        {
            const char *op;
            const char *path;
            const char *fallback;
        } ops[] = {
            {"pin", "/api/update-pin", "PIN update failed"},
            {"password", "/api/update-password", "Password update failed"},
            {"club", "/api/update-club", "Update failed"},
        };
        for (const auto &op : ops) {
            QTest::addRow("%s status false", op.op)
                << op.op << FakeResponse::json(200, {{"status", false}}) << op.fallback;
            QTest::addRow("%s status false with message", op.op)
                << op.op << FakeResponse::json(200, {{"status", false}, {"message", "Wrong current value"}})
                << "Wrong current value";
            // A refused HTTP status with a message shows that message, as with a 200 answer.
            QTest::addRow("%s 422", op.op)
                << op.op << FakeResponse::json(422, {{"message", "The pin must be 4 digits."}})
                << "The pin must be 4 digits.";
        }
    }
    void refusals()
    {
        QFETCH(QString, operation);
        QFETCH(FakeResponse, answer);
        const bool pin = operation == QLatin1String("pin");
        // The PIN is stored before the refusal, so the end of the test can show that it survived.
        if (pin)
            storePin(QStringLiteral("4321"));
        // The same answer waits at all three addresses; the operation chosen below picks the one
        // that is used.
        m_fake->on("POST", "/api/update-pin", answer);
        m_fake->on("POST", "/api/update-password", answer);
        m_fake->on("POST", "/api/update-club", answer);
        // Starts as true, so only a real refusal can satisfy the check for false.
        bool ok = true;
        if (operation == QLatin1String("pin"))
            ok = QCoro::waitFor(
                provider().updatePin(QStringLiteral("4321"), QStringLiteral("2468"), QStringLiteral("2468")));
        else if (operation == QLatin1String("password"))
            ok = QCoro::waitFor(provider().updatePassword(QStringLiteral("old-pass"), QStringLiteral("new-pass"),
                                                          QStringLiteral("new-pass")));
        else
            ok = QCoro::waitFor(provider().updateClub(QStringLiteral("Club"), QStringLiteral("u"), QString(), QString(),
                                                      QString(), std::nullopt));
        QVERIFY(!ok);
        QTEST(provider().message().value_or("none"), "message");
        QVERIFY(!provider().isLoading());
        if (pin)
            QVERIFY(provider().verifyPin(QStringLiteral("4321")));
    }

    void updatePasswordDoesNotReload()
    {
        m_fake->on("POST", "/api/update-password", FakeResponse::json(200, {{"status", true}}));
        QVERIFY(QCoro::waitFor(provider().updatePassword(QStringLiteral("old-pass"), QStringLiteral("new-pass"),
                                                         QStringLiteral("new-pass"))));
        // One request means that no profile fetch followed: a new password changes nothing that
        // the club shows.
        QCOMPARE(m_fake->requests().size(), 1);
        QVERIFY(!provider().message());
    }

    // The club goes as a form with the logo file; success reloads the profile.
    void updateClubSendsTheLogoAndReloads()
    {
        const QString logoPath = m_env->path(QStringLiteral("logo.png"));
        QFile logo(logoPath);
        QVERIFY(logo.open(QIODevice::WriteOnly));
        // The first byte is not valid UTF-8 on its own, so the file must be sent as raw bytes to
        // arrive unchanged.
        logo.write("\x89PNG-bytes");
        // Closing writes the bytes to disk, where the upload reads them.
        logo.close();
        m_fake->on("POST", "/api/update-club", FakeResponse::json(200, {{"status", true}}));
        // Set before the update, because the profile is loaded again within the same call.
        answerUserData({{"username", "owner1"}, {"snooker_club", QJsonObject{{"name", "New Name"}}}});

        QVERIFY(QCoro::waitFor(provider().updateClub(QStringLiteral("New Name"), QStringLiteral("owner1"),
                                                     QStringLiteral("0300"), QStringLiteral("o@c.pk"),
                                                     QStringLiteral("Mall Road"), logoPath)));
        QCOMPARE(m_fake->requests().size(), 2);
        const FakeRequest form = m_fake->requests().at(0);
        QCOMPARE(form.path, QByteArray("/api/update-club"));
        const QList<FakeFormPart> parts = form.formParts();
        // Five text fields and the file, which comes last.
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts.at(0).name, QByteArray("name"));
        QCOMPARE(parts.at(0).body, QByteArray("New Name"));
        QCOMPARE(parts.at(5).name, QByteArray("logo"));
        // Only the file's name is sent, not its full path on this machine.
        QCOMPARE(parts.at(5).fileName, QByteArray("logo.png"));
        QCOMPARE(parts.at(5).body, QByteArray("\x89PNG-bytes"));
        QCOMPARE(m_fake->requests().at(1).path, QByteArray("/api/user-data"));
        // The new name comes from the answer to the second request.
        QCOMPARE(provider().club()->clubName(), QStringLiteral("New Name"));
        QVERIFY(!provider().isLoading());
    }

    void pinLockSetting()
    {
        provider().loadPinLockSetting();
        // With nothing stored the lock is off.
        QVERIFY(!provider().pinLockEnabled());
        QSignalSpy spy(&provider(), &SettingsProvider::changed);
        provider().setPinLockEnabled(true);
        // The switch reports its change once, so the screens can follow it.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("pin_lock_enabled")), std::optional<bool>(true));

        // The next run's provider holds the lock from its creation: the switch is
        // not left waiting for some screen to load it.
        SettingsProvider next;
        // loadPinLockSetting() has not been called on this object yet.
        QVERIFY(next.pinLockEnabled());
        // Written past the provider, so next learns of it only by loading again.
        Preferences::instance().setBool(QStringLiteral("pin_lock_enabled"), false);
        next.loadPinLockSetting();
        QVERIFY(!next.pinLockEnabled());
    }
};

// The provider needs no window, but its network calls and QCoro::waitFor need the core
// application's event loop.
QTEST_GUILESS_MAIN(TestSettingsProvider)
#include "tst_settings_provider.moc"
