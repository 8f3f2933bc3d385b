/*
 * Checks the password recovery screen against a fake server: its two layouts, its input checks,
 * its banners and the ways back to the login screen. Each test row gets a new SignInHost, which
 * brings the navigator, the sign-in state and the fake server. A test first sets the server's
 * answers, then opens the screen over the login screen, types an address and presses the button.
 * It then waits for the visible result or for the number of recorded requests. At 1440 the form
 * stays in place after a success, while at 800 a "sent" view replaces it.
 */
#include "SignInHost.h"

#include "core/Resources.h"
#include "core/theme/AppTheme.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

Q_DECLARE_METATYPE(FakeResponse)

namespace {
// Shared by the desktop banner and the mobile "sent" view, so both must use exactly this wording.
// It is conditional and does not tell whether the address has an account.
const QString kSent = QStringLiteral("If an account with that email exists, a password reset link has been sent.");
}

class TestForgotPasswordScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInHost> host;

    // These three look their widget up at each call and keep no pointer, so they also work after a
    // resize has switched the layout.
    ForgotPasswordScreen *screen() const { return host->screen<ForgotPasswordScreen>(); }
    PrimaryButton *button() const { return host->find<PrimaryButton>(QStringLiteral("sendResetButton")); }
    AppTextField *email() const { return host->field(QStringLiteral("emailField")); }

    // Login lies below on the route stack, so the back controls have a screen to return to.
    bool openOverLogin(int width) { return host->open({AppRoutes::login, AppRoutes::forgotPassword}, width); }

    // Clears first, because keyClicks() adds to the text that is already there.
    void type(const QString &text)
    {
        email()->lineEdit()->clear();
        QTest::keyClicks(email()->lineEdit(), text);
    }

    // Counts by path, so a request to another address does not disturb the numbers; each match
    // adds 1, as true converts to 1.
    int recoveryRequests() const
    {
        int n = 0;
        for (const FakeRequest &r : host->fake->requests())
            n += r.path == "/api/forgot-password";
        return n;
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }
    // A new host for each data row starts with no recorded requests and no prepared answers left
    // over from the row before.
    void init() { host = std::make_unique<SignInHost>(); }
    void cleanup() { host.reset(); }

    // The texts differ by layout, for instance "EMAIL ADDRESS" on the desktop and "Email Address"
    // on mobile. The column types must match the QFETCH types; Qt Test turns the plain string
    // literals into QString.
    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("hint");
        QTest::newRow("desktop") << 1440 << "desktopLayout"
                                 << QStringList{"Forgot Password?",
                                                "Enter your email and we'll send you a reset link.",
                                                "EMAIL ADDRESS",
                                                "TAVREL",
                                                "Recover Your Account Access",
                                                "RECOVER YOUR CLUB ACCOUNT WITH EMAIL"}
                                 << "Enter your registered email";
        QTest::newRow("mobile") << 800 << "mobileLayout"
                                << QStringList{"Reset Password", "Enter your email and we'll send you a reset link.",
                                               "Email Address"}
                                << "owner@yourclub.com";
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        QFETCH(QStringList, texts);
        QFETCH(QString, hint);
        QVERIFY(openOverLogin(width));
        // The page's object name tells which of the two layouts the width has led to.
        QCOMPARE(screen()->page()->objectName(), layout);
        const QStringList shown = host->shownTexts();
        // The text is passed as the message, so a failure names the one that is missing.
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text));
        QCOMPARE(email()->lineEdit()->placeholderText(), hint);
        QCOMPARE(button()->text(), QStringLiteral("SEND RESET LINK"));
        QCOMPARE(host->find<QPushButton>(QStringLiteral("backToLoginLink"))->text(), QStringLiteral("Back to Login"));
    }

    // Both inputs have to be caught on the screen itself, before a request goes out.
    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << "Email is required";
        QTest::newRow("no domain") << "owner@"
                                   << "Enter a valid email";
    }
    void checksBeforeSending()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QVERIFY(openOverLogin(1440));
        type(text);
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(email()->errorText(), error);
        // A request sent by mistake would arrive a little later. Without this wait the count of 0
        // could pass too early.
        QTest::qWait(50);
        QCOMPARE(host->fake->requests().size(), 0);
    }

    // Desktop: the banner changes and the form stays; a second send asks again.
    void desktopFailureThenSuccess()
    {
        // The answers are used up in order, one for each send. All three carry HTTP status 200;
        // the failure of the first lies in its body, where "status" is false.
        host->fake->enqueue(FakeResponse::json(200, {{"status", false}}));
        host->fake->enqueue(FakeResponse::json(200, {{"status", true}}));
        host->fake->enqueue(FakeResponse::json(200, {{"status", true}}));
        QVERIFY(openOverLogin(1440));
        type(QStringLiteral("owner@club.pk"));

        // The first send goes through Enter, the next two through the button, which covers both
        // ways.
        QTest::keyClick(email()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(host->banner(), QStringLiteral("Request failed"));
        QCOMPARE(host->banner(QStringLiteral("successBanner")), QString());
        QVERIFY(!screen()->isSent());

        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE(host->banner(QStringLiteral("successBanner")), kSent);
        // The error of the first attempt must be gone once the second succeeds.
        QCOMPARE(host->banner(), QString());
        QVERIFY(email()->isVisible() && button()->isVisible());
        QCOMPARE(email()->text(), QStringLiteral("owner@club.pk"));

        QTest::mouseClick(button(), Qt::LeftButton);
        // The success banner is already showing from the second send, so it cannot tell when the
        // third is done. The request count and the busy state are waited for instead.
        QTRY_COMPARE(recoveryRequests(), 3);
        QTRY_VERIFY(!button()->isBusy());
        QCOMPARE(host->banner(QStringLiteral("successBanner")), kSent);
        const QJsonObject body = QJsonDocument::fromJson(host->fake->lastRequest().body).object();
        QCOMPARE(body.value("email").toString(), QStringLiteral("owner@club.pk"));
    }

    // Mobile: the form gives way to the "sent" view.
    void mobileFailureThenSentView()
    {
        // Unlike a queued answer, this one stays set for the path until it is replaced below.
        host->fake->on("POST", "/api/forgot-password", FakeResponse::dropped());
        QVERIFY(openOverLogin(800));
        type(QStringLiteral("owner@club.pk"));
        QTest::mouseClick(button(), Qt::LeftButton);
        // Allows 10 seconds, twice the usual limit of QTRY_COMPARE, for the dropped connection to
        // be reported.
        QTRY_COMPARE_WITH_TIMEOUT(host->banner(), QStringLiteral("No internet connection"), 10000);
        // A busy button ignores presses, so the second click must wait for this.
        QTRY_VERIFY(!button()->isBusy());

        host->fake->on("POST", "/api/forgot-password", FakeResponse::json(200, {{"status", true}}));

        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(screen()->isSent());
        const QStringList shown = host->shownTexts();
        for (const QString &text :
             {QStringLiteral("Email Sent!"), kSent, QStringLiteral("Check your spam folder if you don't see it.")})
            QVERIFY2(shown.contains(text), qPrintable(text));
        QVERIFY(!email()->isVisible());
        QVERIFY(!button()->isVisible());
        QVERIFY(!shown.contains(QStringLiteral("No internet connection")));

        // Widening the window brings the form back, with the success banner.
        host->nav->resize(1440, 900);
        // The sent state and the typed address must outlive the change of layout, so neither may
        // be kept only in the mobile page.
        QTRY_COMPARE(screen()->page()->objectName(), QStringLiteral("desktopLayout"));
        QCOMPARE(host->banner(QStringLiteral("successBanner")), kSent);
        QVERIFY(email()->isVisible());
        QCOMPARE(email()->text(), QStringLiteral("owner@club.pk"));
    }

    // The answer is held back for 500 ms, so the second click and the Enter key both arrive while
    // the first request is still open.
    void busyButtonIgnoresPresses()
    {
        host->fake->on("POST", "/api/forgot-password", FakeResponse::json(200, {{"status", true}}).after(500));
        QVERIFY(openOverLogin(1440));
        type(QStringLiteral("owner@club.pk"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(button()->isBusy());
        // Makes sure that the first request has reached the server before the extra presses are
        // tried.
        QVERIFY(host->fake->waitForRequests(1));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTest::keyClick(email()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!button()->isBusy());
        // Counted after the button is free again, so a press that was merely postponed would show
        // up as a second request.
        QCOMPARE(recoveryRequests(), 1);
    }

    // The link exists in both layouts, while the top bar's button is tried only at the mobile
    // width.
    void backReturnsToLogin_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("control");
        QTest::newRow("desktop link") << 1440 << "backToLoginLink";
        QTest::newRow("mobile link") << 800 << "backToLoginLink";
        QTest::newRow("mobile top bar") << 800 << "backButton";
    }
    void backReturnsToLogin()
    {
        QFETCH(int, width);
        QFETCH(QString, control);
        QVERIFY(openOverLogin(width));
        // The link and the top bar's button may be of different classes, so the lookup uses their
        // common base.
        QTest::mouseClick(host->find<QAbstractButton>(control), Qt::LeftButton);
        // Exactly one route shows that the screen was taken off the stack and no second login put
        // on top.
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::login});
        QVERIFY(host->screen<LoginScreen>());
    }

    // The screen is removed while its request is open. The answer, 300 ms later, must neither
    // touch the removed screen nor change the route stack.
    void screenGoneBeforeTheAnswer()
    {
        host->fake->on("POST", "/api/forgot-password", FakeResponse::json(200, {{"status", true}}).after(300));
        QVERIFY(openOverLogin(800));
        type(QStringLiteral("owner@club.pk"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(host->fake->waitForRequests(1));
        host->nav->pop();
        // The sign-in state belongs to the host and outlives the screen, so its loading flag tells
        // when the answer has been handled.
        QTRY_VERIFY(!host->auth->isLoading());
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::login});
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("state"); // "", "error", "sent"
        QTest::newRow("1440") << 1440 << "";
        QTest::newRow("800") << 800 << "";
        QTest::newRow("1440-error") << 1440 << "error";
        QTest::newRow("800-error") << 800 << "error";
        QTest::newRow("1440-sent") << 1440 << "sent";
        QTest::newRow("800-sent") << 800 << "sent";
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, state);
        // With an empty state nothing is sent, so the answer set here matters only for "error" and
        // "sent".
        host->fake->on("POST", "/api/forgot-password",
                       state == QLatin1String("sent") ? FakeResponse::json(200, {{"status", true}})
                                                      : FakeResponse::json(200, {{"status", false}}));
        QVERIFY(openOverLogin(width));
        if (!state.isEmpty()) {
            type(QStringLiteral("owner@club.pk"));
            QTest::mouseClick(button(), Qt::LeftButton);
            // Both conditions are needed: before the request starts nothing is loading either, so
            // the flag alone could pass too early.
            QTRY_VERIFY(!host->auth->isLoading() && recoveryRequests() == 1);
        }
        // The row's tag becomes part of the picture's name, for example
        // "forgot-password-1440-error", so the tags must stay distinct.
        QVERIFY(host->shoot(QStringLiteral("forgot-password-%1").arg(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestForgotPasswordScreen)
#include "tst_forgot_password_screen.moc"
