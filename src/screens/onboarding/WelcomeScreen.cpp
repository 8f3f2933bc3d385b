/*
 * Builds the entry page in a desktop and a mobile layout and leads from it to the login. The
 * constructor asks the base class for a page, and buildPage answers with one of the two forms.
 * Both read the colour scheme and translate their texts while they are being built, so what is set
 * here keeps that theme and language until the page is built anew. They share loginButton, whose
 * click runs openLogin; the layout then in use decides how the login enters the navigator.
 */
#include "screens/onboarding/WelcomeScreen.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/auth/ArrowButton.h"
#include "widgets/auth/AuthFooter.h"
#include "widgets/auth/AuthStyle.h"
#include "widgets/auth/BrandPanel.h"
#include "widgets/auth/FeaturePill.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shown as it stands in every language: the name does not pass through tr().
const QString kName = QStringLiteral("Tavrel");
// Only marked for translation here; the lookup happens in tr(kTagline) while a page is built. The
// context has to stay equal to the class name, since tr() searches under that.
const char *const kTagline = QT_TRANSLATE_NOOP("WelcomeScreen", "Management System for Modern Snooker Clubs");

struct Feature
{
    AppIcons::Name icon;
    QString title;
    QString line;
};

// Makes one translucent card with an icon badge, a title and a line of text. The closing stretch
// takes up spare height, so the texts stay at the top when the row makes a card taller than it
// needs to be.
QFrame *featureCard(const Feature &feature, QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The object name confines the style to this frame. QLabel derives from QFrame, so a bare
    // QFrame selector would also draw the fill and border on the labels inside.
    card->setObjectName(QStringLiteral("featureCard"));
    card->setStyleSheet(QStringLiteral("QFrame#featureCard { background-color: rgba(255, 255, 255, 30);"
                                       " border: 1px solid rgba(255, 255, 255, 60); border-radius: 16px; }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(6);
    auto *badge = new QFrame(card);
    badge->setObjectName(QStringLiteral("featureBadge"));
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("QFrame#featureBadge { background-color: rgba(255, 255, 255, 46);"
                                        " border: none; border-radius: 12px; }"));
    auto *badgeRow = new QHBoxLayout(badge);
    // The 40 px badge less 10 px on each side leaves exactly the 20 px of the icon.
    badgeRow->setContentsMargins(10, 10, 10, 10);
    badgeRow->addWidget(AuthStyle::icon(feature.icon, Qt::white, 20, badge));
    col->addWidget(badge);
    col->addSpacing(6);
    auto *title = AuthStyle::label(feature.title, AppTextStyles::font(16, QFont::DemiBold), Qt::white, card);
    title->setObjectName(QStringLiteral("featureTitle"));
    col->addWidget(title);
    col->addWidget(AuthStyle::label(feature.line, AppTextStyles::font(13), QColor(255, 255, 255, 210), card));
    col->addStretch(1);
    return card;
}

} // namespace

WelcomeScreen::WelcomeScreen(QWidget *parent)
    : ResponsiveScreen(parent)
{
    setObjectName(QStringLiteral("WelcomeScreen"));
    // Called from this constructor's body, because a virtual call made while the base constructor
    // runs would not reach the buildPage override.
    rebuildPage();
}

QWidget *WelcomeScreen::buildPage(bool desktop)
{
    return desktop ? buildDesktop() : buildMobile();
}

QWidget *WelcomeScreen::loginButton(QWidget *parent)
{
    auto *button = new ArrowButton(tr("Login to Dashboard"), parent);
    button->setObjectName(QStringLiteral("welcomeLoginButton"));
    connect(button, &QAbstractButton::clicked, this, &WelcomeScreen::openLogin);
    return button;
}

void WelcomeScreen::openLogin()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // The desktop welcome gives way to the login; the mobile one stays beneath it
    // so that back returns to it.
    if (isDesktopLayout())
        nav->pushReplacementNamed(AppRoutes::login);
    else
        nav->pushNamed(AppRoutes::login);
}

// The page is returned without a parent, so the caller has to take it over. Spare width goes 6 to
// 4 to the brand and form panels: 1000 px become about 600 and 400, as long as neither falls below
// its minimum width.
QWidget *WelcomeScreen::buildDesktop()
{
    const AppColorScheme c = scheme();
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *brand = new BrandPanel(BrandPanel::Backdrop::Dots, page);
    QVBoxLayout *b = brand->content();
    // Stretches of 3 above and 4 below lift the brand block: of 140 px to spare, 60 go above it
    // and 80 between it and the cards.
    b->addStretch(3);
    b->addWidget(AuthStyle::emblem(88, brand), 0, Qt::AlignHCenter);
    b->addSpacing(28);
    b->addWidget(AuthStyle::label(QStringLiteral("TAVREL"), AppTextStyles::font(48, QFont::Bold, 8), Qt::white, brand,
                                  Qt::AlignCenter));
    b->addSpacing(10);
    b->addWidget(AuthStyle::label(tr("Management System for Modern Clubs"), AppTextStyles::font(19),
                                  QColor(255, 255, 255, 225), brand, Qt::AlignCenter));
    b->addStretch(4);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    const Feature features[] = {
        {AppIcons::Name::Monitor, tr("Live Monitoring"), tr("Track all tables in real time")},
        {AppIcons::Name::Billing, tr("Auto Billing"), tr("Smart per-minute billing")},
        {AppIcons::Name::People, tr("Member Khata"), tr("Track credit & history")},
    };
    for (const Feature &f : features)
        cards->addWidget(featureCard(f, brand), 1);
    b->addLayout(cards);
    row->addWidget(brand, 6);

    auto *panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("formPanel"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#formPanel { background-color: %1; border: none; }").arg(c.surface.name()));
    auto *p = new QVBoxLayout(panel);
    p->setContentsMargins(48, 40, 48, 28);
    p->addStretch(1);
    auto *column = new QWidget(panel);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(AuthStyle::logo(104, column), 0, Qt::AlignHCenter);
    col->addSpacing(24);
    col->addWidget(
        AuthStyle::label(kName, AppTextStyles::font(34, QFont::Bold, -0.5), c.textPrimary, column, Qt::AlignCenter));
    col->addSpacing(8);
    col->addWidget(AuthStyle::label(tr(kTagline), AppTextStyles::font(15), c.textSecondary, column, Qt::AlignCenter));
    col->addSpacing(40);
    col->addWidget(loginButton(column));
    // With the panel's 48 px side margins, this fixed width makes the form side at least 456 px
    // wide.
    column->setFixedWidth(360);
    p->addWidget(column, 0, Qt::AlignHCenter);
    // Matches the stretch above the column, which centres the form in the space left over and
    // pushes the footer to the bottom edge.
    p->addStretch(1);
    p->addWidget(new AuthFooter(c, panel));
    row->addWidget(panel, 4);
    return page;
}

QWidget *WelcomeScreen::buildMobile()
{
    const AppColorScheme c = scheme();
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(AuthStyle::logo(96, column), 0, Qt::AlignHCenter);
    col->addSpacing(22);
    col->addWidget(
        AuthStyle::label(kName, AppTextStyles::font(32, QFont::Bold, -0.5), c.textPrimary, column, Qt::AlignCenter));
    col->addSpacing(8);
    col->addWidget(AuthStyle::label(tr(kTagline), AppTextStyles::font(15), c.textSecondary, column, Qt::AlignCenter));
    col->addSpacing(28);

    auto *pills = new QGridLayout;
    pills->setHorizontalSpacing(10);
    pills->setVerticalSpacing(10);
    const QString texts[] = {tr("📊 Live Monitoring"), tr("💳 Auto Billing"), tr("👥 Member Khata"), tr("📈 Reports")};
    const auto tone = AppTheme::isDark() ? FeaturePill::Tone::OnDark : FeaturePill::Tone::OnLight;
    // Fills two columns row by row: i = 2 lands in row 1, column 0. The left column aligns right
    // and the right one left, so each pair meets around the 10 px gap however wide its pills are.
    for (int i = 0; i < 4; ++i)
        pills->addWidget(new FeaturePill(texts[i], std::nullopt, tone, column), i / 2, i % 2,
                         i % 2 ? Qt::AlignLeft : Qt::AlignRight);
    col->addLayout(pills);
    col->addSpacing(36);
    col->addWidget(loginButton(column));
    col->addSpacing(28);
    col->addWidget(new AuthFooter(c, column));

    outer->addWidget(AuthStyle::centeredScroll(column, 420, page));
    return page;
}
