// Accounts of the club service: sign-in, tokens, password recovery, password and PIN changes,
// the club profile with its logo.

#include "AccountStore.h"
#include "Database.h"
#include "Http.h"
#include "TestService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QUrlQuery>

class TestServiceAccounts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestService> m_svc;
    QByteArray m_token;

    QByteArray tokenOf(const QString &email) { return m_svc->login(email); }
    QString outbox() const
    {
        QFile f(m_svc->service().config().outboxPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void init()
    {
        m_svc = std::make_unique<TestService>();
        QVERIFY(m_svc->isRunning());
        m_svc->createClub(QStringLiteral("owner@club.pk"));
        m_token = tokenOf(QStringLiteral("owner@club.pk"));
        QCOMPARE(m_token.size(), 64);
    }
    void cleanup() { m_svc.reset(); }

    void login_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const auto body = [](const QJsonValue &email, const QJsonValue &password) {
            QJsonObject o;
            if (!email.isUndefined())
                o.insert(QStringLiteral("email"), email);
            if (!password.isUndefined())
                o.insert(QStringLiteral("password"), password);
            return o;
        };
        QTest::newRow("right password") << body(QStringLiteral("owner@club.pk"), QStringLiteral("secret123")) << 200 << "Login successful";
        QTest::newRow("address in other case") << body(QStringLiteral(" Owner@Club.PK "), QStringLiteral("secret123")) << 200 << "Login successful";
        QTest::newRow("wrong password") << body(QStringLiteral("owner@club.pk"), QStringLiteral("secret124")) << 401 << "Invalid email or password.";
        QTest::newRow("password in other case") << body(QStringLiteral("owner@club.pk"), QStringLiteral("SECRET123")) << 401 << "Invalid email or password.";
        QTest::newRow("unknown address") << body(QStringLiteral("nobody@club.pk"), QStringLiteral("secret123")) << 401 << "Invalid email or password.";
        QTest::newRow("no password") << body(QStringLiteral("owner@club.pk"), QJsonValue::Undefined) << 422 << "The password field is required.";
        QTest::newRow("no email") << body(QJsonValue::Undefined, QStringLiteral("secret123")) << 422 << "The email field is required.";
        QTest::newRow("password as number") << body(QStringLiteral("owner@club.pk"), 123456) << 422 << "The password field must be text.";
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
        QCOMPARE(r.json.value(QStringLiteral("status")).toBool(), status == 200);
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
        QVERIFY(user.value(QStringLiteral("id")).toInt() > 0);
    }

    void tokensAreStoredOnlyAsDigests()
    {
        QSqlQuery q = m_svc->service().database().exec(QStringLiteral("SELECT token_hash FROM tokens"));
        QVERIFY(q.next());
        const QString stored = q.value(0).toString();
        QVERIFY(stored != QString::fromLatin1(m_token));
        QCOMPARE(stored, QString::fromLatin1(QCryptographicHash::hash(m_token, QCryptographicHash::Sha256).toHex()));
    }

    void passwordsAreArgon2idHashes()
    {
        const QString hash = m_svc->service().database().scalar(QStringLiteral("SELECT password_hash FROM accounts")).toString();
        QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")), qPrintable(hash));
        QVERIFY(!hash.contains(QStringLiteral("secret123")));
    }

    void badTokens_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("made up") << QByteArray("Bearer ") + QByteArray(64, 'a');
        QTest::newRow("not a token") << QByteArray("Bearer hello");
        QTest::newRow("other scheme") << QByteArray("Basic b3duZXI6c2VjcmV0");
        QTest::newRow("digest instead of token")
            << QByteArray("Bearer ") + QCryptographicHash::hash(QByteArray(64, 'a'), QCryptographicHash::Sha256).toHex();
    }
    void badTokens()
    {
        QFETCH(QByteArray, authorization);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        for (const QString &path : {QStringLiteral("/api/tables"), QStringLiteral("/api/user-data"), QStringLiteral("/api/all")}) {
            const ApiResult r = m_svc->raw("GET", path, QByteArray(), QByteArray(), QByteArray(), headers);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.message(), QStringLiteral("Unauthenticated."));
        }
    }

    void logoutRevokesOnlyThatToken()
    {
        const QByteArray second = tokenOf(QStringLiteral("owner@club.pk"));
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/logout"), {}, m_token).status, 200);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 401);
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/logout"), {}, m_token).status, 401);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, second).status, 200);
    }

    void tokensExpire()
    {
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
        m_svc->advanceClock(29 * 24 * 3600);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
        m_svc->advanceClock(2 * 24 * 3600);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 401);
        // The expired token is gone, and a new sign-in works.
        QCOMPARE(m_svc->service().database().scalar(QStringLiteral("SELECT COUNT(*) FROM tokens")).toInt(), 0);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, tokenOf(QStringLiteral("owner@club.pk"))).status, 200);
    }

    void accountExists()
    {
        m_svc->createClub(QStringLiteral("second@club.pk"));
        const auto exists = [this](const QString &email, const QByteArray &token) {
            return m_svc->call("POST", QStringLiteral("/api/account-exists"), {{QStringLiteral("email"), email}}, token);
        };
        QCOMPARE(exists(QStringLiteral("second@club.pk"), m_token).json.value(QStringLiteral("exists")), QJsonValue(true));
        QCOMPARE(exists(QStringLiteral("SECOND@club.pk"), m_token).json.value(QStringLiteral("exists")), QJsonValue(true));
        QCOMPARE(exists(QStringLiteral("gone@club.pk"), m_token).json.value(QStringLiteral("exists")), QJsonValue(false));
        // Only a signed-in device may ask: it is not a public directory of clubs.
        QCOMPARE(exists(QStringLiteral("second@club.pk"), QByteArray()).status, 401);
    }

    void forgotPasswordAnswersAlikeAndWritesTheLink()
    {
        const ApiResult known = m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                                            {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}});
        const ApiResult unknown = m_svc->call("POST", QStringLiteral("/api/forgot-password"),
                                              {{QStringLiteral("email"), QStringLiteral("nobody@club.pk")}});
        QCOMPARE(known.status, 200);
        QCOMPARE(known.status, unknown.status);
        QCOMPARE(known.body, unknown.body);
        QCOMPARE(known.json.value(QStringLiteral("status")), QJsonValue(true));

        const QString mail = outbox();
        QVERIFY(mail.contains(QStringLiteral("To: owner@club.pk")));
        QVERIFY(!mail.contains(QStringLiteral("nobody@club.pk")));
        QCOMPARE(QFileInfo(m_svc->service().config().outboxPath).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("(/reset-password\\?token=([0-9a-f]{64}))")).match(mail);
        QVERIFY(link.hasMatch());
        QVERIFY(mail.contains(m_svc->baseUrl() + link.captured(1)));
        const QByteArray token = link.captured(2).toLatin1();

        const ApiResult page = m_svc->raw("GET", link.captured(1), QByteArray(), QByteArray());
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("name=\"password\""));

        const auto reset = [this, &token](const QString &password, const QString &confirmation) {
            // Encoded as a browser sends a form: spaces as "+", a plus as "%2B".
            const auto field = [](const QString &v) { return QUrl::toPercentEncoding(v).replace("%20", "+"); };
            return m_svc->raw("POST", QStringLiteral("/reset-password"),
                              "token=" + token + "&password=" + field(password) + "&password_confirmation=" + field(confirmation),
                              "application/x-www-form-urlencoded");
        };
        QCOMPARE(reset(QStringLiteral("newpass1"), QStringLiteral("newpass2")).status, 422);
        QCOMPARE(reset(QStringLiteral("short"), QStringLiteral("short")).status, 422);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")).size(), 64); // nothing changed yet
        QCOMPARE(reset(QStringLiteral("new pass+1"), QStringLiteral("new pass+1")).status, 200);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")), QByteArray());
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("new pass+1")).size(), 64);
        // The link works once, and the old sessions are over.
        QCOMPARE(reset(QStringLiteral("another1"), QStringLiteral("another1")).status, 422);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 401);
    }

    void resetLinkExpires()
    {
        m_svc->call("POST", QStringLiteral("/api/forgot-password"), {{QStringLiteral("email"), QStringLiteral("owner@club.pk")}});
        const QString token = QRegularExpression(QStringLiteral("token=([0-9a-f]{64})")).match(outbox()).captured(1);
        m_svc->advanceClock(2 * 3600);
        const ApiResult r = m_svc->raw("POST", QStringLiteral("/reset-password"),
                                       QStringLiteral("token=%1&password=newpass1&password_confirmation=newpass1").arg(token).toUtf8(),
                                       "application/x-www-form-urlencoded");
        QCOMPARE(r.status, 422);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk")).size(), 64);
    }

    void updatePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed") << "secret123" << "better456" << "better456" << 200 << "Password updated successfully";
        QTest::newRow("wrong old password") << "secret12" << "better456" << "better456" << 422 << "The current password is incorrect.";
        QTest::newRow("too short") << "secret123" << "abc12" << "abc12" << 422 << "Password must be at least 6 characters";
        QTest::newRow("confirmation differs") << "secret123" << "better456" << "better457" << 422 << "Passwords do not match";
        QTest::newRow("no confirmation") << "secret123" << "better456" << "" << 422 << "The password confirmation field is required.";
    }
    void updatePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QByteArray other = tokenOf(QStringLiteral("owner@club.pk"));
        const ApiResult r = m_svc->call("POST", QStringLiteral("/api/update-password"),
                                        {{QStringLiteral("old_password"), oldPassword},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("password_confirmation"), confirmation}},
                                        m_token);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        const bool changed = status == 200;
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), QStringLiteral("secret123")).isEmpty(), changed);
        QCOMPARE(m_svc->login(QStringLiteral("owner@club.pk"), password).isEmpty(), !changed);
        // The device that changed it stays signed in; other sessions end with the old password.
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, m_token).status, 200);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/tables"), {}, other).status, changed ? 401 : 200);
    }

    void updatePin()
    {
        const auto setPin = [this](const QJsonValue &current, const QJsonValue &pin, const QJsonValue &confirmation) {
            QJsonObject body{{QStringLiteral("pin"), pin}, {QStringLiteral("pin_confirmation"), confirmation}};
            if (!current.isUndefined())
                body.insert(QStringLiteral("current_pin"), current);
            return m_svc->call("POST", QStringLiteral("/api/update-pin"), body, m_token);
        };
        const auto storedPin = [this] {
            return m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                .json.value(QStringLiteral("data")).toObject().value(QStringLiteral("pin"));
        };
        QCOMPARE(storedPin(), QJsonValue(QJsonValue::Null));

        struct Case { QJsonValue current, pin, confirmation; int status; QString message; };
        const QList<Case> beforeAnyPin = {
            {QJsonValue::Undefined, QStringLiteral("123"), QStringLiteral("123"), 422, QStringLiteral("PIN must be exactly 4 digits (0-9).")},
            {QJsonValue::Undefined, QStringLiteral("12a4"), QStringLiteral("12a4"), 422, QStringLiteral("PIN must be exactly 4 digits (0-9).")},
            {QJsonValue::Undefined, QStringLiteral("12345"), QStringLiteral("12345"), 422, QStringLiteral("PIN must be exactly 4 digits (0-9).")},
            {QJsonValue::Undefined, 1234, 1234, 422, QStringLiteral("The pin field must be text.")},
            {QJsonValue::Undefined, QStringLiteral("1234"), QStringLiteral("1235"), 422, QStringLiteral("New PIN and confirmation PIN do not match.")},
            {QJsonValue::Undefined, QStringLiteral("0123"), QStringLiteral("0123"), 200, QStringLiteral("PIN updated successfully")},
        };
        for (const Case &c : beforeAnyPin) {
            const ApiResult r = setPin(c.current, c.pin, c.confirmation);
            QCOMPARE(r.status, c.status);
            QCOMPARE(r.message(), c.message);
        }
        QCOMPARE(storedPin(), QJsonValue(QStringLiteral("0123")));

        const QList<Case> oncePinSet = {
            {QJsonValue::Undefined, QStringLiteral("4321"), QStringLiteral("4321"), 422, QStringLiteral("Please enter your current PIN.")},
            {QStringLiteral("9999"), QStringLiteral("4321"), QStringLiteral("4321"), 422, QStringLiteral("The current PIN is incorrect.")},
            {QStringLiteral("0123"), QStringLiteral("4321"), QStringLiteral("4321"), 200, QStringLiteral("PIN updated successfully")},
        };
        for (const Case &c : oncePinSet) {
            const ApiResult r = setPin(c.current, c.pin, c.confirmation);
            QCOMPARE(r.status, c.status);
            QCOMPARE(r.message(), c.message);
        }
        QCOMPARE(storedPin(), QJsonValue(QStringLiteral("4321")));

        // At rest the PIN is sealed with the service's key: neither the PIN nor its digits in clear.
        const QString box = m_svc->service().database().scalar(QStringLiteral("SELECT pin_box FROM accounts")).toString();
        QVERIFY(!box.isEmpty());
        QVERIFY(!box.contains(QStringLiteral("4321")));
        QVERIFY(!QByteArray::fromBase64(box.toLatin1()).contains("4321"));
        for (const QString &path : {m_svc->service().config().keyFile, m_svc->service().config().dbPath}) {
            const QFileInfo file(path);
            QVERIFY(file.exists());
            QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
        }
    }

    void pinNeedsTheSameKey()
    {
        // The same database opened with another key cannot read the PIN: the key is the secret.
        m_svc->call("POST", QStringLiteral("/api/update-pin"),
                    {{QStringLiteral("pin"), QStringLiteral("2468")}, {QStringLiteral("pin_confirmation"), QStringLiteral("2468")}}, m_token);
        ServiceConfig config;
        config.dataDir = m_svc->dataDir();
        config.keyHex = QByteArray(64, '7');
        m_svc->service().database().close();
        ClubService other(config);
        QString error;
        QVERIFY2(other.open(&error), qPrintable(error));
        Request r;
        r.method = QStringLiteral("GET");
        r.path = QStringLiteral("/api/user-data");
        r.headers.insert("authorization", "Bearer " + m_token);
        const Reply reply = other.handle(r);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.contains("\"pin\":null"));
    }

    void userDataShape()
    {
        const ApiResult r = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("status")), QJsonValue(true));
        const QJsonObject data = r.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("username")).toString(), QStringLiteral("owner"));
        QCOMPARE(data.value(QStringLiteral("email")).toString(), QStringLiteral("owner@club.pk"));
        QCOMPARE(data.value(QStringLiteral("phone")).toString(), QStringLiteral("+92 300 0000000"));
        QVERIFY(data.contains(QStringLiteral("pin")));
        const QJsonObject club = data.value(QStringLiteral("snooker_club")).toObject();
        QCOMPARE(club.value(QStringLiteral("name")).toString(), QStringLiteral("Green Baize"));
        QCOMPARE(club.value(QStringLiteral("address")).toString(), QString());
        QVERIFY(club.contains(QStringLiteral("logo")));
    }

    void updateClubWithLogo()
    {
        const QByteArray png = tinyPng();
        const QList<QPair<QString, QString>> fields{{QStringLiteral("name"), QStringLiteral("Break 147")},
                                                   {QStringLiteral("username"), QStringLiteral("Hamza")},
                                                   {QStringLiteral("phone"), QStringLiteral("+923001234567")},
                                                   {QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                                                   {QStringLiteral("address"), QStringLiteral("Main Boulevard\nLahore")}};
        const ApiResult r = m_svc->multipart(QStringLiteral("/api/update-club"), fields, png, m_token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("status")), QJsonValue(true));

        const QJsonObject data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token).json.value(QStringLiteral("data")).toObject();
        const QJsonObject club = data.value(QStringLiteral("snooker_club")).toObject();
        QCOMPARE(club.value(QStringLiteral("name")).toString(), QStringLiteral("Break 147"));
        QCOMPARE(club.value(QStringLiteral("address")).toString(), QStringLiteral("Main Boulevard\nLahore"));
        QCOMPARE(data.value(QStringLiteral("username")).toString(), QStringLiteral("Hamza"));
        QCOMPARE(data.value(QStringLiteral("phone")).toString(), QStringLiteral("+923001234567"));
        const QString logo = club.value(QStringLiteral("logo")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^logos/[0-9a-f]{32}\\.png$")).match(logo).hasMatch(), qPrintable(logo));

        // Served without a token, as the program loads it.
        const ApiResult image = m_svc->raw("GET", QStringLiteral("/storage/") + logo, QByteArray(), QByteArray());
        QCOMPARE(image.status, 200);
        QCOMPARE(image.body, png);
        QCOMPARE(image.contentType, QByteArray("image/png"));

        // A new logo replaces the file; no field sent keeps its value.
        const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0") + QByteArray(100, 'j');
        QCOMPARE(m_svc->multipart(QStringLiteral("/api/update-club"), {}, jpeg, m_token).status, 200);
        const QJsonObject club2 = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token)
                                      .json.value(QStringLiteral("data")).toObject().value(QStringLiteral("snooker_club")).toObject();
        QVERIFY(club2.value(QStringLiteral("logo")).toString().endsWith(QStringLiteral(".jpg")));
        QCOMPARE(club2.value(QStringLiteral("name")).toString(), QStringLiteral("Break 147"));
        QCOMPARE(m_svc->raw("GET", QStringLiteral("/storage/") + logo, QByteArray(), QByteArray()).status, 404);
    }

    void updateClubWithEmptyOptionalFields()
    {
        const ApiResult r = m_svc->multipart(QStringLiteral("/api/update-club"),
                                             {{QStringLiteral("phone"), QString()}, {QStringLiteral("address"), QString()}},
                                             QByteArray(), m_token);
        QCOMPARE(r.status, 200);
        const QJsonObject data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token).json.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("phone")).toString(), QString());
        QCOMPARE(data.value(QStringLiteral("snooker_club")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Green Baize"));
    }

    void updateClubRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an image") << "name" << "New Name" << QByteArray("<?php echo 1; ?>") << "The logo must be a PNG, JPEG or WebP image.";
        QTest::newRow("image too large") << "name" << "New Name" << (tinyPng() + QByteArray(2 * 1024 * 1024, '\0')) << "The logo may not be larger than 2 MB.";
        QTest::newRow("blank club name") << "name" << "  " << tinyPng() << "The name field is required.";
        QTest::newRow("bad email") << "email" << "not-an-address" << tinyPng() << "The email field must be a valid email address.";
        QTest::newRow("email of another club") << "email" << "taken@club.pk" << tinyPng() << "The email has already been taken.";
    }
    void updateClubRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, logo);
        QFETCH(QString, message);
        m_svc->createClub(QStringLiteral("taken@club.pk"));
        const QList<QPair<QString, QString>> fields{{QStringLiteral("username"), QStringLiteral("Changed")}, {field, value}};
        const ApiResult r = m_svc->multipart(QStringLiteral("/api/update-club"), fields, logo, m_token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), message);
        // Nothing of the refused form was kept, and no file was left behind.
        const QJsonObject data = m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token).json.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("username")).toString(), QStringLiteral("owner"));
        QCOMPARE(data.value(QStringLiteral("snooker_club")).toObject().value(QStringLiteral("logo")), QJsonValue(QJsonValue::Null));
        QCOMPARE(QDir(m_svc->service().config().storageDir + QStringLiteral("/logos")).entryList(QDir::Files).size(), 0);
    }

    void updateClubMalformedForms_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray field = "--b1\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nChanged\r\n";
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << field + "--b1--\r\n" << "The form could not be read.";
        QTest::newRow("never closed") << QByteArray("multipart/form-data; boundary=b1") << field << "The form could not be read.";
        QTest::newRow("other boundary") << QByteArray("multipart/form-data; boundary=zz") << field + "--b1--\r\n" << "The form could not be read.";
        QTest::newRow("part without name") << QByteArray("multipart/form-data; boundary=b1")
            << QByteArray("--b1\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b1--\r\n") << "The form could not be read.";
        QTest::newRow("headers never end") << QByteArray("multipart/form-data; boundary=b1")
            << QByteArray("--b1\r\nContent-Disposition: form-data; name=\"username\"") << "The form could not be read.";
        QTest::newRow("JSON with a number") << QByteArray("application/json") << QByteArray("{\"username\": 7}") << "The username field must be text.";
        QTest::newRow("not a form at all") << QByteArray("text/plain") << QByteArray("username=Changed") << "The request must be a form or a JSON object.";
    }
    void updateClubMalformedForms()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        const ApiResult r = m_svc->raw("POST", QStringLiteral("/api/update-club"), body, contentType, m_token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), message);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token).json.value(QStringLiteral("data")).toObject()
                     .value(QStringLiteral("username")).toString(), QStringLiteral("owner"));
    }

    void updateClubAcceptsAQuotedBoundary()
    {
        // Quotes around the boundary belong to the header, not to the delimiter.
        const ApiResult r = m_svc->raw("POST", QStringLiteral("/api/update-club"),
                                       "--b1\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nChanged\r\n--b1--\r\n",
                                       "multipart/form-data; boundary=\"b1\"", m_token);
        QCOMPARE(r.status, 200);
        QCOMPARE(m_svc->call("GET", QStringLiteral("/api/user-data"), {}, m_token).json.value(QStringLiteral("data")).toObject()
                     .value(QStringLiteral("username")).toString(), QStringLiteral("Changed"));
    }

    void storageServesOnlyItsFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent folder") << "/storage/../service.key";
        QTest::newRow("nested parent") << "/storage/logos/../../service.db";
        QTest::newRow("absolute") << "/storage//etc/passwd";
        QTest::newRow("missing") << "/storage/logos/none.png";
        QTest::newRow("folder") << "/storage/logos";
    }
    void storageServesOnlyItsFolder()
    {
        QFETCH(QString, path);
        // Straight to the dispatcher: an HTTP client would tidy the ".." away before sending.
        Request r;
        r.method = QStringLiteral("GET");
        r.path = path;
        const Reply reply = m_svc->service().handle(r);
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.body.contains("\"status\":false"));
    }
};

QTEST_GUILESS_MAIN(TestServiceAccounts)
#include "tst_service_accounts.moc"
