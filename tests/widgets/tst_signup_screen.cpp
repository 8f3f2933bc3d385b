/*
 * Drives the sign-up form through a hosted navigator: opens its route at a given width, types into
 * the fields, submits, and reads back error texts, the busy state and the toast. A fresh host is
 * made for each test, and the helpers find widgets by object name in that host, so the route has
 * to be opened before they are used. Most tests either submit the form empty or fill it with valid
 * values and then spoil one of them. The rest cover the two layouts, the switch between them and
 * moving through the fields with Return.
 */
#include "SignInHost.h"

#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "widgets/AppPhoneField.h"
#include "widgets/Toast.h"

#include <QLineEdit>

class TestSignupScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInHost> host;

    // These helpers search again at each call and keep no pointers, so a test can go on using them
    // after a resize has changed the page.
    SignupScreen *screen() const { return host->screen<SignupScreen>(); }
    PrimaryButton *button() const { return host->find<PrimaryButton>(QStringLiteral("createAccountButton")); }
    AppPhoneField *phone() const { return host->find<AppPhoneField>(QStringLiteral("appPhoneFormField")); }
    AppTextField *field(const char *name) const { return host->field(QLatin1String(name)); }

    // Types as a user would. Key clicks add to what a field holds, so call this once, on a form
    // that is still empty.
    void fillValid()
    {
        QTest::keyClicks(field("usernameField")->lineEdit(), QStringLiteral("owner"));
        // Ten digits without the country code; the space is typed along and does not count as a
        // digit.
        QTest::keyClicks(phone()->numberEdit(), QStringLiteral("300 1234567"));
        QTest::keyClicks(field("emailField")->lineEdit(), QStringLiteral("owner@club.pk"));
        QTest::keyClicks(field("passwordField")->lineEdit(), QStringLiteral("secret1"));
        QTest::keyClicks(field("confirmPasswordField")->lineEdit(), QStringLiteral("secret1"));
        QTest::keyClicks(field("clubNameField")->lineEdit(), QStringLiteral("Green Baize"));
        QTest::keyClicks(field("clubAddressField")->lineEdit(), QStringLiteral("Mall Road, Lahore"));
    }

    // The order of names is the order in which the results are compared. The phone field is of
    // another type and is not in the list, so tests check its message separately.
    QStringList errors() const
    {
        QStringList all;
        for (const char *name : {"usernameField", "emailField", "passwordField", "confirmPasswordField",
                                 "clubNameField", "clubAddressField"})
            all << field(name)->errorText();
        return all;
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }
    void init() { host = std::make_unique<SignInHost>(); }
    void cleanup()
    {
        // The toast is reached through static calls and not through the host, so it is dismissed
        // here to keep its text out of the next test.
        Toast::dismiss();
        host.reset();
    }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("desktop") << 1440 << "desktopLayout"
                                 << QStringList{"TAVREL", "Start Your Digital Club Journey Today", "Join Tavrel",
                                                "Create your club account to get started"};
        QTest::newRow("mobile") << 800 << "mobileLayout" << QStringList{"Join Tavrel", "Create your club account"};
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        QFETCH(QStringList, texts);
        QVERIFY(host->open({AppRoutes::signup}, width));
        QCOMPARE(screen()->page()->objectName(), layout);
        const QStringList shown = host->shownTexts();
        // Each text only has to be present: order and additional labels do not matter, and a
        // failure names the missing text.
        for (const QString &text : texts
                                       + QStringList{"Username", "Phone Number", "Email Address", "Password",
                                                     "Confirm Password", "Snooker Club Name", "Club Address"})
            QVERIFY2(shown.contains(text), qPrintable(text));
        QCOMPARE(field("usernameField")->lineEdit()->placeholderText(), QStringLiteral("johndoe"));
        QCOMPARE(field("clubAddressField")->lineEdit()->placeholderText(), QStringLiteral("Street Address, City"));
        QCOMPARE(button()->text(), QStringLiteral("CREATE MY ACCOUNT"));
    }

    void emptyFormShowsEveryMessage()
    {
        QVERIFY(host->open({AppRoutes::signup}, 1440));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(errors(), (QStringList{"This field is required", "Email is required", "Password is required",
                                        "Confirm your password", "This field is required", "This field is required"}));
        QCOMPARE(phone()->errorText(), QStringLiteral("Phone number is required"));
        // Not being busy shows that validation stopped the submission.
        QVERIFY(!button()->isBusy());
    }

    void confirmationMustMatch()
    {
        QVERIFY(host->open({AppRoutes::signup}, 800));
        fillValid();
        // setText replaces the content; key clicks would have made it secret1secret2.
        field("confirmPasswordField")->lineEdit()->setText(QStringLiteral("secret2"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(field("confirmPasswordField")->errorText(), QStringLiteral("Passwords do not match"));
        QVERIFY(!button()->isBusy());
        // Compared with the password as it is now, not when the form was built.
        field("passwordField")->lineEdit()->setText(QStringLiteral("secret2"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(field("confirmPasswordField")->errorText(), QString());
        // Both fields now hold secret2, so the form is accepted. The test ends while it is busy,
        // and cleanup() destroys the host in that state.
        QVERIFY(button()->isBusy());
    }

    void phoneNumberOfWrongLength()
    {
        QVERIFY(host->open({AppRoutes::signup}, 1440));
        fillValid();
        // Nine digits once the space is left out, one short of the ten required.
        phone()->numberEdit()->setText(QStringLiteral("300 123456"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(phone()->errorText(), QStringLiteral("Phone number must be exactly 10 digits"));
        QVERIFY(!button()->isBusy());
    }

    // A valid form goes busy for a while, ignores presses meanwhile, sends nothing
    // and opens nothing.
    void validFormIsBusyThenSendsNothing()
    {
        QVERIFY(host->open({AppRoutes::signup}, 1440));
        fillValid();
        // The full number has the country code in front and no space: 300 1234567 becomes
        // +923001234567.
        QCOMPARE(screen()->phoneNumber(), QStringLiteral("+923001234567"));

        // Return in the last field submits just as the button does. The click further down then
        // falls into the busy period and must change nothing.
        QTest::keyClick(field("clubAddressField")->lineEdit(), Qt::Key_Return);
        QVERIFY(button()->isBusy());
        QVERIFY(screen()->isBusy());
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(button()->isBusy());

        // Waits up to four seconds for the busy state to end. The checks after it need that: only
        // then is it certain that no request went out, the route stayed, the typed values were
        // kept and the toast appeared.
        QTRY_VERIFY_WITH_TIMEOUT(!button()->isBusy(), 4000);
        QCOMPARE(host->fake->requests().size(), 0);
        QCOMPARE(host->nav->routeStack(), QStringList{AppRoutes::signup});
        QCOMPARE(field("usernameField")->text(), QStringLiteral("owner"));
        QCOMPARE(Toast::currentText(), SignupScreen::unavailableText());
    }

    // Return walks the fields in reading order and the last one submits.
    void returnWalksTheFormInOrder_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1440;
        QTest::newRow("mobile") << 800;
    }
    void returnWalksTheFormInOrder()
    {
        QFETCH(int, width);
        QVERIFY(host->open({AppRoutes::signup}, width));
        // A widget reports focus only while its window is active, so the hasFocus() checks depend
        // on this.
        host->nav->activateWindow();
        const QList<QLineEdit *> order{field("usernameField")->lineEdit(),        phone()->numberEdit(),
                                       field("emailField")->lineEdit(),           field("passwordField")->lineEdit(),
                                       field("confirmPasswordField")->lineEdit(), field("clubNameField")->lineEdit(),
                                       field("clubAddressField")->lineEdit()};
        order.first()->setFocus();
        QTRY_VERIFY(order.first()->hasFocus());
        // Return is pressed in field i - 1 and focus is expected in field i: for i = 1, from the
        // user name to the phone number. The index in the failure message tells which step broke.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(order[i - 1], Qt::Key_Return);
            QTRY_VERIFY2(order[i]->hasFocus(), qPrintable(QString::number(i)));
        }
        QTest::keyClick(order.last(), Qt::Key_Return);
        // Submitted: the empty form shows its messages.
        QCOMPARE(field("usernameField")->errorText(), QStringLiteral("This field is required"));
    }

    void liveSwitchKeepsTheForm()
    {
        QVERIFY(host->open({AppRoutes::signup}, 1440));
        fillValid();
        // An address with nothing after the at sign is invalid, so there is an error message on
        // show when the layout changes.
        field("emailField")->lineEdit()->setText(QStringLiteral("owner@"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(field("emailField")->errorText(), QStringLiteral("Enter a valid email"));

        // Going from 1440 to 900 crosses the width at which the page changes. The new page may
        // arrive only after events have run, so the next line waits for it.
        host->nav->resize(900, 900);
        QTRY_COMPARE(screen()->page()->objectName(), QStringLiteral("mobileLayout"));
        QCOMPARE(field("emailField")->errorText(), QStringLiteral("Enter a valid email"));
        // The national number keeps the space as typed, unlike phoneNumber(), so this also shows
        // that the text was carried over unchanged.
        QCOMPARE(phone()->nationalNumber(), QStringLiteral("300 1234567"));
        QCOMPARE(field("clubNameField")->text(), QStringLiteral("Green Baize"));
        QVERIFY(phone()->isVisible() && field("clubAddressField")->isVisible());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("errors");
        QTest::newRow("1440") << 1440 << false;
        QTest::newRow("800") << 800 << false;
        QTest::newRow("1440-errors") << 1440 << true;
        QTest::newRow("800-errors") << 800 << true;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, errors);
        QVERIFY(host->open({AppRoutes::signup}, width));
        // Fills just enough to get different messages in one picture: a confirmation that does not
        // match, a phone number of five digits, and required messages on the fields left empty.
        if (errors) {
            QTest::keyClicks(field("passwordField")->lineEdit(), QStringLiteral("secret1"));
            QTest::keyClicks(field("confirmPasswordField")->lineEdit(), QStringLiteral("secret"));
            QTest::keyClicks(phone()->numberEdit(), QStringLiteral("300 12"));
            QTest::mouseClick(button(), Qt::LeftButton);
        }
        // The row's tag becomes part of the picture's name, as in signup-800-errors, so tags must
        // stay unique and usable in a file name.
        QVERIFY(host->shoot(QStringLiteral("signup-%1").arg(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestSignupScreen)
#include "tst_signup_screen.moc"
