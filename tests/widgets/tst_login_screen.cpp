/*
 * Drives the login screen with simulated key presses and mouse clicks while a fake server supplies
 * the answers, then checks what the user and the server would see. A test registers its answers on
 * host->fake where it needs them, opens a route stack at a chosen width, types through fill() and
 * presses the button. Field errors are compared straight after the press, while results that
 * depend on an answer are polled for. The outcome is read from the banner, the route stack, the
 * session and the log of received requests.
 */
#include "SignInHost.h"

#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "database/dao/LockedAccountDao.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/PasswordField.h"
#include "widgets/auth/RememberMeRow.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

// Lets the answer travel through a test data column: addColumn and QFETCH need the type known to
// the meta-type system. The macro has to stand at global scope, so it cannot move into the
// namespace below.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// The accepted sign-in. Its address is the one the tests type, and it differs from the address in
// kLockMessage, which the lock test depends on.
FakeResponse loginAnswer()
{
    return FakeResponse::json(200, {{"status", true},
                                    {"token", "tok-1"},
                                    {"user", QJsonObject{{"id", 7}, {"email", "owner@club.pk"}, {"name", "Owner"}}}});
}

// Compared with the banner character for character. The address inside the quotes has to stay the
// same as the one deviceLockedToAnotherAccount() stores.
const QString kLockMessage = QStringLiteral("This device is locked to account \"first@club.pk\". "
                                            "Only one account is allowed per device.");

} // namespace

class TestLoginScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInHost> host;

    // These four helpers search again on each call and keep no pointer, so a test can go on using
    // them after a resize has switched the layout.
    LoginScreen *screen() const { return host->screen<LoginScreen>(); }
    PrimaryButton *button() const { return host->find<PrimaryButton>(QStringLiteral("loginButton")); }
    AppTextField *email() const { return host->field(QStringLiteral("emailField")); }
    AppTextField *password() const { return host->field(QStringLiteral("passwordField")); }

    // Clears both fields first, because keyClicks() adds to the text already there: a second call
    // would otherwise leave the old address joined to the new one. Sending keys instead of setting
    // the text takes the same way in as a user's typing.
    void fill(const QString &emailText, const QString &passwordText)
    {
        email()->lineEdit()->clear();
        password()->lineEdit()->clear();
        QTest::keyClicks(email()->lineEdit(), emailText);
        QTest::keyClicks(password()->lineEdit(), passwordText);
    }

    // Counts only the login path, so requests to other endpoints do not disturb the number.
    int loginRequests() const
    {
        int n = 0;
        for (const FakeRequest &r : host->fake->requests())
            n += r.path == "/api/login";
        return n;
    }

    // Body of the first login request; later attempts are not looked at. With no such request the
    // object is empty, and its values then read as empty strings.
    QJsonObject loginBody() const
    {
        for (const FakeRequest &r : host->fake->requests())
            if (r.path == "/api/login")
                return QJsonDocument::fromJson(r.body).object();
        return {};
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole run. The light theme set here is the state the tests start from,
        // which is why screenshots() puts it back.
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }
    // Qt Test calls init() and cleanup() around each data row, so no row sees the requests or
    // routes of the one before. The reset matters for order as well: plain assignment would build
    // the new host while the old one was still alive.
    void init() { host = std::make_unique<SignInHost>(); }
    void cleanup() { host.reset(); }

    void checksRunOnPressAndSendNothing_data()
    {
        // An empty expected error means that the field must show none, so a row also proves that a
        // good field is left alone.
        QTest::addColumn<QString>("emailText");
        QTest::addColumn<QString>("passwordText");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("empty") << ""
                               << ""
                               << "Email is required"
                               << "Password is required";
        // Three blanks give the "required" message and not the "valid email" one, so a field of
        // blanks counts as empty.
        QTest::newRow("blank e-mail") << "   "
                                      << "secret1"
                                      << "Email is required"
                                      << "";
        // Both fields fail at once and both must say so. The password has five characters, one
        // short of the minimum of six.
        QTest::newRow("not an address, short password") << "owner@club"
                                                        << "12345"
                                                        << "Enter a valid email"
                                                        << "Password must be at least 6 characters";
        // Checked as typed: the blanks a paste brings along are not taken off first.
        QTest::newRow("blank after the address") << "owner@club.pk "
                                                 << "secret1"
                                                 << "Enter a valid email"
                                                 << "";
        // The ending "pkabc" has five letters and must be refused, so loosening the address
        // pattern would show up here.
        QTest::newRow("five-letter ending") << "owner@club.pkabc"
                                            << "secret1"
                                            << "Enter a valid email"
                                            << "";
    }
    void checksRunOnPressAndSendNothing()
    {
        QFETCH(QString, emailText);
        QFETCH(QString, passwordText);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QVERIFY(host->open({AppRoutes::login}, 1440));
        fill(emailText, passwordText);
        // Typing alone checks nothing.
        QCOMPARE(email()->errorText(), QString());
        QCOMPARE(password()->errorText(), QString());

        QTest::mouseClick(button(), Qt::LeftButton);

        QCOMPARE(email()->errorText(), emailError);
        QCOMPARE(password()->errorText(), passwordError);
        // Runs the event loop for a moment, so that a request sent with a delay would have reached
        // the log before it is counted.
        QTest::qWait(50);
        QCOMPARE(host->fake->requests().size(), 0);
        QVERIFY(!button()->isBusy());
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::login});
    }

    // From the welcome screen (mobile keeps it beneath) or alone (desktop): the
    // dashboard ends up alone on the stack either way.
    void signInOpensTheDashboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("desktop, button") << 1440 << QStringList{AppRoutes::login} << false;
        // Starts with two routes. The test expects a stack holding the dashboard alone, so the
        // welcome route must go as well as the login route.
        QTest::newRow("mobile, button") << 800 << QStringList{AppRoutes::welcome, AppRoutes::login} << false;
        QTest::newRow("desktop, Return in the password") << 1440 << QStringList{AppRoutes::login} << true;
    }
    void signInOpensTheDashboard()
    {
        QFETCH(int, width);
        QFETCH(QStringList, start);
        QFETCH(bool, byReturn);
        host->fake->on("POST", "/api/login", loginAnswer());
        QVERIFY(host->open(start, width));
        // The blanks around the password are deliberate: the comparison of the request body below
        // fails if anything trims them.
        fill(QStringLiteral("owner@club.pk"), QStringLiteral(" my secret "));

        if (byReturn)
            QTest::keyClick(password()->lineEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(button(), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(host->nav->routeStack(), QStringList{AppRoutes::dashboard}, 10000);
        // The password goes exactly as typed, blanks and all.
        QCOMPARE(loginBody().value("email").toString(), QStringLiteral("owner@club.pk"));
        QCOMPARE(loginBody().value("password").toString(), QStringLiteral(" my secret "));
        QCOMPARE(loginRequests(), 1);
        QVERIFY(SessionManager::instance().isLoggedIn());
        // Signing in must also record the account as the one this device is locked to.
        QCOMPARE(LockedAccountDao::instance().getLockedAccount()->value("email").toString(),
                 QStringLiteral("owner@club.pk"));
    }

    void busyButtonIgnoresPresses()
    {
        // The answer is held back for 600 ms to leave time for the extra presses. A refusal is
        // used so that the login screen stays open and its button can still be examined
        // afterwards.
        host->fake->on("POST", "/api/login",
                       FakeResponse::json(401, {{"message", "Invalid email or password."}}).after(600));
        QVERIFY(host->open({AppRoutes::login}, 1440));
        fill(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));

        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(button()->isBusy());
        // Makes sure the first request has reached the fake server before the further presses are
        // tried.
        QVERIFY(host->fake->waitForRequests(1));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTest::keyClick(password()->lineEdit(), Qt::Key_Return);
        // Three ways of pressing again are tried: the mouse, Return in the password field, and
        // Space, which triggers a focused button.
        button()->setFocus();
        QTest::keyClick(button(), Qt::Key_Space);
        QVERIFY(button()->isBusy());

        QTRY_VERIFY_WITH_TIMEOUT(!button()->isBusy(), 5000);
        // Counted after the first answer is in and the button is free again, so a press that had
        // merely been put off has had time to show.
        QCOMPARE(loginRequests(), 1);
        QCOMPARE(host->banner(), QStringLiteral("Invalid email or password."));
    }

    void refusalsShowTheBanner_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << FakeResponse::json(401, {{"message", "Invalid email or password."}})
                                        << "Invalid email or password.";
        // HTTP 200 alone is not success: a false status is a refusal, and with no message from the
        // server the banner falls back to a fixed text.
        QTest::newRow("refused without a message") << FakeResponse::json(200, {{"status", false}}) << "Login failed";
        QTest::newRow("service unreachable") << FakeResponse::dropped() << "No internet connection";
    }
    void refusalsShowTheBanner()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        host->fake->on("POST", "/api/login", answer);
        QVERIFY(host->open({AppRoutes::login}, 1440));
        // The banner has to start empty, otherwise the match further down would not prove that
        // this attempt set it.
        QCOMPARE(host->banner(), QString());
        fill(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(host->banner(), message, 10000);
        QVERIFY(!button()->isBusy());
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::login});
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }

    void deviceLockedToAnotherAccount()
    {
        // Stored before the press, for an address other than the one typed. The server's login
        // answer is a success, so the refusal can only come from the lock.
        LockedAccountDao::instance().saveLockedAccount(QStringLiteral("first@club.pk"), 3);
        host->fake->on("POST", "/api/login", loginAnswer());
        host->fake->on("POST", "/api/account-exists", FakeResponse::json(200, {{"exists", true}}));
        QVERIFY(host->open({AppRoutes::login}, 800));
        fill(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(host->banner(), kLockMessage, 10000);
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::login});
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }

    void nextAttemptClearsTheBannerAtOnce()
    {
        // Two answers taken in turn. The second waits 500 ms, which opens a gap in which the
        // cleared banner can be seen.
        host->fake->enqueue(FakeResponse::json(401, {{"message", "Invalid email or password."}}));
        host->fake->enqueue(FakeResponse::json(401, {{"message", "Invalid email or password."}}).after(500));
        QVERIFY(host->open({AppRoutes::login}, 1440));
        fill(QStringLiteral("owner@club.pk"), QStringLiteral("wrong-1"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE(host->banner(), QStringLiteral("Invalid email or password."));

        fill(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
        QTest::mouseClick(button(), Qt::LeftButton);
        // Gone before the answer comes.
        QCOMPARE(host->banner(), QString());
        // Checked without polling, so the clearing and the busy state must come from the press
        // itself. Both refusals carry the same text; without the empty check above, the last
        // comparison could be met by the old banner.
        QVERIFY(button()->isBusy());
        QTRY_COMPARE(host->banner(), QStringLiteral("Invalid email or password."));
    }

    // Return in the e-mail field moves on to the password, in either layout and
    // after a switch between them.
    void returnInEmailMovesToPassword()
    {
        QVERIFY(host->open({AppRoutes::login}, 1440));
        // A widget reports keyboard focus only in the active window, so hasFocus() below depends
        // on this.
        host->nav->activateWindow();
        // The first pass keeps the opening width; the next two switch to mobile and back. The
        // layout is expected to be desktop from 1200 up, so 1440 gives true and 800 gives false.
        for (int width : {1440, 800, 1440}) {
            host->nav->resize(width, 900);
            QTRY_COMPARE(screen()->isDesktopLayout(), width >= 1200);
            email()->lineEdit()->setFocus();
            QTRY_VERIFY(email()->lineEdit()->hasFocus());
            QTest::keyClick(email()->lineEdit(), Qt::Key_Return);
            QTRY_VERIFY(password()->lineEdit()->hasFocus());
        }
        QCOMPARE(host->fake->requests().size(), 0);
    }

    void forgotPasswordOpensRecoveryOnTop()
    {
        QVERIFY(host->open({AppRoutes::login}, 1440));
        QTest::mouseClick(host->find<QPushButton>(QStringLiteral("forgotPasswordLink")), Qt::LeftButton);
        // The extra parentheses are needed: the preprocessor would take the comma inside the
        // braces as separating macro arguments.
        QCOMPARE(host->nav->routeStack(), (QStringList{AppRoutes::login, AppRoutes::forgotPassword}));
        QVERIFY(host->screen<ForgotPasswordScreen>());
    }

    void keepMeLoggedInFollowsBoxAndLabel()
    {
        QVERIFY(host->open({AppRoutes::login}, 1440));
        auto *row = host->find<RememberMeRow>(QStringLiteral("rememberMeRow"));
        QVERIFY(row);
        QVERIFY(!screen()->keepLoggedIn());
        QTest::mouseClick(row->label(), Qt::LeftButton);
        QVERIFY(screen()->keepLoggedIn());
        QVERIFY(row->isChecked());
        QTest::mouseClick(row->box(), Qt::LeftButton);
        QVERIFY(!screen()->keepLoggedIn());
        // Leaves the box ticked, unlike its starting state, so that a flag lost in the layout
        // switch would be noticed.
        QTest::mouseClick(row->box(), Qt::LeftButton);
        // The flag survives a change of layout.
        host->nav->resize(900, 900);
        QTRY_COMPARE(screen()->page()->objectName(), QStringLiteral("mobileLayout"));
        // Searched for again, since the row pointer was taken in the other layout.
        QVERIFY(host->find<RememberMeRow>(QStringLiteral("rememberMeRow"))->isChecked());
    }

    void liveSwitchKeepsTheForm()
    {
        host->fake->on("POST", "/api/login", FakeResponse::json(200, {{"status", false}}));
        QVERIFY(host->open({AppRoutes::login}, 1440));
        // Three characters fail the length check, which puts an error on screen. The
        // seven-character password set next gets past it, and the refusal then fills the banner.
        fill(QStringLiteral("owner@club.pk"), QStringLiteral("123"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(password()->errorText(), QStringLiteral("Password must be at least 6 characters"));
        password()->setText(QStringLiteral("secret1"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE(host->banner(), QStringLiteral("Login failed"));
        // Focus is placed here so that its survival can be checked after the switch, along with
        // the texts and the banner.
        password()->lineEdit()->setFocus();

        host->nav->resize(1000, 900);
        QTRY_COMPARE(screen()->page()->objectName(), QStringLiteral("mobileLayout"));
        QCOMPARE(email()->text(), QStringLiteral("owner@club.pk"));
        QCOMPARE(password()->text(), QStringLiteral("secret1"));
        QCOMPARE(host->banner(), QStringLiteral("Login failed"));
        // This heading belongs to the mobile layout only, so it shows which of the two is really
        // on screen.
        QVERIFY(host->shownTexts().contains(QStringLiteral("SIGN IN")));
        QVERIFY(password()->lineEdit()->hasFocus());
        QVERIFY(password()->isVisible() && button()->isVisible());

        host->nav->resize(1440, 900);
        QTRY_COMPARE(screen()->page()->objectName(), QStringLiteral("desktopLayout"));
        QVERIFY(!host->shownTexts().contains(QStringLiteral("SIGN IN")));
        QVERIFY(host->shownTexts().contains(QStringLiteral("Member & Khata Management")));
    }

    void screenGoneBeforeTheAnswer()
    {
        // A success, so a handler still acting for the closed screen would open the dashboard. The
        // 300 ms leave time to close the screen first.
        host->fake->on("POST", "/api/login", loginAnswer().after(300));
        QVERIFY(host->open({AppRoutes::welcome, AppRoutes::login}, 800));
        fill(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
        QTest::mouseClick(button(), Qt::LeftButton);
        // The request must be on its way before the screen is popped, or there would be no late
        // answer to test.
        QVERIFY(host->fake->waitForRequests(1));
        host->nav->pop();
        // Waits on the host's auth object, because the button that showed the busy state went with
        // the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!host->auth->isLoading(), 10000);
        // No dashboard opened by a screen that is no longer there.
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::welcome});
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("errors");
        // The row names also end up in the picture names: "1440-dark" gives "login-1440-dark".
        QTest::newRow("1440") << 1440 << false << false;
        QTest::newRow("800") << 800 << false << false;
        QTest::newRow("1440-errors") << 1440 << false << true;
        QTest::newRow("800-errors") << 800 << false << true;
        QTest::newRow("1440-dark") << 1440 << true << true;
        QTest::newRow("800-dark") << 800 << true << false;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, errors);
        AppTheme::apply(*qApp, dark);
        host->fake->on("POST", "/api/login", FakeResponse::json(401, {{"message", "Invalid email or password."}}));
        QVERIFY(host->open({AppRoutes::login}, width));
        if (errors) {
            fill(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
            QTest::mouseClick(button(), Qt::LeftButton);
            // The first attempt has to finish before the next press, since a busy button ignores
            // presses.
            QTRY_VERIFY(!host->banner().isEmpty());
            // Input that fails both checks, so the picture shows an error under each field.
            fill(QStringLiteral("owner@club"), QStringLiteral("123"));
            QTest::mouseClick(button(), Qt::LeftButton);
        }
        QVERIFY(host->shoot(QStringLiteral("login-%1").arg(QTest::currentDataTag())));
        AppTheme::apply(*qApp, false);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
