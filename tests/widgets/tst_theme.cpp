/*
 * Pins down the look of the app: colours, text styles, the switch between light and dark, the
 * layout breakpoint and the loading shimmer. Values are compared exactly where possible, and
 * pictures are saved for the controls that need an eye. The theme is state of the whole
 * application, set to light once at the start, so tests that switch it put light back at their
 * end. Animated parts are stopped at a fixed phase before they are drawn.
 */
#include "core/Resources.h"
#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "core/theme/Responsive.h"
#include "core/theme/ResponsiveWatcher.h"
#include "fixtures/Screenshot.h"
#include "widgets/AppShimmer.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/ShimmerBody.h"
#include "widgets/ShimmerBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// A single application theme is shared by all tests here, with no reset between them; a test that
// leaves dark on changes what the next one starts from.
class TestTheme : public QObject
{
    Q_OBJECT

    static QColor role(const AppColorScheme &s, const QString &name)
    {
        // Lets the data rows name a role as text. A name missing here gives an invalid default
        // colour, so a new role has to be added to this table as well as to the rows.
        const QHash<QString, QColor> roles = {
            {"primary", s.primary},
            {"primaryHover", s.primaryHover},
            {"background", s.background},
            {"surface", s.surface},
            {"card", s.card},
            {"textPrimary", s.textPrimary},
            {"textSecondary", s.textSecondary},
            {"border", s.border},
            {"inputFill", s.inputFill},
            {"hint", s.hint},
            {"success", s.success},
            {"error", s.error},
            {"warning", s.warning},
            {"info", s.info},
        };
        return roles.value(name);
    }

private slots:
    void initTestCase()
    {
        // The font is registered before the theme is applied, so that "Inter" can be resolved once
        // the theme asks for it.
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    void colourRoles_data()
    {
        // One row per role, with the colour expected in each scheme; roles such as primary are the
        // same in both on purpose.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("primary") << "primary"
                                 << "#10b981"
                                 << "#10b981";
        QTest::newRow("primaryHover") << "primaryHover"
                                      << "#0ea572"
                                      << "#0ea572";
        QTest::newRow("background") << "background"
                                    << "#f8fafc"
                                    << "#0b0f1a";
        QTest::newRow("surface") << "surface"
                                 << "#ffffff"
                                 << "#131929";
        QTest::newRow("card") << "card"
                              << "#ffffff"
                              << "#1a2235";
        QTest::newRow("textPrimary") << "textPrimary"
                                     << "#1e293b"
                                     << "#f1f5f9";
        QTest::newRow("textSecondary") << "textSecondary"
                                       << "#64748b"
                                       << "#94a3b8";
        QTest::newRow("border") << "border"
                                << "#e2e8f0"
                                << "#2d3748";
        QTest::newRow("inputFill") << "inputFill"
                                   << "#ffffff"
                                   << "#1e293b";
        QTest::newRow("hint") << "hint"
                              << "#cbd5e1"
                              << "#475569";
        QTest::newRow("success") << "success"
                                 << "#10b981"
                                 << "#10b981";
        QTest::newRow("error") << "error"
                               << "#ef4444"
                               << "#ef4444";
        QTest::newRow("warning") << "warning"
                                 << "#f59e0b"
                                 << "#f59e0b";
        QTest::newRow("info") << "info"
                              << "#3b82f6"
                              << "#3b82f6";
    }
    void colourRoles()
    {
        QFETCH(QString, role);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // The class name is needed: the fetched variable role hides the static function of the
        // same name.
        QCOMPARE(TestTheme::role(AppColorScheme::light(), role).name(), light);
        QCOMPARE(TestTheme::role(AppColorScheme::dark(), role).name(), dark);
        // Halfway through a theme change every role is the mean of both ends.
        const QColor mid = TestTheme::role(AppColorScheme::lerp(AppColorScheme::light(), AppColorScheme::dark(), 0.5),
                                           role);
        const QColor a(light), b(dark);
        // For background, red runs from 248 to 11, so the middle is 129. One step of difference is
        // allowed for rounding.
        QVERIFY(qAbs(mid.red() - (a.red() + b.red()) / 2) <= 1);
        QVERIFY(qAbs(mid.blue() - (a.blue() + b.blue()) / 2) <= 1);
    }

    void fixedColours()
    {
        // These colours are read without a scheme, so they do not change between light and dark.
        QCOMPARE(AppColors::bodyGrey.name(), QStringLiteral("#374151"));
        QCOMPARE(AppColors::mutedSlate.name(), QStringLiteral("#94a3b8"));
        QCOMPARE(AppColors::lightLine.name(), QStringLiteral("#e8edf2"));
        QCOMPARE(AppColors::darkPanel.name(), QStringLiteral("#0d1321"));
        QCOMPARE(AppColors::secondaryGreen.name(), QStringLiteral("#064e3b"));
        QCOMPARE(AppColors::indigo.name(), QStringLiteral("#6366f1"));
        QCOMPARE(AppColors::errorFill.name(), QStringLiteral("#fef2f2"));
    }

    void textStyles_data()
    {
        QTest::addColumn<AppTextStyle>("style");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<QString>("colour");
        // The getters without an argument carry the light scheme's colours; the ...Of variants
        // take theirs from the scheme passed in.
        QTest::newRow("heading") << AppTextStyles::heading() << 24 << int(QFont::DemiBold) << -0.3 << "#1e293b";
        QTest::newRow("title") << AppTextStyles::title() << 20 << int(QFont::DemiBold) << 0.0 << "#1e293b";
        QTest::newRow("subtitle") << AppTextStyles::subtitle() << 18 << int(QFont::Medium) << 0.0 << "#1e293b";
        QTest::newRow("label") << AppTextStyles::label() << 14 << int(QFont::Medium) << 0.0 << "#1e293b";
        QTest::newRow("bodySmall") << AppTextStyles::bodySmall() << 14 << int(QFont::Normal) << 0.0 << "#64748b";
        QTest::newRow("caption") << AppTextStyles::caption() << 12 << int(QFont::Normal) << 0.0 << "#64748b";
        QTest::newRow("buttonText") << AppTextStyles::buttonText() << 15 << int(QFont::DemiBold) << 0.2 << "#ffffff";
        // Size, weight and spacing match the plain heading; only the colour follows the dark
        // scheme.
        QTest::newRow("headingOf dark") << AppTextStyles::headingOf(AppColorScheme::dark()) << 24
                                        << int(QFont::DemiBold) << -0.3 << "#f1f5f9";
        QTest::newRow("captionOf dark") << AppTextStyles::captionOf(AppColorScheme::dark()) << 12 << int(QFont::Normal)
                                        << 0.0 << "#94a3b8";
    }
    void textStyles()
    {
        QFETCH(AppTextStyle, style);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        QFETCH(QString, colour);
        QCOMPARE(style.font.family(), QStringLiteral("Inter"));
        QCOMPARE(style.font.pixelSize(), size);
        QCOMPARE(int(style.font.weight()), weight);
        // Rounding to 1/64 px loses less than 0.016, so 0.02 accepts it: -0.3 may come back as
        // -19/64, about -0.297.
        QVERIFY(qAbs(style.font.letterSpacing() - spacing) < 0.02); // stored in 1/64 px
        QCOMPARE(style.color.name(), colour);
    }

    void interIsTheApplicationFont()
    {
        QCOMPARE(QApplication::font().family(), QStringLiteral("Inter"));
        // font() only tells which family was asked for. QFontInfo tells which one is really used,
        // so a silent substitute would be caught here.
        QVERIFY(QFontInfo(QApplication::font()).family().contains(QStringLiteral("Inter")));
    }

    void applySwitchesPaletteAndStyleSheet()
    {
        // Attached before the first switch, so the count at the end covers both: light to dark and
        // back.
        QSignalSpy changed(&AppTheme::instance(), &AppTheme::changed);
        AppTheme::apply(*qApp, true);
        QVERIFY(AppTheme::isDark());
        QCOMPARE(AppTheme::colors(), AppColorScheme::dark());
        QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#0b0f1a"));
        // The dark input fill, #1e293b, is checked in two places: as the palette's base colour
        // here and as 30, 41, 59 in the style sheet below.
        QCOMPARE(QApplication::palette().color(QPalette::Base).name(), QStringLiteral("#1e293b"));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgba(30, 41, 59, 1.000)"))); // inputFill

        // Checks the way back and also leaves the light theme for the tests that follow.
        AppTheme::apply(*qApp, false);
        QVERIFY(!AppTheme::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#f8fafc"));
        QCOMPARE(changed.count(), 2);
    }

    void darkFollowsEnvironmentThenPlatformPalette()
    {
        QPalette darkPlatform;
        darkPlatform.setColor(QPalette::Window, QColor(0x202020));
        QPalette lightPlatform;
        lightPlatform.setColor(QPalette::Window, QColor(0xEFEFEF));

        // The variable wins over the palette, so it has to be absent while the palette's own
        // effect is tested, whatever the environment of the run says.
        qunsetenv("TAVREL_THEME");
        QVERIFY(AppTheme::systemPrefersDark(darkPlatform));
        QVERIFY(!AppTheme::systemPrefersDark(lightPlatform));
        // Each value is tried against the opposite palette; with a matching one the result would
        // not show which of the two decided.
        qputenv("TAVREL_THEME", "light");
        QVERIFY(!AppTheme::systemPrefersDark(darkPlatform));
        qputenv("TAVREL_THEME", "dark");
        QVERIFY(AppTheme::systemPrefersDark(lightPlatform));
        // The environment belongs to the whole process, so the variable is removed again.
        qunsetenv("TAVREL_THEME");
    }

    void isDesktopAtTheBreakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        // The step lies between 1199 and 1200: the breakpoint itself already counts as desktop.
        QTest::newRow("1199") << 1199 << false;
        QTest::newRow("1200") << 1200 << true;
        QTest::newRow("1920") << 1920 << true;
        QTest::newRow("800") << 800 << false;
    }
    void isDesktopAtTheBreakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        QWidget window;
        auto *inner = new QLabel(QStringLiteral("inner"), &window);
        // Only 100 wide, so using the widget's own width would give false in every row and fail
        // those from 1200 up.
        inner->resize(100, 20);
        window.resize(width, 700);
        // The window's width decides, not the asking widget's.
        QCOMPARE(Responsive::isDesktop(inner), desktop);
        QCOMPARE(Responsive::isDesktop(&window), desktop);
    }

    void watcherSignalsOnlyWhenCrossing()
    {
        QWidget window;
        window.resize(1300, 700);
        auto *screen = new QWidget(&window);
        // Takes its first state from the window's width of 1300, before any signal is sent.
        auto *watcher = new ResponsiveWatcher(screen);
        QVERIFY(watcher->isDesktop());
        QSignalSpy crossed(watcher, &ResponsiveWatcher::layoutModeChanged);
        window.show();

        // Still on the desktop side, so the resize must stay silent.
        window.resize(1250, 700);
        // The window system may apply a resize late; without this wait a count of 0 would prove
        // nothing.
        QTRY_COMPARE(window.width(), 1250);
        QCOMPARE(crossed.count(), 0);
        window.resize(1199, 700);
        QTRY_COMPARE(crossed.count(), 1);
        // The signal carries the new state: false for leaving desktop, true for coming back.
        QCOMPARE(crossed.last().first().toBool(), false);
        QVERIFY(!watcher->isDesktop());
        // A further resize below the breakpoint is no new crossing, so the count stays at 1.
        window.resize(1000, 700);
        QTRY_COMPARE(window.width(), 1000);
        QCOMPARE(crossed.count(), 1);
        // Returns at exactly 1200, which must count as desktop here just as in the breakpoint
        // test.
        window.resize(1200, 700);
        QTRY_COMPARE(crossed.count(), 2);
        QCOMPARE(crossed.last().first().toBool(), true);
    }

    void watcherFollowsReparenting()
    {
        QWidget narrow;
        narrow.resize(900, 600);
        QWidget wide;
        wide.resize(1400, 600);
        narrow.show();
        wide.show();
        auto *screen = new QWidget(&narrow);
        auto *watcher = new ResponsiveWatcher(screen);
        QSignalSpy crossed(watcher, &ResponsiveWatcher::layoutModeChanged);
        // Moving from a 900 to a 1400 wide window crosses the breakpoint without any resize. The
        // count is read directly, so the watcher has to react during the move itself.
        screen->setParent(&wide);
        QCOMPARE(crossed.count(), 1);
        QVERIFY(watcher->isDesktop());
        // This would cross the breakpoint if the watcher still listened to the old window.
        narrow.resize(1300, 600); // no longer its window
        QTRY_COMPARE(narrow.width(), 1300);
        QCOMPARE(crossed.count(), 1);
        // The new window is the one that counts now, so narrowing it gives the second signal.
        wide.resize(1000, 600);
        QTRY_COMPARE(crossed.count(), 2);
        QVERIFY(!watcher->isDesktop());
    }

    // Standard controls and placeholders as the theme draws them.
    void gallery()
    {
        for (const bool dark : {false, true}) {
            // Applied before the widgets are built, because the two labels take their colours from
            // the current scheme at that moment and would not follow a later switch.
            AppTheme::apply(*qApp, dark);
            // Lives on the stack inside the loop, so each theme gets a new page and the old
            // widgets go with it.
            QWidget page;
            page.setAutoFillBackground(true);
            page.resize(520, 900);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(12);
            auto *heading = new QLabel(QStringLiteral("Heading 24"));
            AppTextStyles::headingOf(AppTheme::colors()).applyTo(heading);
            layout->addWidget(heading);
            auto *caption = new QLabel(QStringLiteral("Caption 12 in textSecondary"));
            AppTextStyles::captionOf(AppTheme::colors()).applyTo(caption);
            layout->addWidget(caption);
            auto *edit = new QLineEdit;
            edit->setPlaceholderText(QStringLiteral("Plain line edit hint"));
            layout->addWidget(edit);
            auto *filled = new QLineEdit(QStringLiteral("Error state"));
            // Properties such as error, variant and card are set before the page is shown: a style
            // sheet is not evaluated again merely because a property changes later.
            filled->setProperty("error", true);
            layout->addWidget(filled);
            auto *combo = new QComboBox;
            combo->addItems({QStringLiteral("Snooker"), QStringLiteral("Pool")});
            layout->addWidget(combo);
            layout->addWidget(new QPushButton(QStringLiteral("Filled button")));
            auto *disabled = new QPushButton(QStringLiteral("Disabled button"));
            disabled->setEnabled(false);
            layout->addWidget(disabled);
            auto *outlined = new QPushButton(QStringLiteral("Outlined button"));
            outlined->setProperty("variant", QStringLiteral("outlined"));
            layout->addWidget(outlined);
            auto *text = new QPushButton(QStringLiteral("Text button"));
            text->setProperty("variant", QStringLiteral("text"));
            layout->addWidget(text, 0, Qt::AlignLeft);
            auto *check = new QCheckBox(QStringLiteral("Standard check box"));
            check->setChecked(true);
            layout->addWidget(check);
            auto *custom = new CheckboxCustom;
            custom->setChecked(true);
            auto *customOff = new CheckboxCustom;
            auto *row = new QHBoxLayout;
            row->addWidget(custom);
            row->addWidget(customOff);
            row->addStretch(1);
            layout->addLayout(row);
            auto *card = new QFrame;
            card->setProperty("card", true);
            card->setMinimumHeight(40);
            layout->addWidget(card);
            auto *shimmer = new ShimmerBody(false);
            layout->addWidget(shimmer, 1);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::qWait(200); // check box animations
            // A running shimmer would make every picture different; stopped at phase 0.5, it looks
            // the same on each run.
            for (AppShimmer *s : page.findChildren<AppShimmer *>()) {
                s->setRunning(false);
                s->setPhase(0.5);
            }
            QVERIFY(saveShot(&page, QStringLiteral("theme/standard-controls-%1.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // The loop ends with dark, so light is put back for the tests that follow.
        AppTheme::apply(*qApp, false);
    }

    void shimmerMobileBody()
    {
        QWidget page;
        page.resize(420, 560);
        auto *layout = new QVBoxLayout(&page);
        layout->addWidget(new ShimmerBody(true));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Fixes how many separate shimmers the narrow variant is made of; a change of its layout
        // has to be matched here.
        QCOMPARE(page.findChildren<AppShimmer *>().size(), 5);
        for (AppShimmer *s : page.findChildren<AppShimmer *>()) {
            s->setRunning(false);
            s->setPhase(0.4);
        }
        QVERIFY(saveShot(&page, QStringLiteral("theme/shimmer-mobile.png")));
    }

    // Measures the moving light by its brightness in the drawn pixels and not by the widget's own
    // figures.
    void shimmerBandTravelsAcrossTheChild()
    {
        auto *box = new ShimmerBox(0, 20);
        AppShimmer shimmer(box);
        // With a width of 400 the middle lies at 200, the position expected below for phase 0.5.
        shimmer.resize(400, 20);
        shimmer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shimmer));
        // Stopped first, or the animation could move the phase between setting it and drawing.
        shimmer.setRunning(false);
        // Draws the box at the given phase and returns the column and grey value of the brightest
        // pixel in one row.
        const auto bandCentre = [&](qreal phase) {
            shimmer.setPhase(phase);
            const QImage img = box->grab().toImage();
            // Starting below 0 makes the first pixel count even if it is black. The strict
            // comparison below keeps the leftmost of equally bright columns.
            int best = -1, bestX = -1;
            for (int x = 0; x < img.width(); ++x) {
                // Row 10 is halfway down the box, which is 20 high, and so away from its edges.
                const int light = qGray(img.pixel(x, 10));
                if (light > best) {
                    best = light;
                    bestX = x;
                }
            }
            return std::pair{bestX, best};
        };
        // At the start the centre is half a width left of the child: only the
        // edge colour shows; halfway the light band is in the middle.
        const auto [startX, startLight] = bandCentre(0.0);
        const auto [midX, midLight] = bandCentre(0.5);
        // Proves that there is a band at all; the position check alone would also accept a box
        // that happens to be brightest near the middle at every phase.
        QVERIFY(midLight > startLight);
        // The band fades out to both sides, so its brightest column is only expected within 20
        // pixels of the middle. On failure the column found is printed.
        QVERIFY2(qAbs(midX - 200) < 20, qPrintable(QString::number(midX)));
        Q_UNUSED(startX);
    }
};

// Test data columns keep their values as meta types, so the style column needs AppTextStyle
// declared as one.
Q_DECLARE_METATYPE(AppTextStyle)

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
