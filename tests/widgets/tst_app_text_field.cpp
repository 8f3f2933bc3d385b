/*
 * Checks the text input and its password variant through key presses and clicks: when an error
 * appears, where Return leads and how the eye switches the text. The central rule is that a
 * validator stays silent until the first validate() and follows each edit after that. The last
 * case draws several states of the fields together, in the light and the dark theme. It changes
 * the theme of the whole application and sets it back at the end.
 */
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "widgets/AppTextField.h"
#include "widgets/PasswordField.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestAppTextField : public QObject
{
    Q_OBJECT

    static QLabel *errorLabel(QWidget *field) { return field->findChild<QLabel *>(QStringLiteral("fieldError")); }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    void validatorShowsAfterSubmitThenFollowsTyping()
    {
        AppTextField field;
        field.setLabel(QStringLiteral("Unit Name"));
        // The validator returns the message to show, or an empty string when the text is accepted.
        // It trims first, so blanks alone count as no name.
        field.setValidator(
            [](const QString &t) { return t.trimmed().isEmpty() ? QStringLiteral("Name is required") : QString(); });
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));

        // Typing before the first submit shows nothing.
        QTest::keyClicks(field.lineEdit(), QStringLiteral("a"));
        // The field is empty again, which the validator rejects. A hidden label therefore shows
        // that the checking has not begun, not that the text is accepted.
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QVERIFY(errorLabel(&field)->isHidden());

        // The first validate() stands for a submit: it returns the result, shows the label and
        // from then on lets typing update it.
        QVERIFY(!field.validate());
        QVERIFY(errorLabel(&field)->isVisible());
        QCOMPARE(errorLabel(&field)->text(), QStringLiteral("Name is required"));
        // A dynamic property looked up by name. If it were never set, the value would be invalid
        // and read as false, so this also catches a renamed property.
        QCOMPARE(field.lineEdit()->property("error").toBool(), true);

        // No second validate() is needed for the error to disappear; the edit itself checks the
        // text again.
        QTest::keyClicks(field.lineEdit(), QStringLiteral("Table 05"));
        QVERIFY(errorLabel(&field)->isHidden());
        QCOMPARE(field.errorText(), QString());
        QVERIFY(field.validate());
    }

    void returnFollowsTheInputAction()
    {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *first = new AppTextField;
        auto *second = new AppTextField;
        // The first field keeps its default action, so Return moves on to the next input. With
        // Done, Return reports a submit instead.
        second->setInputAction(AppTextField::InputAction::Done);
        layout->addWidget(first);
        layout->addWidget(second);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // An input has keyboard focus only while its window is active, so the window is activated
        // before the focus is set.
        form.activateWindow();
        first->lineEdit()->setFocus();
        QSignalSpy submitted(second, &AppTextField::submitted);

        QTest::keyClick(first->lineEdit(), Qt::Key_Return);
        // The focus may arrive a little later than the key, so it is waited for. The next Return
        // must not be sent before that.
        QTRY_VERIFY(second->lineEdit()->hasFocus());
        QTest::keyClick(second->lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
    }

    void passwordEyeTogglesTextAndTooltip()
    {
        PasswordField field;
        field.setLabel(QStringLiteral("Password"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("••••••••"));

        QAction *eye = field.findChild<QAction *>(QStringLiteral("passwordToggle"));
        QVERIFY(eye);
        QVERIFY(field.isTextHidden());
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
        // The tooltip names what a click will do, not the present state: "Show" while the text is
        // hidden.
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));

        // Press the eye's button inside the input, as the user would.
        QWidget *eyeButton = nullptr;
        // The action belongs both to the input and to the small button that QLineEdit creates for
        // it. Leaving out the input itself leaves that button, which is the one a user can click.
        for (QObject *w : eye->associatedObjects()) {
            if (w != field.lineEdit() && qobject_cast<QWidget *>(w))
                eyeButton = static_cast<QWidget *>(w);
        }
        QVERIFY(eyeButton);
        QTest::mouseClick(eyeButton, Qt::LeftButton);
        QVERIFY(!field.isTextHidden());
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));

        // A second click has to bring back the hidden text and the first tooltip, so the eye works
        // in both directions.
        QTest::mouseClick(eyeButton, Qt::LeftButton);
        QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
    }

    void screenshots()
    {
        for (const bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark);
            QWidget page;
            // Lets the page paint its own background in the colour of the current theme.
            page.setAutoFillBackground(true);
            page.resize(420, 400);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            auto *email = new AppTextField;
            email->setLabel(QStringLiteral("Email Address"));
            email->setHint(QStringLiteral("you@club.pk"));
            email->setPrefixIcon(AppIcons::Name::Mail);
            layout->addWidget(email);
            auto *name = new AppTextField;
            name->setLabel(QStringLiteral("Club Name"));
            name->setPrefixIcon(AppIcons::Name::Person);
            // Rejects any text, so the validate() below puts the error state into the picture. Its
            // result is not needed.
            name->setValidator([](const QString &) { return QStringLiteral("Club name is required"); });
            name->validate();
            layout->addWidget(name);
            auto *password = new PasswordField;
            password->setLabel(QStringLiteral("Password"));
            password->setText(QStringLiteral("secret"));
            layout->addWidget(password);
            auto *shown = new PasswordField;
            shown->setLabel(QStringLiteral("Confirm Password"));
            shown->setText(QStringLiteral("secret"));
            // Shows the text without a click, so one picture holds a hidden password and a visible
            // one.
            shown->setTextHidden(false);
            layout->addWidget(shown);
            layout->addStretch(1);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            email->lineEdit()->setFocus();
            // The theme is part of the file name, so the dark round does not overwrite the light
            // picture.
            QVERIFY(saveShot(&page, QStringLiteral("theme/text-fields-%1.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        AppTheme::apply(*qApp, false);
    }
};

QTEST_MAIN(TestAppTextField)
#include "tst_app_text_field.moc"
