/*
 * Checks how PrimaryButton and CheckboxCustom react to simulated mouse and key events, how they
 * are sized and what they paint. Signal spies count the clicks and toggles, so a press that should
 * be ignored shows up as an unchanged count. Each test builds its own widgets; what they share is
 * the application-wide font and theme set in initTestCase(), which screenshots() changes and then
 * puts back to light.
 */
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/PrimaryButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestPrimaryButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Font and theme belong to the whole application, so they are set once, before any test
        // builds a widget.
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    // Clicks are counted across three phases: one while idle, seven presses by mouse and key while
    // busy that must add none, then two after busy ends. The final count of 3 also shows that the
    // busy presses were dropped, not held back and delivered later.
    void busyButtonIgnoresEveryPress()
    {
        PrimaryButton button(QStringLiteral("Sign In"));
        button.resize(300, 50);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        button.setBusy(true);
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(&button, Qt::LeftButton);
        // Key presses are tried as well as the mouse, since blocking the mouse alone would still
        // let Space or Return through.
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
        QTest::keyClick(&button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);

        button.setBusy(false);
        QTest::keyClick(&button, Qt::Key_Return);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 3);
    }

    // A button emits clicked on release, not on press. Refusing new presses is therefore not
    // enough: a press begun before the button went busy must also come to nothing when it is
    // released.
    void goingBusyMidPressDoesNotClick()
    {
        PrimaryButton button(QStringLiteral("Save"));
        button.resize(300, 50);
        button.show();
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton);
        button.setBusy(true);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
    }

    void heightIsTheCallersAndDefaultsTo50()
    {
        PrimaryButton button(QStringLiteral("Go"));
        // The height is read without showing the button or putting it in a layout, so it must
        // already be set by the constructor.
        QCOMPARE(button.height(), 50);
        button.setButtonHeight(44);
        QCOMPARE(button.height(), 44);
        QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    void checkboxTogglesOnClickAndKey()
    {
        CheckboxCustom box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.size(), QSize(20, 20));
        QSignalSpy toggled(&box, &QAbstractButton::toggled);
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(box.isChecked());
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Space);
        QVERIFY(box.isChecked());
        // Two mouse clicks and one Space give on, off, on, with one signal each. The later click
        // on the disabled box must leave it checked.
        QCOMPARE(toggled.count(), 3);
        QCOMPARE(toggled.at(0).first().toBool(), true);
        QCOMPARE(toggled.at(1).first().toBool(), false);
        box.setEnabled(false);
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(box.isChecked());
    }

    void checkboxPaintsItsState()
    {
        CheckboxCustom box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const auto centre = [&] {
            // grab() returns an image in device pixels, so the point is scaled: at a ratio of 2,
            // (10, 4) becomes pixel (20, 8). The point is midway across the 20 pixel box but near
            // its top edge, despite the name.
            return box.grab().toImage().pixelColor(10 * box.devicePixelRatio(), 4 * box.devicePixelRatio());
        };
        box.setChecked(true);
        QTest::qWait(200); // the 150 ms animation
        QCOMPARE(centre().name(), AppTheme::colors().primary.name());
        box.setChecked(false);
        QTest::qWait(200);
        // An unchecked box may be see-through here or painted in another colour; it only must not
        // keep the checked fill.
        QVERIFY(centre().alpha() == 0 || centre() != AppTheme::colors().primary);
    }

    void screenshots()
    {
        // The theme is applied before the page is built, so its widgets start out in the right
        // colours. The page lives for one pass and takes its child widgets with it.
        for (const bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark);
            QWidget page;
            page.setAutoFillBackground(true);
            page.resize(380, 300);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(12);
            auto *plain = new PrimaryButton(QStringLiteral("Sign In"));
            layout->addWidget(plain);
            auto *icon = new PrimaryButton(QStringLiteral("Create Table"));
            icon->setIcon(AppIcons::Name::Check);
            layout->addWidget(icon);
            auto *busy = new PrimaryButton(QStringLiteral("Saving"));
            layout->addWidget(busy);
            auto *disabled = new PrimaryButton(QStringLiteral("Disabled"));
            disabled->setEnabled(false);
            layout->addWidget(disabled);
            auto *row = new QHBoxLayout;
            auto *on = new CheckboxCustom;
            on->setChecked(true);
            row->addWidget(on);
            row->addWidget(new CheckboxCustom);
            row->addStretch(1);
            layout->addLayout(row);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // Set only after the page is on screen, so the change to the busy look runs while it
            // can be seen and captured.
            busy->setBusy(true);
            QTest::qWait(500); // past the cross-fade, a dot in the air
            QVERIFY(saveShot(&page, QStringLiteral("theme/primary-button-%1.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // The last pass leaves the application in the dark theme, so the light one is restored for
        // whatever runs next.
        AppTheme::apply(*qApp, false);
    }
};

// Creates the QApplication before the slots run, which initTestCase() depends on when it uses
// qApp.
QTEST_MAIN(TestPrimaryButton)
#include "tst_primary_button.moc"
