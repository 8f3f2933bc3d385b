// Accounts of the club service: sign-in, tokens, password recovery, password and PIN changes,
// the club profile with its logo.

#include "AccountStore.h"
#include "Crypto.h"
#include "Database.h"
#include "Http.h"
#include "TestService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// Each test talks to its own TestService over HTTP and looks into the database, the outbox or the
// storage folder where HTTP cannot show a result. Qt Test calls init() before and cleanup() after
// every test function and every row of its _data() table, so accounts, sessions and guess counters
// do not carry over from one row to the next.
class TestServiceAccounts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestService> m_svc;
    QByteArray m_token;

    QByteArray tokenOf(const QString &email) { return m_svc->login(email); }
    // The whole outbox as text. A file that does not exist gives an empty string, so a test can
    // count 0 mails without a case of its own for "nothing was sent yet".
    QString outbox() const
    {
        QFile f(m_svc->service().config().outboxPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void init()
    {
        m_svc = std::make_unique<TestService>();
        // The TestService constructor only logs a failed start; this check turns it into a failed
        // test.
        QVERIFY(m_svc->isRunning());
        m_svc->createClub(QStringLiteral("owner@club.pk"));
        m_token = tokenOf(QStringLiteral("owner@club.pk"));
        // login() answers an empty token when the sign-in fails, so a broken sign-in shows up here
        // and not as a puzzling 401 later in the test.
        QCOMPARE(m_token.size(), 64);
    }
    void cleanup() { m_svc.reset(); }

    void login_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Undefined stands for "leave this field out", which the service must tell apart from a
        // field that is there with a wrong type, as in the last row.
        const auto body = [](const QJsonValue &email, const QJsonValue &password) {
            QJsonObject o;
            if (!email.isUndefined())
                o.insert(QStringLiteral("email"), email);
            if (!password.isUndefined())
                o.insert(QStringLiteral("password"), password);
            return o;
        };
        QTest::newRow("right password") << body(QStringLiteral("owner@club.pk"), QStringLiteral("secret123456")) << 200
                                        << "Login successful";
        // Spaces around the address and capitals in it are both ignored; the password rows below
        // show that nothing of the kind holds for passwords.
        QTest::newRow("address in other case")
            << body(QStringLiteral(" Owner@Club.PK "), QStringLiteral("secret123456")) << 200 << "Login successful";
        QTest::newRow("wrong password") << body(QStringLiteral("owner@club.pk"), QStringLiteral("secret123457")) << 401
                                        << "Invalid email or password.";
        QTest::newRow("password in other case") << body(QStringLiteral("owner@club.pk"), QStringLiteral("SECRET123456"))
                                                << 401 << "Invalid email or password.";
        // Same status and same words as for a wrong password, so the answer does not tell whether
        // an account exists.
        QTest::newRow("unknown address") << body(QStringLiteral("nobody@club.pk"), QStringLiteral("secret123456"))
                                         << 401 << "Invalid email or password.";
        QTest::newRow("no password") << body(QStringLiteral("owner@club.pk"), QJsonValue::Undefined) << 422
                                     << "The password field is required.";
        QTest::newRow("no email") << body(QJsonValue::Undefined, QStringLiteral("secret123456")) << 422
                                  << "The email field is required.";
        // The number is refused as a type error with 422. Turning it into the text "123456" and
        // checking that would give a 401 instead.
        QTest::newRow("password as number")
            << body(QStringLiteral("owner@club.pk"), 123456) << 422 << "The password field must be text.";
    }
    void login()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/login"), body);
        QCOMPARE(r.status, status);
        QVERIFY(r.isJson);
        QCOMPARE(r.message(), message);
        // The JSON field "status" is a boolean that repeats the HTTP result: true for 200, false
        // for 401 and 422.
        QCOMPARE(r.json.value(QStringLiteral("status")).toBool(), status == 200);
        // A refusal must carry no token at all, not even an empty one; the checks on the user
        // object below apply to a success.
        if (status != 200) {
            QVERIFY(!r.json.contains(QStringLiteral("token")));
            return;
        }
        QCOMPARE(r.json.value(QStringLiteral("token")).toString().size(), 64);
        const QJsonObject user = r.json.value(QStringLiteral("user")).toObject();
        for (const char *key : {"id", "username", "email", "phone", "role", "status"})
            QVERIFY2(user.contains(QLatin1String(key)), key);
        QCOMPARE(user.value(QStringLiteral("email")).toString(), QStringLiteral("owner@club.pk"));
        QCOMPARE(user.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
        // toInt() gives 0 for a missing or non-numeric id, so this also proves that the id is a
        // number.
        QVERIFY(user.value(QStringLiteral("id")).toInt() > 0);
    }

    void loginGuessesAreLimited()
    {
        // With the clock standing still no wait can run out inside the loop, so the split between
        // checked and refused tries does not depend on the speed of the machine.
        m_svc->freezeClock();
        const auto login = [this](const QString &password) {
            return m_svc->call(
                "POST", QStringLiteral("/api/login"),
                {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}, {QStringLiteral("password"), password}});
        };
        // Thirty wrong passwords in a row: only the first few are checked at all.
        int checked = 0;
        for (int i = 0; i < 30; ++i) {
            const ApiResult r = login(QStringLiteral("wrong-guess-%1").arg(i));
            // 401 means the password was really compared, 429 that the try was turned away first.
            // Another status fails the comparison below.
            if (r.status == 401) {
                ++checked;
                continue;
            }
            QCOMPARE(r.status, 429);
            QVERIFY2(r.message().startsWith(QStringLiteral("Too many sign-in attempts. Try again in ")),
                     qPrintable(r.message()));
            // A missing header would read as 0 and fail here too.
            QVERIFY(r.header("Retry-After").toInt() > 0);
        }
        // Of the thirty tries at most 5 may be compared, so at least 25 were turned away. The
        // exact number is left to the service.
        QVERIFY2(checked <= 5, qPrintable(QString::number(checked)));
        // The right password waits as well, or the limit would only slow the guessing down.
        QCOMPARE(login(QStringLiteral("secret123456")).status, 429);
        // Ten seconds are enough although at least 25 tries were refused in between, so refused
        // tries must not lengthen the wait. If they did, someone guessing could hold an account
        // shut.
        m_svc->advanceClock(10);
        QCOMPARE(login(QStringLiteral("secret123456")).status, 200);
        // A success starts the count again: the next slip is an ordinary wrong password.
        QCOMPARE(login(QStringLiteral("wrong-again")).status, 401);
        // One wrong password after a success causes no wait: the right one is accepted at once,
        // with the clock still frozen.
        QCOMPARE(login(QStringLiteral("secret123456")).status, 200);
    }

    void loginGuessesPerClientAreLimited()
    {
        // One address trying many accounts is stopped too, whichever account it tries next.
        m_svc->freezeClock();
        // Each try names a different address, so a count per account would not get beyond one. A
        // refusal can therefore come only from a count kept per client.
        int refused = 0;
        for (int i = 0; i < 25; ++i) {
            const ApiResult r = m_svc->call("POST", QStringLiteral("/api/login"),
                                            {{QStringLiteral("email"), QStringLiteral("guess%1@club.pk").arg(i)},
                                             {QStringLiteral("password"), QStringLiteral("secret123456")}});
            // The comparison gives 0 or 1, so the sum is the number of refusals.
            refused += r.status == 429;
        }
        QVERIFY(refused > 0);
        // This account has had no wrong password and the one sent is right; the refusal is due to
        // the client it comes from.
        QCOMPARE(m_svc
                     ->call("POST", QStringLiteral("/api/login"),
                            {{QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                             {QStringLiteral("password"), QStringLiteral("secret123456")}})
                     .status,
                 429);
        // An hour later the same client may sign in again, so the limit is a wait and not a ban.
        m_svc->advanceClock(3600);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")).size(), 64);
    }

    void guessersCannotKeepTheClubOut()
    {
        // Behind a proxy, so that each request can come from an address of the test's choosing.
        ServiceConfig config;
        // The test's own connections come from loopback. Naming that as a trusted proxy makes the
        // service take the client address from X-Forwarded-For, which the lambda below sets. A
        // setting like this needs a service of its own, so m_svc stays idle here.
        config.trustedProxies = {QStringLiteral("127.0.0.1")};
        TestService svc(config);
        svc.freezeClock();
        svc.createClub(QStringLiteral("club@club.pk"));
        // Uses raw() because call() has no way to add a header.
        const auto login = [&svc](const QString &from, const QString &password) {
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("email"), QStringLiteral("club@club.pk")},
                                                              {QStringLiteral("password"), password}})
                                        .toJson(QJsonDocument::Compact);
            return svc.raw("POST", QStringLiteral("/api/login"), body, "application/json", {},
                           {{"X-Forwarded-For", from.toLatin1()}});
        };
        const QString club = QStringLiteral("10.0.0.1");
        // This success makes the address known to the account. The later checks on `club` depend
        // on it: an address without such a history is made to wait near the end.
        const ApiResult first = login(club, QStringLiteral("secret123456"));
        QCOMPARE(first.status, 200);
        const QByteArray token = first.json.value(QStringLiteral("token")).toString().toLatin1();

        // One address guessing: only a few of its tries are checked, and it alone waits.
        int checked = 0;
        // Thirty guesses from one address; the sum counts those that were compared and found
        // wrong.
        for (int i = 0; i < 30; ++i)
            checked += login(QStringLiteral("203.0.113.7"), QStringLiteral("guess-%1").arg(i)).status == 401;
        QVERIFY2(checked <= 5, qPrintable(QString::number(checked)));
        // The guessing address waits even with the right password, while the next line shows that
        // the club's own address does not.
        QCOMPARE(login(QStringLiteral("203.0.113.7"), QStringLiteral("secret123456")).status, 429);
        QCOMPARE(login(club, QStringLiteral("secret123456")).status, 200);

        // A stolen token guessing the password through the password change: the same.
        for (int i = 0; i < 15; ++i) {
            // The answers are not looked at. The fifteen requests just put load on the account
            // from a third address, with a session that is genuine.
            const QByteArray body = QJsonDocument(
                                        QJsonObject{{QStringLiteral("old_password"), QStringLiteral("g-%1").arg(i)},
                                                    {QStringLiteral("password"), QStringLiteral("Baize-and-chalk-7")},
                                                    {QStringLiteral("password_confirmation"),
                                                     QStringLiteral("Baize-and-chalk-7")}})
                                        .toJson(QJsonDocument::Compact);
            svc.raw("POST", QStringLiteral("/api/update-password"), body, "application/json", token,
                    {{"X-Forwarded-For", "203.0.113.9"}});
        }
        // Wrong old passwords sent with the club's own token must not lock the club's address out
        // of signing in.
        QCOMPARE(login(club, QStringLiteral("secret123456")).status, 200);

        // Many addresses, one guess each: the account as a whole slows down for strangers...
        checked = 0;
        int refused = 0;
        // Each address makes one guess, which a limit per address would let pass. What slows these
        // down has to be a count for the account across addresses.
        for (int i = 1; i <= 40; ++i) {
            const ApiResult r = login(QStringLiteral("198.51.100.%1").arg(i), QStringLiteral("spread-%1").arg(i));
            checked += r.status == 401;
            if (r.status == 429) {
                ++refused;
                // ... by waits, never by a lock longer than a quarter of an hour.
                QVERIFY(r.header("Retry-After").toInt() > 0 && r.header("Retry-After").toInt() <= 15 * 60);
            }
        }
        // At most 10 of the 40 guesses are compared, so at least 30 are refused.
        QVERIFY2(checked <= 10, qPrintable(QString::number(checked)));
        // Together the two counts cover all forty tries, so no try ended in some third way, such
        // as a server error or a lucky success.
        QCOMPARE(checked + refused, 40);
        // ... an owner at an address never used before waits with them...
        QCOMPARE(login(QStringLiteral("192.0.2.50"), QStringLiteral("secret123456")).status, 429);
        // ... while the club's own address still signs in at once.
        QCOMPARE(login(club, QStringLiteral("secret123456")).status, 200);
        // 900 seconds, the longest wait the loop above allows; after it the unknown address gets
        // in with the right password.
        svc.advanceClock(15 * 60);
        QCOMPARE(login(QStringLiteral("192.0.2.50"), QStringLiteral("secret123456")).status, 200);
    }

    void oldPasswordGuessesAreLimited()
    {
        m_svc->freezeClock();
        // The new password is acceptable in itself, so the outcome depends on the old one and on
        // the limit.
        const auto change = [this](const QString &oldPassword) {
            return m_svc->call("POST", QStringLiteral("/api/update-password"),
                               {{QStringLiteral("old_password"), oldPassword},
                                {QStringLiteral("password"), QStringLiteral("Baize-and-chalk-7")},
                                {QStringLiteral("password_confirmation"), QStringLiteral("Baize-and-chalk-7")}},
                               m_token);
        };
        int refused = 0;
        for (int i = 0; i < 20; ++i)
            refused += change(QStringLiteral("guess-%1").arg(i)).status == 429;
        // At least 15 refusals out of 20 leave at most 5 old passwords that were compared, the
        // same bound as for signing in.
        QVERIFY2(refused >= 15, qPrintable(QString::number(refused)));
        const ApiResult r = change(QStringLiteral("secret123456"));
        // The right old password waits too, otherwise a guesser would learn from the different
        // answer that it was found.
        QCOMPARE(r.status, 429);
        QVERIFY(r.message().startsWith(QStringLiteral("Too many wrong passwords. Try again in ")));
        // The same budget covers signing in: a stolen token gives no fresh guesses.
        QCOMPARE(m_svc
                     ->call("POST", QStringLiteral("/api/login"),
                            {{QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                             {QStringLiteral("password"), QStringLiteral("secret123456")}})
                     .status,
                 429);
        // After an hour the change goes through with the same token, so the refused guesses did
        // not end the session.
        m_svc->advanceClock(3600);
        QCOMPARE(change(QStringLiteral("secret123456")).status, 200);
    }

    void newPasswordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Eleven characters, one short of the minimum; the row with twelve at the end is the other
        // side of the limit.
        QTest::newRow("eleven characters") << "abcdefgh901"
                                           << "Password must be at least 12 characters";
        // Exactly twelve characters, so it passes the length rule and has to be stopped by the
        // check for common passwords. The same holds for the next two rows.
        QTest::newRow("common") << "1qaz2wsx3edc"
                                << "This password is too common. Choose one that is harder to guess.";
        // Shows that the check ignores case: capitals alone do not make a common password
        // acceptable.
        QTest::newRow("common in capitals") << "Q1W2E3R4T5Y6"
                                            << "This password is too common. Choose one that is harder to guess.";
        QTest::newRow("common digits") << "112233445566"
                                       << "This password is too common. Choose one that is harder to guess.";
        // Exactly twelve characters, with nothing to spare.
        QTest::newRow("twelve good characters") << "Green-147!ab"
                                                << "Password updated successfully";
    }
    void newPasswordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/update-password"),
                                        {{QStringLiteral("old_password"), QStringLiteral("secret123456")},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("password_confirmation"), password}},
                                        m_token);
        QCOMPARE(r.message(), message);
        // The expected status follows from the message, so the table needs no column for it: text
        // that starts with "Password updated" means 200, the rest 422.
        QCOMPARE(r.status, message.startsWith(QStringLiteral("Password updated")) ? 200 : 422);
        // The reset form and new accounts follow the same rule.
        if (r.status == 422) {
            // Calls the store without HTTP, so the rule is shown to hold there as well, and not
            // just in the handler for password changes. Runs for the refused rows only.
            QVERIFY_THROWS_EXCEPTION(
                ApiError, m_svc->service().accounts().create({QStringLiteral("new@club.pk"), QStringLiteral("New"),
                                                              QStringLiteral("new"), QString(), password}));
        }
    }

    void oneLiveResetLinkPerAccount()
    {
        // Mails are added to the end of the outbox, so the last match is the link just written.
        // Without a match the result is empty, which the check on `first` would catch.
        const auto ask = [this] {
            m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                        {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}});
            const auto all = QRegularExpression(QStringLiteral("token=([0-9a-f]{64})")).globalMatch(outbox());
            QByteArray last;
            for (auto it = all; it.hasNext();)
                last = it.next().captured(1).toLatin1();
            return last;
        };
        // The passwords used with this helper consist of letters, digits and hyphens, so they can
        // be put into the form body without encoding.
        const auto reset = [this](const QByteArray &token, const QString &password) {
            return m_svc
                ->raw("POST", QStringLiteral("/reset-password"),
                      "token=" + token + "&password=" + password.toUtf8()
                          + "&password_confirmation=" + password.toUtf8(),
                      "application/x-www-form-urlencoded")
                .status;
        };
        const QByteArray first = ask();
        const QByteArray second = ask();
        QVERIFY(!first.isEmpty() && first != second);
        // A newer link replaces the older one.
        QCOMPARE(reset(first, QStringLiteral("first-link-pass")), 422);
        // The second link still works after the failed try with the first, so a refused link does
        // not use up the live one.
        QCOMPARE(reset(second, QStringLiteral("second-link-pass")), 200);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("second-link-pass")).size(), 64);

        // A link asked for before a password change is dead after it.
        const QByteArray third = ask();
        // A reset ends the sessions opened before it, m_token among them, so the password change
        // below needs a new sign-in.
        const QByteArray token = m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("second-link-pass"));
        QCOMPARE(m_svc
                     ->call("POST", QStringLiteral("/api/update-password"),
                            {{QStringLiteral("old_password"), QStringLiteral("second-link-pass")},
                             {QStringLiteral("password"), QStringLiteral("changed-in-app-1")},
                             {QStringLiteral("password_confirmation"), QStringLiteral("changed-in-app-1")}},
                            token)
                     .status,
                 200);
        // The password is long enough and was confirmed, so what is refused is the link, although
        // it was never used.
        QCOMPARE(reset(third, QStringLiteral("third-link-pass")), 422);
        // The password set in the program is still the valid one: the dead link changed nothing.
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("changed-in-app-1")).size(), 64);
    }

    void forgotPasswordIsLimited()
    {
        // Keeps the limits from running out during the test, so the fourth request for an address
        // is refused on a slow machine too.
        m_svc->freezeClock();
        const auto ask = [this](const QString &email) {
            return m_svc->call("POST", QStringLiteral("/api/forgot-password"), {{QStringLiteral("email"), email}});
        };
        // Three requests for each of two addresses, six in all, are within the limits; the fourth
        // for either one comes right after the loop.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ask(QStringLiteral("owner@club.pk")).status, 200);
            QCOMPARE(ask(QStringLiteral("nobody@club.pk")).status, 200);
        }
        // Per address: known and unknown addresses are refused alike, so the limit tells nothing.
        const ApiResult known = ask(QStringLiteral("owner@club.pk"));
        const ApiResult unknown = ask(QStringLiteral("nobody@club.pk"));
        QCOMPARE(known.status, 429);
        // Whole bodies are compared, so a waiting time named in the text would have to agree as
        // well; the frozen clock makes that possible.
        QCOMPARE(known.body, unknown.body);
        // Three mails for the three accepted requests of the real account. The refused fourth
        // wrote none, and the unknown address did not either.
        QCOMPARE(outbox().count(QStringLiteral("Subject: Reset your Tavrel password")), 3);
        // Per client: more addresses from one client stop too.
        int refused = 0;
        // Ten addresses that were not asked for before, so no limit per address can apply to them;
        // the refusals come from the eight requests this client has already made.
        for (int i = 0; i < 10; ++i)
            refused += ask(QStringLiteral("other%1@club.pk").arg(i)).status == 429;
        QVERIFY(refused > 0);
        // Two hours clear both limits, the one for the address and the one for the client.
        m_svc->advanceClock(2 * 3600);
        QCOMPARE(ask(QStringLiteral("owner@club.pk")).status, 200);
    }

    void emailChangeNeedsThePassword()
    {
        // std::nullopt leaves the password field out of the form, which gets a different message
        // from a wrong password. The null logo means no file part.
        const auto update = [this](const QString &email, const std::optional<QString> &password) {
            QList<QPair<QString, QString>> fields{{QStringLiteral("name"), QStringLiteral("Green Baize")},
                                                  {QStringLiteral("email"), email}};
            if (password)
                fields.append({QStringLiteral("current_password"), *password});
            return m_svc->multipart(QStringLiteral("/api/update-club"), fields, QByteArray(), m_token);
        };
        // Asked for while the old address is still the right one; the last check tries this link
        // after the change.
        m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                    {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}});
        const QByteArray oldLink =
            QRegularExpression(QStringLiteral("token=([0-9a-f]{64})")).match(outbox()).captured(1).toLatin1();

        // The same address, even in other letters, needs no password: the program always sends it.
        QCOMPARE(update(QStringLiteral("Owner@Club.pk"), std::nullopt).status, 200);
        // A valid session alone is not enough to move the account to another address, since
        // whoever holds the address can have the password reset.
        ApiResult r = update(QStringLiteral("thief@evil.pk"), std::nullopt);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), QStringLiteral("Enter your current password to change the e-mail address."));
        r = update(QStringLiteral("thief@evil.pk"), QStringLiteral("not-the-password"));
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), QStringLiteral("The current password is incorrect."));
        // The refused change left no trace: the account cannot be reached under the new address,
        // even with its right password.
        QVERIFY(m_svc->login(QStringLiteral("thief@evil.pk")).isEmpty());

        r = update(QStringLiteral("new-owner@club.pk"), QStringLiteral("secret123456"));
        QCOMPARE(r.status, 200);
        QCOMPARE(m_svc->login(QStringLiteral("new-owner@club.pk")).size(), 64);
        // The old address hears of it, and a link sent there no longer opens the account.
        const QString mail = outbox();
        const qsizetype notice = mail.indexOf(
            QStringLiteral("Subject: The e-mail address of your Tavrel account was changed"));
        // Greater than 0 and not merely found, because the mail with the reset link stands before
        // the notice.
        QVERIFY(notice > 0);
        QVERIFY(mail.lastIndexOf(QStringLiteral("To: Owner@Club.pk"), notice) > 0);
        // The text after the subject names the new address, so the former owner can see where the
        // account went.
        QVERIFY(mail.indexOf(QStringLiteral("new-owner@club.pk"), notice) > 0);
        // The new password is long enough and confirmed, so the 422 is the answer to the old link.
        QCOMPARE(m_svc
                     ->raw("POST", QStringLiteral("/reset-password"),
                           "token=" + oldLink + "&password=taken-over-99&password_confirmation=taken-over-99",
                           "application/x-www-form-urlencoded")
                     .status,
                 422);
    }

    void textFieldsRefuseControlCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << "Cue & Co. ★ 147"
                               << "Mall Road" << 200;
        // The address is a text of several lines: newline and tab are accepted in it, while the
        // next two rows show them refused in the name.
        QTest::newRow("address on lines") << "Cue Club"
                                          << "Mall Road\n\tLahore" << 200;
        QTest::newRow("name with newline") << "Cue\nClub"
                                           << "" << 422;
        QTest::newRow("name with tab") << "Cue\tClub"
                                       << "" << 422;
        // The length is given because the text contains a NUL: without it fromUtf16() would stop
        // there and the row would test "Cue". 3 + 1 + 4 characters make 8.
        QTest::newRow("name with NUL") << QString::fromUtf16(u"Cue\u0000Club", 8) << "" << 422;
        // The escape character starts terminal control sequences; the hex escape ends before "[",
        // which is no hex digit.
        QTest::newRow("name with escape") << "Cue\x1b[31mClub"
                                          << "" << 422;
        // Although newline and tab may stand in an address, other control characters may not.
        QTest::newRow("address with bell") << "Cue Club"
                                           << "Mall\aRoad" << 422;
        // This character lies outside the 16-bit range and is stored as two surrogates. A filter
        // that refused surrogates one by one would wrongly refuse it.
        QTest::newRow("emoji pair") << QString::fromUtf16(u"Cue \U0001F3B1") << "" << 200;
        QTest::newRow("Urdu name") << QString::fromUtf16(u"\u0627\u0633\u0646\u0648\u06A9\u0631 \u06A9\u0644\u0628")
                                   << "" << 200;
        // An override or isolate can make a name read differently from the characters it holds, so
        // both are refused. The right-to-left mark two rows down is part of ordinary text in such
        // scripts and stays allowed.
        QTest::newRow("name with right-to-left override") << QString::fromUtf16(u"Cue\u202Egnp.Club") << "" << 422;
        QTest::newRow("name with direction isolate") << QString::fromUtf16(u"Cue\u2067Club\u2069") << "" << 422;
        QTest::newRow("name with right-to-left mark") << QString::fromUtf16(u"Cue\u200F Club") << "" << 200;
        // U+2028 breaks a line without being a control character in the ASCII sense; it is refused
        // even where "\n" is accepted.
        QTest::newRow("address with line separator") << "Cue Club" << QString::fromUtf16(u"Mall\u2028Road") << 422;
    }
    void textFieldsRefuseControlCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(int, status);
        const ApiResult r = m_svc->multipart(QStringLiteral("/api/update-club"),
                                             {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}},
                                             QByteArray(), m_token);
        QCOMPARE(r.status, status);
        // Reads the club back over HTTP, so the test sees what was stored and not just the status.
        const QJsonObject club = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                     .json.value(QStringLiteral("data"))
                                     .toObject()
                                     .value(QStringLiteral("snooker_club"))
                                     .toObject();
        // After a refusal the name is still the one from createClub(). In the rows where only the
        // address is bad the name was fine, so this shows that one bad field stops the whole form.
        QCOMPARE(club.value(QStringLiteral("name")).toString(),
                 status == 200 ? name.trimmed() : QStringLiteral("Green Baize"));
    }

    void jsonTextsRefuseControlsAndLoneSurrogates_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Raw string literals keep the backslashes, so the service receives the JSON escapes and
        // has to decode them itself.
        QTest::newRow("plain") << QByteArray(R"({"table_name":"Table 9"})") << 201;
        // A high and a low surrogate in the right order form one valid character and must pass.
        QTest::newRow("escaped pair") << QByteArray(R"({"table_name":"T \ud83c\udfb1"})") << 201;
        QTest::newRow("NUL") << QByteArray(R"({"table_name":"T\u0000 9"})") << 422;
        QTest::newRow("newline") << QByteArray(R"({"table_name":"T\n9"})") << 422;
        // DEL is sent as a plain byte, not as an escape. The literal is split because the compiler
        // would otherwise read the 9 as part of the hex number.
        QTest::newRow("DEL") << QByteArray("{\"table_name\":\"T\x7f"
                                           "9\"}")
                             << 422;
        QTest::newRow("lone high surrogate") << QByteArray(R"({"table_name":"A\ud800B"})") << 422;
        QTest::newRow("lone low surrogate") << QByteArray(R"({"table_name":"A\udc00B"})") << 422;
        // The high surrogate is followed by another escape, but that one is a plain "A". It is not
        // enough to check that some escape follows.
        QTest::newRow("high then escape") << QByteArray(R"({"table_name":"A\ud800\u0041"})") << 422;
        // Here the first backslash escapes the second, so the text is a backslash followed by
        // "ud800" and contains no surrogate. A search for the pattern that ignores the pairing of
        // backslashes would refuse it.
        QTest::newRow("escaped backslash then u") << QByteArray(R"({"table_name":"A\\ud800"})") << 201;
        // These three bytes are what UTF-8 encoding would make of the lone surrogate U+D800, which
        // UTF-8 does not allow. The literal is split so that "B" is not read as a hex digit.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"table_name\":\"A\xed\xa0\x80"
                                                     "B\"}")
                                       << 422;
        // The bad character is in a key, inside an object that is not the table's name, so the
        // check has to walk the whole body and not just the fields in use.
        QTest::newRow("control in a nested key") << QByteArray(R"({"table_name":"T","x":{"a\u0001":1}})") << 422;
    }
    void jsonTextsRefuseControlsAndLoneSurrogates()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Sent with raw(), because call() would write the JSON anew from a QJsonObject and the
        // escapes under test would be lost.
        const ApiResult r = m_svc->raw("POST", QStringLiteral("/api/tables"), body, "application/json", m_token);
        QCOMPARE(r.status, status);
        // A created table answers 201, and the field "status" in the body has to agree with it.
        QCOMPARE(r.json.value(QStringLiteral("status")).toBool(), status == 201);
    }

    void emailsAreCheckedStrictly_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "owner@club.pk" << true;
        QTest::newRow("dots and plus") << "first.last+club@mail.example.com" << true;
        // A hyphen is fine inside a part of the domain; a later row shows that it may not stand at
        // the end of one.
        QTest::newRow("hyphenated domain") << "a@green-baize.co.uk" << true;
        QTest::newRow("script tag") << "<script>@x.y" << false;
        QTest::newRow("angle brackets") << "a<b>@club.pk" << false;
        QTest::newRow("quote") << "a\"b@club.pk" << false;
        // The last part of the domain needs at least two letters.
        QTest::newRow("one-letter ending") << "a@club.p" << false;
        QTest::newRow("leading dot") << ".a@club.pk" << false;
        QTest::newRow("double dot") << "a..b@club.pk" << false;
        QTest::newRow("hyphen at label end") << "a@club-.pk" << false;
        // A domain without a dot is refused, though such names exist in local networks.
        QTest::newRow("no domain dot") << "a@localhost" << false;
        QTest::newRow("space") << "a b@club.pk" << false;
        QTest::newRow("two at signs") << "a@b@club.pk" << false;
        // 65 characters before the at sign, one more than the 64 that mail addresses allow.
        QTest::newRow("local part too long") << QString(65, QLatin1Char('a')) + "@club.pk" << false;
    }
    void emailsAreCheckedStrictly()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        // The rule is checked twice: in the function itself, and below through an endpoint, to
        // show that the endpoint applies it.
        QCOMPARE(AccountStore::isValidEmail(email), valid);
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                                        {{QStringLiteral("email"), email}});
        // A valid address gets 200 although none of these has an account except the first, so 422
        // speaks about the form of the address alone.
        QCOMPARE(r.status, valid ? 200 : 422);
    }

    void storageServesOnlyCurrentLogos()
    {
        const QString logos = m_svc->service().config().storageDir + QStringLiteral("/logos/");
        // A file that looks like a logo but belongs to no club, and a link to the key.
        QFile stray(logos + QStringLiteral("0123456789abcdef0123456789abcdef.png"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write(tinyPng());
        stray.close();
        // The link leads to config().dbPath and its name has the logo form as well. Serving it
        // would hand out whatever it points to.
        QVERIFY(QFile::link(m_svc->service().config().dbPath,
                            logos + QStringLiteral("fedcba9876543210fedcba9876543210.png")));
        QCOMPARE(
            m_svc->raw("GET", QStringLiteral("/storage/logos/0123456789abcdef0123456789abcdef.png"), {}, {}).status,
            404);
        QCOMPARE(
            m_svc->raw("GET", QStringLiteral("/storage/logos/fedcba9876543210fedcba9876543210.png"), {}, {}).status,
            404);

        // A form without text fields, just the file; the club's other data stays as it was.
        QCOMPARE(m_svc->multipart(QStringLiteral("/api/update-club"), {}, tinyPng(), m_token).status, 200);
        // The service answers a path relative to /storage/, so the prefix is added below.
        const QString logo = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                 .json.value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("snooker_club"))
                                 .toObject()
                                 .value(QStringLiteral("logo"))
                                 .toString();
        // The same request that gave 404 for the two files above succeeds for the logo a club
        // really uses, and without a token.
        QCOMPARE(m_svc->raw("GET", QStringLiteral("/storage/") + logo, {}, {}).status, 200);
    }

    void answersAreNotCachedAndTheResetFormIsLockedDown()
    {
        // These answers carry account data or a new token, so no cache on the way may keep a copy.
        const ApiResult data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token);
        QCOMPARE(data.header("Cache-Control"), QByteArray("no-store"));
        const ApiResult login = m_svc->call("POST", QStringLiteral("/api/login"),
                                            {{QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                                             {QStringLiteral("password"), QStringLiteral("secret123456")}});
        QCOMPARE(login.header("Cache-Control"), QByteArray("no-store"));
        // "abc" is not a token, yet the page opens: the form is shown without a word on whether
        // the link is good, which the POST decides.
        const ApiResult form = m_svc->raw("GET", QStringLiteral("/reset-password?token=abc"), {}, {});
        QCOMPARE(form.status, 200);
        // This header and frame-ancestors below say the same thing, for older and newer browsers:
        // the page may not be embedded in another one.
        QCOMPARE(form.header("X-Frame-Options"), QByteArray("DENY"));
        QVERIFY(form.header("Content-Security-Policy").contains("default-src 'none'"));
        QVERIFY(form.header("Content-Security-Policy").contains("frame-ancestors 'none'"));
        QCOMPARE(form.header("Cache-Control"), QByteArray("no-store"));
        // The address of this page contains the reset token, and without this header a browser
        // could pass it on when a link is followed.
        QCOMPARE(form.header("Referrer-Policy"), QByteArray("no-referrer"));
    }

    void tokensAreStoredOnlyAsDigests()
    {
        // init() has signed in once on a new database, so the first row is the one that belongs to
        // m_token.
        QSqlQuery q = m_svc->service().database().exec(QStringLiteral("SELECT token_hash FROM tokens"));
        QVERIFY(q.next());
        const QString stored = q.value(0).toString();
        QVERIFY(stored != QString::fromLatin1(m_token));
        // The digest is taken of the token's 64 characters as they are sent, not of bytes decoded
        // from them.
        QCOMPARE(stored, QString::fromLatin1(QCryptographicHash::hash(m_token, QCryptographicHash::Sha256).toHex()));
    }

    void passwordsAreArgon2idHashes()
    {
        // There is one account, so the query needs no condition.
        const QString hash =
            m_svc->service().database().scalar(QStringLiteral("SELECT password_hash FROM accounts")).toString();
        // The prefix names the algorithm inside the stored text; the light hashing used by the
        // tests lowers the cost but leaves the kind of hash as it is.
        QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")), qPrintable(hash));
        QVERIFY(!hash.contains(QStringLiteral("secret123456")));
    }

    void badTokens_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("none") << QByteArray();
        // Has the length of a real token but was not issued, so it must fail in the lookup and not
        // on its form.
        QTest::newRow("made up") << QByteArray("Bearer ") + QByteArray(64, 'a');
        QTest::newRow("not a token") << QByteArray("Bearer hello");
        QTest::newRow("other scheme") << QByteArray("Basic b3duZXI6c2VjcmV0");
        // A SHA-256 digest in hex has 64 characters, just like a token, so this row gets past a
        // check of the length as well.
        QTest::newRow("digest instead of token")
            << QByteArray("Bearer ")
                   + QCryptographicHash::hash(QByteArray(64, 'a'), QCryptographicHash::Sha256).toHex();
    }
    void badTokens()
    {
        QFETCH(QByteArray, authorization);
        // The rows hold the complete header value, and the token argument of raw() would put
        // "Bearer " in front, so the header is passed as an extra one. The row "none" sends no
        // such header at all.
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        for (const QString &path :
             {QStringLiteral("/api/tables"), QStringLiteral("/api/user-data"), QStringLiteral("/api/all")}) {
            // The answer is the same for each row and path, so it does not tell what was wrong
            // with the token.
            const ApiResult r = m_svc->raw("GET", path, QByteArray(), QByteArray(), QByteArray(), headers);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.message(), QStringLiteral("Unauthenticated."));
        }
    }

    void logoutRevokesOnlyThatToken()
    {
        // A second session of the same account, to show that signing out concerns one device.
        const QByteArray second = tokenOf(QStringLiteral("owner@club.pk"));
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/logout"), {}, m_token).status, 200);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 401);
        // A token that was signed out cannot be used even to sign out again.
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/logout"), {}, m_token).status, 401);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, second).status, 200);
    }

    void tokensExpire()
    {
        // A sign-in in use lasts its thirty days...
        for (int days : {10, 10, 9}) {
            // The steps put uses on days 0, 10 and 20 and leave the clock on day 29. No gap is
            // longer than ten days, so the two-week rule does not interfere with the thirty-day
            // one.
            QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
            m_svc->advanceClock(days * 24 * 3600);
        }
        // Day 29, one day before the end. This use also counts as the last one for the idle rule.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
        // ... one left unused for two weeks ends sooner.
        const QByteArray idle = tokenOf(QStringLiteral("owner@club.pk"));
        m_svc->advanceClock(2 * 24 * 3600);
        // Day 31. The token was used two days earlier, so it is the thirty days since sign-in that
        // end it: use does not extend them.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 401);
        // Together with the two days before, `idle` has now gone unused for 15 days, one more than
        // the two weeks, and is far from its thirty.
        m_svc->advanceClock(13 * 24 * 3600);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, idle).status, 401);
        // The expired tokens are gone, and a new sign-in works.
        QCOMPARE(m_svc->service().database().scalar(QStringLiteral("SELECT COUNT(*) FROM tokens")).toInt(), 0);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, tokenOf(QStringLiteral("owner@club.pk"))).status,
                 200);
    }

    void sessionsAreListedAndEndedOneByOne()
    {
        // With the session from init() the club now has two.
        const QByteArray second = tokenOf(QStringLiteral("owner@club.pk"));
        // A second club with a session of its own, which must neither appear in the list nor be
        // open to being ended from here.
        const qint64 otherClub = m_svc->createClub(QStringLiteral("other@club.pk"));
        Q_UNUSED(otherClub);
        const QByteArray foreign = tokenOf(QStringLiteral("other@club.pk"));
        const ApiResult list = m_svc->call("GET", QStringLiteral("/api/sessions"), {}, m_token);
        QCOMPARE(list.status, 200);
        const QJsonArray sessions = list.json.value(QStringLiteral("data")).toArray();
        // Three sessions exist in the service at this point.
        QCOMPARE(sessions.size(), 2); // this club's only
        qint64 secondId = 0;
        for (const QJsonValue &v : sessions) {
            const QJsonObject s = v.toObject();
            QCOMPARE(s.value(QStringLiteral("client")).toString(), QStringLiteral("127.0.0.1"));
            QVERIFY(!s.value(QStringLiteral("last_used_at")).toString().isEmpty());
            // Neither the token nor its digest is shown: the list identifies sessions by id.
            QVERIFY(!s.contains(QStringLiteral("token")) && !s.contains(QStringLiteral("token_hash")));
            // "current" marks the session that asks, so the other entry must be `second`. secondId
            // stays 0 when no such entry is found, which the check after the loop catches.
            if (!s.value(QStringLiteral("current")).toBool())
                secondId = s.value(QStringLiteral("id")).toInteger();
        }
        QVERIFY(secondId > 0);
        // Another club's session is not this club's to end.
        const qint64 foreignId = m_svc->call("GET", QStringLiteral("/api/sessions"), {}, foreign)
                                     .json.value(QStringLiteral("data"))
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("id"))
                                     .toInteger();
        // 404 and not 403, so the answer does not confirm that a session with this id exists.
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/sessions/%1").arg(foreignId), {}, m_token).status, 404);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, foreign).status, 200);
        // Ended from another device of the same club: the next two lines show that the ended token
        // is dead at once and the asking one is untouched.
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/sessions/%1").arg(secondId), {}, m_token).status, 200);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, second).status, 401);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
    }

    void accountExists()
    {
        m_svc->createClub(QStringLiteral("second@club.pk"));
        const auto exists = [this](const QString &email, const QByteArray &token) {
            return m_svc->call("POST", QStringLiteral("/api/account-exists"), {{QStringLiteral("email"), email}},
                               token);
        };
        QCOMPARE(exists(QStringLiteral("second@club.pk"), m_token).json.value(QStringLiteral("exists")),
                 QJsonValue(true));
        // The address is compared without regard to case, as in signing in.
        QCOMPARE(exists(QStringLiteral("SECOND@club.pk"), m_token).json.value(QStringLiteral("exists")),
                 QJsonValue(true));
        QCOMPARE(exists(QStringLiteral("gone@club.pk"), m_token).json.value(QStringLiteral("exists")),
                 QJsonValue(false));
        // Only a signed-in device may ask: it is not a public directory of clubs.
        QCOMPARE(exists(QStringLiteral("second@club.pk"), QByteArray()).status, 401);
        // Nor a quick one: a device asking again and again is slowed down like sign-ins.
        int refused = 0;
        // The addresses differ from one request to the next, so the limit has to count the
        // requests and not the address asked for.
        for (int i = 0; i < 30; ++i)
            refused += exists(QStringLiteral("guess%1@club.pk").arg(i), m_token).status == 429;
        // At least 10 of the 30 are refused. The clock is not frozen here, so a short wait may run
        // out during the loop, and the bound leaves room for that.
        QVERIFY2(refused >= 10, qPrintable(QString::number(refused)));
    }

    void forgotPasswordAnswersAlikeAndWritesTheLink()
    {
        const ApiResult known = m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                                            {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}});
        const ApiResult unknown = m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                                              {{QStringLiteral("email"), QStringLiteral("nobody@club.pk")}});
        QCOMPARE(known.status, 200);
        QCOMPARE(known.status, unknown.status);
        // Comparing the whole bodies shows that the answer gives no hint which of the two
        // addresses has an account.
        QCOMPARE(known.body, unknown.body);
        QCOMPARE(known.json.value(QStringLiteral("status")), QJsonValue(true));

        const QString mail = outbox();
        QVERIFY(mail.contains(QStringLiteral("To: owner@club.pk")));
        QVERIFY(!mail.contains(QStringLiteral("nobody@club.pk")));
        // The outbox holds links that open an account, so neither the group nor others may read
        // the file. Comparing with an empty set means both bits must be off.
        QCOMPARE(QFileInfo(m_svc->service().config().outboxPath).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        // The first group is the path with its query, ready to be requested; the second is the
        // token alone, for the form.
        const QRegularExpressionMatch link =
            QRegularExpression(QStringLiteral("(/reset-password\\?token=([0-9a-f]{64}))")).match(mail);
        QVERIFY(link.hasMatch());
        // The mail contains a complete address that starts with the service's base URL, not a bare
        // path that a reader could not open.
        QVERIFY(mail.contains(m_svc->baseUrl() + link.captured(1)));
        const QByteArray token = link.captured(2).toLatin1();

        const ApiResult page = m_svc->raw("GET", link.captured(1), QByteArray(), QByteArray());
        QCOMPARE(page.status, 200);
        // Looks for the password field, which shows that the page is the form and not some notice
        // with status 200.
        QVERIFY(page.body.contains("name=\"password\""));

        const auto reset = [this, &token](const QString &password, const QString &confirmation) {
            // Encoded as a browser sends a form: spaces as "+", a plus as "%2B".
            const auto field = [](const QString &v) { return QUrl::toPercentEncoding(v).replace("%20", "+"); };
            return m_svc->raw("POST", QStringLiteral("/reset-password"),
                              "token=" + token + "&password=" + field(password)
                                  + "&password_confirmation=" + field(confirmation),
                              "application/x-www-form-urlencoded");
        };
        // This try and the next are refused without using up the link: the same token succeeds a
        // few lines below.
        QCOMPARE(reset(QStringLiteral("newpass1"), QStringLiteral("newpass2")).status, 422);
        QCOMPARE(reset(QStringLiteral("short"), QStringLiteral("short")).status, 422);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")).size(), 64); // nothing changed yet
        // Twelve characters, sent as "new+pass%2B123". The sign-in after it uses the plain text,
        // so it works only if the service decoded both signs properly.
        QCOMPARE(reset(QStringLiteral("new pass+123"), QStringLiteral("new pass+123")).status, 200);
        // The old password is dead as soon as the new one is set.
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")), QByteArray());
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("new pass+123")).size(), 64);
        // The link works once, and the old sessions are over.
        QCOMPARE(reset(QStringLiteral("another1"), QStringLiteral("another1")).status, 422);
        // The session from init() was opened before the reset, so it is ended with the others.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 401);
        // One notice for the one reset that succeeded; the refused tries sent none.
        QCOMPARE(outbox().count(QStringLiteral("Subject: The password of your Tavrel account was changed")), 1);
    }

    void resetLinkExpires()
    {
        m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                    {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}});
        // There is one mail in the outbox, so the first match is the right link.
        const QString token = QRegularExpression(QStringLiteral("token=([0-9a-f]{64})")).match(outbox()).captured(1);
        m_svc->advanceClock(2 * 3600);
        const ApiResult r = m_svc->raw(
            "POST", QStringLiteral("/reset-password"),
            QStringLiteral("token=%1&password=newpass1&password_confirmation=newpass1").arg(token).toUtf8(),
            "application/x-www-form-urlencoded");
        QCOMPARE(r.status, 422);
        // The old password still works after the refusal, so nothing was changed.
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")).size(), 64);
    }

    void updatePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed") << "secret123456"
                                 << "better456789"
                                 << "better456789" << 200 << "Password updated successfully";
        // The wrong password is the beginning of the right one, so a comparison that stops early
        // would be found out. The new password is fine, which leaves the old one as the reason.
        QTest::newRow("wrong old password") << "secret12"
                                            << "better456789"
                                            << "better456789" << 422 << "The current password is incorrect.";
        // The old password is right and the confirmation agrees, so the length is the one thing to
        // refuse.
        QTest::newRow("too short") << "secret123456"
                                   << "abc12"
                                   << "abc12" << 422 << "Password must be at least 12 characters";
        // Differs in the last character only.
        QTest::newRow("confirmation differs") << "secret123456"
                                              << "better456789"
                                              << "better456780" << 422 << "Passwords do not match";
        // An empty confirmation is reported as missing, not as different.
        QTest::newRow("no confirmation") << "secret123456"
                                         << "better456789"
                                         << "" << 422 << "The password confirmation field is required.";
    }
    void updatePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(int, status);
        QFETCH(QString, message);
        // A second session, which shows below whether the other devices are signed out.
        const QByteArray other = tokenOf(QStringLiteral("owner@club.pk"));
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/update-password"),
                                        {{QStringLiteral("old_password"), oldPassword},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("password_confirmation"), confirmation}},
                                        m_token);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        const bool changed = status == 200;
        // The old password fails exactly when it was changed, and the next line checks the reverse
        // for the new one. In the refused rows the account must be just as before.
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("secret123456")).isEmpty(), changed);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), password).isEmpty(), !changed);
        // The device that changed it stays signed in; other sessions end with the old password.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
        // 401 after a change and 200 after a refusal: a failed try must not sign the other devices
        // out.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, other).status, changed ? 401 : 200);
        // The account's address hears of a change, so an owner who did not make it can act.
        QCOMPARE(outbox().count(QStringLiteral("Subject: The password of your Tavrel account was changed")),
                 changed ? 1 : 0);
    }

    void updatePin()
    {
        // The values are QJsonValue and not QString, so that a row can send a number or, with
        // Undefined, leave out the current PIN.
        const auto setPin = [this](const QJsonValue &current, const QJsonValue &pin, const QJsonValue &confirmation) {
            QJsonObject body{{QStringLiteral("pin"), pin}, {QStringLiteral("pin_confirmation"), confirmation}};
            if (!current.isUndefined())
                body.insert(QStringLiteral("current_pin"), current);
            return m_svc->call("POST", QStringLiteral("/api/update-pin"), body, m_token);
        };
        // Works because m_token is seconds old; a session that has been open for a while gets null
        // here, as pinHashGoesOnlyToAFreshSignIn() shows.
        const auto storedPin = [this] {
            return m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                .json.value(QStringLiteral("data"))
                .toObject()
                .value(QStringLiteral("pin"));
        };
        // Without a PIN the field is null, so it cannot be mistaken for an empty PIN.
        QCOMPARE(storedPin(), QJsonValue(QJsonValue::Null));

        // The cases run one after another on the same account, unlike rows of a _data() table.
        // Their order matters, because a successful case sets the PIN that the following ones have
        // to know.
        struct Case
        {
            QJsonValue current, pin, confirmation;
            int status;
            QString message;
        };
        // While no PIN is set no current one is asked for. The first five cases are refused and
        // must leave that state as it is, or the sixth would be asked for a current PIN. Its
        // "0123" has a leading zero, which would be lost if the PIN were treated as a number.
        const QList<Case> beforeAnyPin = {
            {QJsonValue::Undefined, QStringLiteral("123"), QStringLiteral("123"), 422,
             QStringLiteral("PIN must be 4 to 8 digits (0-9).")},
            {QJsonValue::Undefined, QStringLiteral("12a4"), QStringLiteral("12a4"), 422,
             QStringLiteral("PIN must be 4 to 8 digits (0-9).")},
            {QJsonValue::Undefined, QStringLiteral("123456789"), QStringLiteral("123456789"), 422,
             QStringLiteral("PIN must be 4 to 8 digits (0-9).")},
            {QJsonValue::Undefined, 1234, 1234, 422, QStringLiteral("The pin field must be text.")},
            {QJsonValue::Undefined, QStringLiteral("1234"), QStringLiteral("1235"), 422,
             QStringLiteral("New PIN and confirmation PIN do not match.")},
            {QJsonValue::Undefined, QStringLiteral("0123"), QStringLiteral("0123"), 200,
             QStringLiteral("PIN updated successfully")},
        };
        for (const Case &c : beforeAnyPin) {
            const ApiResult r = setPin(c.current, c.pin, c.confirmation);
            QCOMPARE(r.status, c.status);
            QCOMPARE(r.message(), c.message);
        }
        QVERIFY(crypto::verifyPassword(storedPin().toString(), QStringLiteral("0123")));

        // The PIN goes from 0123 to 98765432, which has the full eight digits, and back. The two
        // refused cases leave 0123 in place, so the last case can give it as the current PIN and
        // end with 4321.
        const QList<Case> oncePinSet = {
            {QStringLiteral("0123"), QStringLiteral("98765432"), QStringLiteral("98765432"), 200,
             QStringLiteral("PIN updated successfully")},
            {QStringLiteral("98765432"), QStringLiteral("0123"), QStringLiteral("0123"), 200,
             QStringLiteral("PIN updated successfully")},
            {QJsonValue::Undefined, QStringLiteral("4321"), QStringLiteral("4321"), 422,
             QStringLiteral("Please enter your current PIN.")},
            {QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321"), 422,
             QStringLiteral("The current PIN is incorrect.")},
            {QStringLiteral("0123"), QStringLiteral("4321"), QStringLiteral("4321"), 200,
             QStringLiteral("PIN updated successfully")},
        };
        for (const Case &c : oncePinSet) {
            const ApiResult r = setPin(c.current, c.pin, c.confirmation);
            QCOMPARE(r.status, c.status);
            QCOMPARE(r.message(), c.message);
        }
        // The PIN leaves the service only as its argon2id hash, the form the program keeps.
        const QString sent = storedPin().toString();
        QVERIFY2(sent.startsWith(QStringLiteral("$argon2id$")), qPrintable(sent));
        QVERIFY(crypto::verifyPassword(sent, QStringLiteral("4321")));
        // Shows that the hash belongs to the new PIN and is not the one of the PIN before.
        QVERIFY(!crypto::verifyPassword(sent, QStringLiteral("0123")));
        // At rest: the hash and nothing reversible; no key file is made for it.
        Database &db = m_svc->service().database();
        // What the program receives is the stored text itself, without any conversion in between.
        QCOMPARE(db.scalar(QStringLiteral("SELECT pin_hash FROM accounts")).toString(), sent);
        // pin_box is the column in which a PIN was kept sealed with a key; it stays empty for a
        // PIN set now.
        QVERIFY(db.scalar(QStringLiteral("SELECT pin_box FROM accounts")).isNull());
        QVERIFY(!QFileInfo::exists(m_svc->service().config().keyFile));
        if (TestService::onPostgres())
            return; // no file of ours: the database server keeps it
        const QFileInfo file(m_svc->service().config().dbPath);
        // The database file holds the hashes, so group and others may not read it, and others may
        // not write to it.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void pinHashGoesOnlyToAFreshSignIn()
    {
        // The session's age decides what it gets, so time must pass only where the test says so.
        m_svc->freezeClock();
        QCOMPARE(m_svc
                     ->call("POST", QStringLiteral("/api/update-pin"),
                            {{QStringLiteral("pin"), QStringLiteral("20481024")},
                             {QStringLiteral("pin_confirmation"), QStringLiteral("20481024")}},
                            m_token)
                     .status,
                 200);
        // A missing or refused answer gives an empty object, in which the checks below do not find
        // their values.
        const auto userData = [this](const QByteArray &token) {
            return m_svc->call("GET", QStringLiteral("/api/user-data"), {}, token)
                .json.value(QStringLiteral("data"))
                .toObject();
        };
        // Right after signing in the counter learns the PIN, to check it offline...
        QVERIFY(crypto::verifyPassword(userData(m_token).value(QStringLiteral("pin")).toString(),
                                       QStringLiteral("20481024")));
        // The digits of 20481024. The length is sent along with the hash, since it cannot be read
        // from the hash.
        QCOMPARE(userData(m_token).value(QStringLiteral("pin_length")), QJsonValue(8));
        // ... but a token held for a while (or stolen) gets no hash to search offline.
        m_svc->advanceClock(11 * 60);
        // The session is now eleven minutes old and still valid; it merely no longer gets the
        // hash.
        const QJsonObject later = userData(m_token);
        QCOMPARE(later.value(QStringLiteral("pin")), QJsonValue(QJsonValue::Null));
        // With `pin` null this field lets the program tell "there is a PIN, but you do not get it"
        // from "no PIN was set". The length is held back as well, as it would narrow a search.
        QCOMPARE(later.value(QStringLiteral("has_pin")), QJsonValue(true));
        QCOMPARE(later.value(QStringLiteral("pin_length")), QJsonValue(QJsonValue::Null));
        const QByteArray again = m_svc->login(QStringLiteral("owner@club.pk"));
        // A new sign-in gets the hash again, so it depends on the age of the session and not of
        // the PIN.
        QVERIFY(crypto::verifyPassword(userData(again).value(QStringLiteral("pin")).toString(),
                                       QStringLiteral("20481024")));
    }

    void sealedPinsOfOlderVersionsBecomeHashes()
    {
        // A database and key as an older version left them: the PIN sealed with the key.
        QTemporaryDir dir;
        ServiceConfig config;
        // TestService is not used here, because the folder has to outlive one service and be
        // opened by a second. Both get the same configuration and thus the same data.
        config.dataDir = dir.path();
        config.lightPasswordHashing = true;
        crypto::SecretKey key;
        QString error;
        // The crypto library has to be set up before the first key is made or used.
        QVERIFY(crypto::init());
        // No key file exists in the new folder, so this creates one, under the name by which the
        // service will look for it.
        QVERIFY2(key.loadOrCreate(dir.filePath(QStringLiteral("service.key")), &error), qPrintable(error));
        {
            // The inner block closes this service before the second one opens the same database.
            ClubService old(config);
            QVERIFY2(old.open(&error), qPrintable(error));
            const qint64 id = old.accounts().create({QStringLiteral("old@club.pk"), QStringLiteral("Old Club"),
                                                     QStringLiteral("old"), QString(), QStringLiteral("secret123456")});
            // Puts the account into the older form by hand: the sealed PIN in pin_box and no hash.
            // The account itself is created in the normal way, so its other columns are valid.
            old.database().exec(QStringLiteral("UPDATE accounts SET pin_box = ?, pin_hash = NULL WHERE id = ?"),
                                {key.seal(QStringLiteral("2468")), id});
        }
        ClubService again(config);
        // The conversion happens in open(); no request or sign-in is needed to start it.
        QVERIFY2(again.open(&error), qPrintable(error));
        const QString hash = again.database().scalar(QStringLiteral("SELECT pin_hash FROM accounts")).toString();
        // The hash matches the PIN that was sealed, so it was opened with the key from the folder
        // and hashed, not replaced by something new.
        QVERIFY(crypto::verifyPassword(hash, QStringLiteral("2468")));
        // The sealed copy must be gone, or the PIN could still be recovered with the key.
        QVERIFY(again.database().scalar(QStringLiteral("SELECT pin_box FROM accounts")).isNull());
    }

    void pinGuessesAreLimited()
    {
        const auto setPin = [this](const QString &current) {
            return m_svc->call("POST", QStringLiteral("/api/update-pin"),
                               {{QStringLiteral("current_pin"), current},
                                {QStringLiteral("pin"), QStringLiteral("5555")},
                                {QStringLiteral("pin_confirmation"), QStringLiteral("5555")}},
                               m_token);
        };
        // The first PIN needs no current one, so this works without that field and takes no part
        // in the counting.
        m_svc->call("POST", QStringLiteral("/api/update-pin"),
                    {{QStringLiteral("pin"), QStringLiteral("1357")},
                     {QStringLiteral("pin_confirmation"), QStringLiteral("1357")}},
                    m_token);
        // The waits count in seconds: on a busy machine forty requests could outlast one.
        m_svc->freezeClock();
        // Forty wrong PINs in a row: after the first few the service stops checking them.
        int refused = 0;
        for (int i = 0; i < 40; ++i) {
            // Sends 9000 to 9039, four digits each and none of them the real PIN 1357.
            const ApiResult r = setPin(QStringLiteral("%1").arg(9000 + i));
            // 422 means the PIN was compared and found wrong, 429 that it was not looked at.
            QVERIFY(r.status == 422 || r.status == 429);
            if (r.status == 429) {
                ++refused;
                QVERIFY2(r.message().startsWith(QStringLiteral("Too many wrong PINs. Try again in ")),
                         qPrintable(r.message()));
            }
        }
        // At least 35 refusals out of 40 leave at most 5 compared PINs. With just ten thousand
        // PINs of four digits the limit matters more here than for passwords.
        QVERIFY2(refused >= 35, qPrintable(QString::number(refused)));
        // The right PIN waits too, until the lock is over; then it works and the count starts again.
        QCOMPARE(setPin(QStringLiteral("1357")).status, 429);
        // Two hours on the service's clock; the waits it sets are shorter than that even after
        // this many tries.
        m_svc->advanceClock(2 * 3600);
        QCOMPARE(setPin(QStringLiteral("1357")).status, 200);
        // This success changed the PIN to 5555. The wrong one after it gets the ordinary 422 and
        // not 429, so the earlier guesses no longer count.
        QCOMPARE(setPin(QStringLiteral("0000")).status, 422);
    }

    void userDataShape()
    {
        const ApiResult r = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("status")), QJsonValue(true));
        const QJsonObject data = r.json.value(QStringLiteral("data")).toObject();
        // This and the next checks expect the values that TestService::createClub() fills in by
        // default.
        QCOMPARE(data.value(QStringLiteral("username")).toString(), QStringLiteral("owner"));
        QCOMPARE(data.value(QStringLiteral("email")).toString(), QStringLiteral("owner@club.pk"));
        QCOMPARE(data.value(QStringLiteral("phone")).toString(), QStringLiteral("+92 300 0000000"));
        // The key is there even though no PIN is set; a client can rely on finding it.
        QVERIFY(data.contains(QStringLiteral("pin")));
        const QJsonObject club = data.value(QStringLiteral("snooker_club")).toObject();
        QCOMPARE(club.value(QStringLiteral("name")).toString(), QStringLiteral("Green Baize"));
        // No address was given when the club was created, and toString() reads null as empty, so
        // the test accepts either form.
        QCOMPARE(club.value(QStringLiteral("address")).toString(), QString());
        QVERIFY(club.contains(QStringLiteral("logo")));
    }

    void updateClubWithLogo()
    {
        const QByteArray png = tinyPng();
        // The e-mail address is the current one, so the form needs no password; a different one
        // would be refused without it.
        const QList<QPair<QString, QString>> fields{
            {QStringLiteral("name"), QStringLiteral("Break 147")},
            {QStringLiteral("username"), QStringLiteral("Hamza")},
            {QStringLiteral("phone"), QStringLiteral("+923001234567")},
            {QStringLiteral("email"), QStringLiteral("owner@club.pk")},
            {QStringLiteral("address"), QStringLiteral("Main Boulevard\nLahore")}};
        const ApiResult r = m_svc->multipart(QStringLiteral("/api/update-club"), fields, png, m_token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("status")), QJsonValue(true));

        const QJsonObject data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                     .json.value(QStringLiteral("data"))
                                     .toObject();
        const QJsonObject club = data.value(QStringLiteral("snooker_club")).toObject();
        QCOMPARE(club.value(QStringLiteral("name")).toString(), QStringLiteral("Break 147"));
        // The line break survives the way through the form and the database.
        QCOMPARE(club.value(QStringLiteral("address")).toString(), QStringLiteral("Main Boulevard\nLahore"));
        QCOMPARE(data.value(QStringLiteral("username")).toString(), QStringLiteral("Hamza"));
        QCOMPARE(data.value(QStringLiteral("phone")).toString(), QStringLiteral("+923001234567"));
        const QString logo = club.value(QStringLiteral("logo")).toString();
        // The stored name is made by the service, 32 hex digits and an ending. Nothing of the
        // uploaded "club logo.png" is left in it.
        QVERIFY2(QRegularExpression(QStringLiteral("^logos/[0-9a-f]{32}\\.png$")).match(logo).hasMatch(),
                 qPrintable(logo));

        // Served without a token, as the program loads it.
        const ApiResult image = m_svc->raw("GET", QStringLiteral("/storage/") + logo, QByteArray(), QByteArray());
        QCOMPARE(image.status, 200);
        // The image comes back byte for byte, so it is stored as it was sent and not converted.
        QCOMPARE(image.body, png);
        QCOMPARE(image.contentType, QByteArray("image/png"));

        // A new logo replaces the file; no field sent keeps its value.
        const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0") + QByteArray(100, 'j');
        // The beginning is that of a JPEG and the rest is filler. multipart() sends it as "club
        // logo.png" with a general type, so the ".jpg" expected below can come only from looking
        // at the content.
        QCOMPARE(m_svc->multipart(QStringLiteral("/api/update-club"), {}, jpeg, m_token).status, 200);
        const QJsonObject club2 = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                      .json.value(QStringLiteral("data"))
                                      .toObject()
                                      .value(QStringLiteral("snooker_club"))
                                      .toObject();
        QVERIFY(club2.value(QStringLiteral("logo")).toString().endsWith(QStringLiteral(".jpg")));
        QCOMPARE(club2.value(QStringLiteral("name")).toString(), QStringLiteral("Break 147"));
        // The first logo is no longer served once another has taken its place, although its
        // address was valid a moment ago.
        QCOMPARE(m_svc->raw("GET", QStringLiteral("/storage/") + logo, QByteArray(), QByteArray()).status, 404);
    }

    void updateClubWithEmptyOptionalFields()
    {
        // The fields are sent, but empty. That is different from leaving them out, which keeps the
        // old value as the name does here.
        const ApiResult r = m_svc->multipart(
            QStringLiteral("/api/update-club"),
            {{QStringLiteral("phone"), QString()}, {QStringLiteral("address"), QString()}}, QByteArray(), m_token);
        QCOMPARE(r.status, 200);
        const QJsonObject data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                     .json.value(QStringLiteral("data"))
                                     .toObject();
        // createClub() had set a phone number, so the empty value was really stored and not
        // skipped.
        QCOMPARE(data.value(QStringLiteral("phone")).toString(), QString());
        QCOMPARE(data.value(QStringLiteral("snooker_club")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Green Baize"));
    }

    void updateClubRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<QString>("message");
        // The upload is still called "club logo.png", so the refusal rests on its content.
        QTest::newRow("not an image") << "name"
                                      << "New Name" << QByteArray("<?php echo 1; ?>")
                                      << "The logo must be a PNG, JPEG or WebP image.";
        // Starts as a valid PNG, so it gets past the check of the kind. With 2 * 1024 * 1024 =
        // 2097152 bytes added to it, it is over 2 MB by the size of the small image.
        QTest::newRow("image too large") << "name"
                                         << "New Name" << (tinyPng() + QByteArray(2 * 1024 * 1024, '\0'))
                                         << "The logo may not be larger than 2 MB.";
        // Two spaces count as nothing: the name is trimmed before it is checked. The phone number
        // and address, in contrast, may be empty.
        QTest::newRow("blank club name") << "name"
                                         << "  " << tinyPng() << "The name field is required.";
        QTest::newRow("bad email") << "email"
                                   << "not-an-address" << tinyPng() << "The email field must be a valid email address.";
        // The form carries no current password, so the expected message also fixes the order of
        // the checks: a taken address is reported before the password is asked for.
        QTest::newRow("email of another club") << "email"
                                               << "taken@club.pk" << tinyPng() << "The email has already been taken.";
    }
    void updateClubRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, logo);
        QFETCH(QString, message);
        m_svc->createClub(QStringLiteral("taken@club.pk"));
        // The user name is valid and stands first, so a service that stored fields one by one
        // would have changed it before reaching the bad one.
        const QList<QPair<QString, QString>> fields{{QStringLiteral("username"), QStringLiteral("Changed")},
                                                    {field, value}};
        const ApiResult r = m_svc->multipart(QStringLiteral("/api/update-club"), fields, logo, m_token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), message);
        // Nothing of the refused form was kept, and no file was left behind.
        const QJsonObject data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                     .json.value(QStringLiteral("data"))
                                     .toObject();
        QCOMPARE(data.value(QStringLiteral("username")).toString(), QStringLiteral("owner"));
        // In the last three rows the logo is a good image, yet it may not be attached when another
        // field is refused.
        QCOMPARE(data.value(QStringLiteral("snooker_club")).toObject().value(QStringLiteral("logo")),
                 QJsonValue(QJsonValue::Null));
        // Catches a logo that was written before the other fields were checked. A folder that does
        // not exist counts as 0 files as well.
        QCOMPARE(QDir(m_svc->service().config().storageDir + QStringLiteral("/logos")).entryList(QDir::Files).size(),
                 0);
    }

    void updateClubMalformedForms_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A correct part that would change the user name. The rows that use it go wrong in the
        // boundary or the ending, so a reader that is too lenient would store "Changed".
        const QByteArray field = "--b1\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nChanged\r\n";
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << field + "--b1--\r\n"
                                     << "The form could not be read.";
        // The closing "--b1--" is missing, as when an upload breaks off. The part before it is
        // complete but may not be used.
        QTest::newRow("never closed") << QByteArray("multipart/form-data; boundary=b1") << field
                                      << "The form could not be read.";
        // The header names a boundary that does not occur in the body.
        QTest::newRow("other boundary") << QByteArray("multipart/form-data; boundary=zz") << field + "--b1--\r\n"
                                        << "The form could not be read.";
        QTest::newRow("part without name")
            << QByteArray("multipart/form-data; boundary=b1")
            << QByteArray("--b1\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b1--\r\n")
            << "The form could not be read.";
        // The body ends within the headers of the part, without the blank line that should follow
        // them.
        QTest::newRow("headers never end")
            << QByteArray("multipart/form-data; boundary=b1")
            << QByteArray("--b1\r\nContent-Disposition: form-data; name=\"username\"") << "The form could not be read.";
        // JSON is accepted in place of a form, as the message of the next row says, but its values
        // must be text like the fields of a form.
        QTest::newRow("JSON with a number")
            << QByteArray("application/json") << QByteArray("{\"username\": 7}") << "The username field must be text.";
        QTest::newRow("not a form at all") << QByteArray("text/plain") << QByteArray("username=Changed")
                                           << "The request must be a form or a JSON object.";
    }
    void updateClubMalformedForms()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Sent with raw(), since QHttpMultiPart in multipart() would build a correct form.
        const ApiResult r = m_svc->raw("POST", QStringLiteral("/api/update-club"), body, contentType, m_token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), message);
        // The user name is still the one from createClub(), so nothing of the unreadable form was
        // stored.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                     .json.value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("username"))
                     .toString(),
                 QStringLiteral("owner"));
    }

    void updateClubAcceptsAQuotedBoundary()
    {
        // Quotes around the boundary belong to the header, not to the delimiter.
        const ApiResult r = m_svc->raw(
            "POST", QStringLiteral("/api/update-club"),
            "--b1\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nChanged\r\n--b1--\r\n",
            "multipart/form-data; boundary=\"b1\"", m_token);
        QCOMPARE(r.status, 200);
        // A changed name proves that the part was found; a 200 alone could also mean a form
        // without known fields.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                     .json.value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("username"))
                     .toString(),
                 QStringLiteral("Changed"));
    }

    void storageServesOnlyItsFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent folder") << "/storage/../service.key";
        // Two steps up lead out of the storage folder although the path begins inside it, so
        // checking the beginning of the path is not enough.
        QTest::newRow("nested parent") << "/storage/logos/../../service.db";
        // What remains after "/storage/" is an absolute path, and joining it to the folder
        // carelessly could drop the folder.
        QTest::newRow("absolute") << "/storage//etc/passwd";
        QTest::newRow("missing") << "/storage/logos/none.png";
        // A folder that exists but is no file: it gets 404 and no listing.
        QTest::newRow("folder") << "/storage/logos";
    }
    void storageServesOnlyItsFolder()
    {
        QFETCH(QString, path);
        // Straight to the dispatcher: an HTTP client would tidy the ".." away before sending.
        Request r;
        // Just method and path are filled in. No token is needed, because files under /storage/
        // are served without one.
        r.method = QStringLiteral("GET");
        r.path = path;
        const Reply reply = m_svc->service().handle(r);
        // The same 404 for a path outside the folder and for a missing file, so the answer does
        // not tell what exists elsewhere on the disk.
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.body.contains("\"status\":false"));
    }
};

// Creates a QCoreApplication, which the network classes need for their events, without a display.
// Its end also runs the routine with which PgCluster::shared() stops its server. The include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServiceAccounts)
#include "tst_service_accounts.moc"
