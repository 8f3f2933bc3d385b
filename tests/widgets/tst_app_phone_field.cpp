/*
 * Drives the phone input with key and mouse events and compares what it shows, stores and signals.
 * Validation is checked twice: through the static validatePk(), then through the form() variant,
 * which words a wrong length differently. The picker cases click the field's country button, look
 * for the dialog among the application's top-level widgets and read the chosen region back from
 * the field. The theme is shared by the whole application, so initTestCase() sets the light one
 * first and screenshots() has to restore it after the dark round.
 */
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "widgets/AppPhoneField.h"
#include "widgets/CountryPickerDialog.h"
#include "widgets/PhoneCountry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestAppPhoneField : public QObject
{
    Q_OBJECT

    static CountryPickerDialog *openPicker()
    {
        // The field offers no way to its dialog, so the application's top-level widgets are
        // searched. Hidden dialogs are skipped, which lets !openPicker() mean "closed" even while
        // a closed picker is still waiting to be deleted.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *picker = qobject_cast<CountryPickerDialog *>(w); picker && picker->isVisible())
                return picker;
        }
        return nullptr;
    }

    static QString shownError(AppPhoneField *field)
    {
        // isVisibleTo() asks whether the label would show if the field did, so the helper also
        // works on a field that is not on screen. A missing label, a hidden one and an empty text
        // all give the same empty string.
        auto *label = field->findChild<QLabel *>(QStringLiteral("phoneError"));
        return label && label->isVisibleTo(field) ? label->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // Runs once before the first case, so the widgets are built with the font and the light
        // theme already in place.
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    void countriesComeFromTheNumberingPlan()
    {
        const QList<PhoneCountry> &all = PhoneCountry::all();
        // The exact size of the table. The picker case expects the same 245 rows in its unfiltered
        // list, so a changed table means changing both numbers.
        QCOMPARE(all.size(), 245);
        // Asked for in lower case here and in upper case for GB below: the lookup has to accept
        // both.
        const auto pk = PhoneCountry::forRegion(QStringLiteral("pk"));
        QVERIFY(pk);
        QCOMPARE(pk->callingCode, 92);
        QCOMPARE(pk->name, QStringLiteral("Pakistan"));
        QCOMPARE(PhoneCountry::forRegion(QStringLiteral("GB"))->name, QStringLiteral("United Kingdom"));
        // An unknown region gives an empty result, so a caller has to test it before reading a
        // field.
        QVERIFY(!PhoneCountry::forRegion(QStringLiteral("ZZ")));
        for (const PhoneCountry &c : all)
            QVERIFY2(!c.name.isEmpty() && c.callingCode > 0, qPrintable(c.region));
    }

    void validatePk_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("error");
        // An empty error column means the number is valid. A null string and an empty one must
        // give the same message.
        QTest::newRow("missing") << QString() << "Phone number is required";
        QTest::newRow("empty") << ""
                               << "Phone number is required";
        // Five blanks count as no number at all, so the answer is "required" and not "too short".
        QTest::newRow("blanks only") << "     "
                                     << "Phone number is required";
        QTest::newRow("nine digits") << "300123456"
                                     << "Phone number is too short (10 digits required)";
        QTest::newRow("ten digits") << "3001234567"
                                    << "";
        // Digits are counted, not characters: this text is 11 characters long but holds 10 digits,
        // and the row with dashes holds 10 digits in 12 characters.
        QTest::newRow("ten with a blank") << "300 1234567"
                                          << "";
        QTest::newRow("ten with dashes") << "300-123-4567"
                                         << "";
        QTest::newRow("eleven digits") << "30012345678"
                                       << "Phone number is too long (10 digits required)";
        // The text is not empty but has no digits, so it is reported as too short instead of
        // missing.
        QTest::newRow("letters only") << "abc"
                                      << "Phone number is too short (10 digits required)";
    }
    void validatePk()
    {
        QFETCH(QString, number);
        QFETCH(QString, error);
        QCOMPARE(AppPhoneField::validatePk(number), error);
    }

    void reportsNationalAndFullNumberOnEveryChange()
    {
        AppPhoneField field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QCOMPARE(field.regionCode(), QStringLiteral("PK"));
        QCOMPARE(field.callingCode(), 92);
        QCOMPARE(field.numberEdit()->placeholderText(), QStringLiteral("3XX XXXXXXX"));
        // Both spies start after the field is on screen, so they record only what the typing and
        // clearing below cause.
        QSignalSpy national(&field, &AppPhoneField::numberChanged);
        QSignalSpy full(&field, &AppPhoneField::fullNumberChanged);

        // Twelve keys are sent, and the x is refused, which leaves eleven accepted characters.
        QTest::keyClicks(field.numberEdit(), QStringLiteral("300 12x34567"));
        // Letters are refused by the input; blanks are kept in the national
        // number and dropped from the full one.
        QCOMPARE(field.nationalNumber(), QStringLiteral("300 1234567"));
        QCOMPARE(national.last().first().toString(), QStringLiteral("300 1234567"));
        QCOMPARE(full.last().first().toString(), QStringLiteral("+923001234567"));
        // One signal for each of the eleven accepted characters. The blank counts too, although it
        // adds nothing to the full number.
        QCOMPARE(full.count(), 11);

        field.numberEdit()->clear();
        // Clearing the input leaves the calling code in place. An empty number can therefore not
        // be recognised by an empty full number.
        QCOMPARE(full.last().first().toString(), QStringLiteral("+92"));
    }

    void plainFieldShowsOnlyTheCallersError()
    {
        AppPhoneField field;
        field.show();
        // Three digits are too short, yet the plain variant stays silent: it shows an error only
        // when the caller sets one.
        QTest::keyClicks(field.numberEdit(), QStringLiteral("300"));
        QCOMPARE(shownError(&field), QString());
        field.setErrorText(QStringLiteral("Phone number is too short (10 digits required)"));
        QCOMPARE(shownError(&field), QStringLiteral("Phone number is too short (10 digits required)"));
        // An error changes the style of the box around the input as well as the label, so both are
        // checked.
        QVERIFY(
            field.findChild<QWidget *>(QStringLiteral("phoneBox"))->styleSheet().contains(QStringLiteral("#fef2f2")));
        // Setting an empty text is how a caller takes the error away again.
        field.setErrorText(QString());
        QCOMPARE(shownError(&field), QString());
    }

    void formVariantValidatesAsTheUserTypes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        // Too short and too long share one message here, while validatePk() tells them apart.
        QTest::newRow("nine digits") << "300123456"
                                     << "Phone number must be exactly 10 digits";
        QTest::newRow("eleven digits") << "30012345678"
                                       << "Phone number must be exactly 10 digits";
        QTest::newRow("ten digits") << "3001234567"
                                    << "";
        QTest::newRow("ten with a blank") << "300 1234567"
                                          << "";
        // Blanks are accepted as input, so the user has typed something and the missing number is
        // reported without a submit.
        QTest::newRow("blanks only") << "   "
                                     << "Phone number is required";
    }
    void formVariantValidatesAsTheUserTypes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        // form() returns a field without a parent, so the case has to own it. In screenshots() the
        // page's layout takes it over instead.
        std::unique_ptr<AppPhoneField> field(AppPhoneField::form());
        field->show();
        QVERIFY(field->findChild<QLabel *>(QStringLiteral("phoneLabel"))->isVisibleTo(field.get()));
        QCOMPARE(field->findChild<QLabel *>(QStringLiteral("phoneLabel"))->text(), QStringLiteral("Phone Number"));
        QCOMPARE(shownError(field.get()), QString()); // nothing before the user types

        QTest::keyClicks(field->numberEdit(), typed);
        // Only the state after the last key is compared. With ten digits, whatever error the
        // shorter text caused must be gone by then.
        QCOMPARE(shownError(field.get()), error);
        // validate() has to agree with the label: true exactly when no error is expected.
        QCOMPARE(field->validate(), error.isEmpty());
    }

    void formVariantSubmittedEmptySaysRequired()
    {
        std::unique_ptr<AppPhoneField> field(AppPhoneField::form());
        // Nothing is typed and the field is never shown, so the message has to come from
        // validate() alone.
        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), QStringLiteral("Phone number is required"));
    }

    void pickerSearchesAndSetsTheCountry()
    {
        QWidget window;
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *field = new AppPhoneField;
        layout->addWidget(field);
        layout->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Typed before the country is chosen, so that the end of the case can tell whether the
        // digits survive the change. The spy is created afterwards and sees none of these keys.
        QTest::keyClicks(field->numberEdit(), QStringLiteral("7911123456"));
        QSignalSpy full(field, &AppPhoneField::fullNumberChanged);

        QTest::mouseClick(field->countryButton(), Qt::LeftButton);
        // Keeps the event loop running until the dialog appears, so the case does not depend on it
        // opening within the click.
        QTRY_VERIFY(openPicker());
        CountryPickerDialog *picker = openPicker();
        QCOMPARE(picker->searchField()->placeholderText(), QStringLiteral("Search country"));
        QCOMPARE(picker->list()->count(), 245);
        QTest::qWait(50); // let the card's layout settle before the picture
        QVERIFY(saveShot(&window, QStringLiteral("theme/country-picker-light.png")));

        QTest::keyClicks(picker->searchField(), QStringLiteral("united"));
        QStringList names;
        for (int i = 0; i < picker->list()->count(); ++i)
            names << picker->list()->item(i)->text();
        QVERIFY2(names.contains(QStringLiteral("United Kingdom")), qPrintable(names.join(", ")));
        QVERIFY(names.contains(QStringLiteral("United States")));
        // The names are joined so that one search covers the whole list: no remaining row may
        // contain Pakistan.
        QVERIFY(!names.join(QLatin1Char(',')).contains(QStringLiteral("Pakistan")));

        picker->searchField()->clear();
        // The search box also takes a calling code. Several regions share +44, so the row is found
        // by the region code stored under Qt::UserRole and not by its position.
        QTest::keyClicks(picker->searchField(), QStringLiteral("+44"));
        QListWidgetItem *uk = nullptr;
        for (int i = 0; i < picker->list()->count(); ++i) {
            if (picker->list()->item(i)->data(Qt::UserRole).toString() == QStringLiteral("GB"))
                uk = picker->list()->item(i);
        }
        QVERIFY(uk);
        // List items are not widgets and cannot be clicked themselves. visualItemRect() answers in
        // the viewport's coordinates, so the click goes to the viewport at the centre of that
        // rectangle.
        const QRect rect = picker->list()->visualItemRect(uk);
        QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {}, rect.center());

        QTRY_COMPARE(field->regionCode(), QStringLiteral("GB"));
        QTRY_VERIFY(!openPicker());
        QCOMPARE(field->callingCode(), 44);
        // The digits typed earlier are kept and only the code in front changes, from +92 to +44.
        // The spy shows that changing the country announces the new full number without any
        // typing.
        QCOMPARE(field->fullNumber(), QStringLiteral("+447911123456"));
        QCOMPARE(full.last().first().toString(), QStringLiteral("+447911123456"));
    }

    void dismissingThePickerKeepsTheCountry()
    {
        QWidget window;
        window.resize(900, 700);
        auto *field = new AppPhoneField(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(field->countryButton(), Qt::LeftButton);
        QTRY_VERIFY(openPicker());
        QTest::keyClick(openPicker(), Qt::Key_Escape);
        QTRY_VERIFY(!openPicker());
        // PK is the region a new field starts with, so Escape must have changed nothing.
        QCOMPARE(field->regionCode(), QStringLiteral("PK"));
    }

    void screenshots()
    {
        for (const bool dark : {false, true}) {
            // The theme is applied before the page is built, in a light round and then a dark one.
            AppTheme::apply(*qApp, dark);
            QWidget page;
            page.setAutoFillBackground(true);
            page.resize(420, 300);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            auto *plain = new AppPhoneField;
            layout->addWidget(plain);
            auto *withError = new AppPhoneField;
            // This plain field does not judge its own number, so the short number and its message
            // are both set by hand.
            withError->setNationalNumber(QStringLiteral("300 12"));
            withError->setErrorText(QStringLiteral("Phone number is too short (10 digits required)"));
            layout->addWidget(withError);
            auto *form = AppPhoneField::form();
            layout->addWidget(form);
            layout->addStretch(1);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // Typed with real keys after the page is shown, because the form variant validates as
            // the user types and its error belongs in the picture.
            QTest::keyClicks(form->numberEdit(), QStringLiteral("3001234"));
            QVERIFY(saveShot(&page, QStringLiteral("theme/phone-field-%1.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // The light picture of the picker is taken in pickerSearchesAndSetsTheCountry(), so
            // only the dark round opens it. The page first grows from 420x300 to make room for the
            // dialog.
            if (dark) {
                page.resize(700, 640);
                QTest::mouseClick(plain->countryButton(), Qt::LeftButton);
                QTRY_VERIFY(openPicker());
                QTest::keyClicks(openPicker()->searchField(), QStringLiteral("pa"));
                QTest::qWait(50);
                QVERIFY(saveShot(&page, QStringLiteral("theme/country-picker-dark.png")));
                // The page is destroyed at the end of this round, so the picker opened over it is
                // closed first.
                openPicker()->reject();
                QTRY_VERIFY(!openPicker());
            }
        }
        AppTheme::apply(*qApp, false);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the meta-object would be undefined when linking.
QTEST_MAIN(TestAppPhoneField)
#include "tst_app_phone_field.moc"
