/*
 * Builds the wide dashboard: a side bar with navigation and sign-out, and a top bar with title and
 * monitoring button above the tab stack. The constructor assembles it all and connects the
 * controls to selectTab(), signOutRequested and monitoringRequested of the base class, so this
 * class makes no decisions about tabs itself. showSelection() is the way back, bringing the
 * highlighted entry and the title in line with a given index. The bars and the monitoring button
 * paint themselves with the theme's colours.
 */
#include "screens/dashboard/DashboardDesktopLayout.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "screens/dashboard/NavEntry.h"
#include "screens/dashboard/NavItem.h"
#include "screens/dashboard/NavigationList.h"
#include "screens/dashboard/WordMark.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// White on the accent green, darkening under the mouse over 150 ms.
class MonitoringGridButton : public QAbstractButton
{
public:
    explicit MonitoringGridButton(QWidget *parent)
        : QAbstractButton(parent)
        , m_fade(new QVariantAnimation(this))
    {
        // The context is named in full because this class has no Q_OBJECT, so plain tr() would
        // look the text up under QAbstractButton.
        setText(QCoreApplication::translate("DashboardDesktopLayout", "Monitoring Grid"));
        setCursor(Qt::PointingHandCursor);
        setFont(AppTextStyles::font(14, QFont::DemiBold));
        m_fade->setDuration(150);
        // The animated value is a blend factor from 0 (normal) to 1 (hovered), and each step asks
        // for a repaint.
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Icon 18, gap 8 and 16 of padding on each side, plus the text: a text 110 px wide gives 168
    // by 38. paintEvent() uses the same 18 and 8, so they must change together.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 18 + 8 + 2 * 16, 38}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &c = AppTheme::colors();
        const qreal t = m_fade->currentValue().toReal();
        const QColor a = c.primary;
        const QColor b = c.primaryHover;
        // Each channel moves in a straight line between the two colours: from 0.4 to 0.2, the
        // value at t = 0.5 is 0.3.
        const QColor fill = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                             a.greenF() + (b.greenF() - a.greenF()) * t,
                                             a.blueF() + (b.blueF() - a.blueF()) * t);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Centres icon and text together. With a width of 200 and a text of 110, left is (200 -
        // 136) / 2 = 32 and the text begins 26 further on, at 58.
        const int left = (width() - (18 + 8 + textWidth)) / 2;
        p.drawPixmap(QRect(left, (height() - 18) / 2, 18, 18),
                     AppIcons::pixmap(AppIcons::Name::Grid, Qt::white, 18, devicePixelRatioF()));
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(QRect(left + 26, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        // The button is painted entirely here, so the keyboard focus ring has to be drawn here
        // too.
        if (hasFocus()) {
            p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
        }
    }
    void enterEvent(QEnterEvent *event) override
    {
        animateTo(1.0);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        animateTo(0.0);
        QAbstractButton::leaveEvent(event);
    }

private:
    void animateTo(qreal end)
    {
        // Read before the range is changed, so the fade goes on from the shade on screen. If the
        // mouse leaves at 0.6, it runs from 0.6 to 0 without a jump, still over the full duration.
        // With no value yet, it starts from the opposite end.
        const QVariant from = m_fade->currentValue();
        m_fade->stop();
        m_fade->setStartValue(from.isValid() ? from : QVariant(1.0 - end));
        m_fade->setEndValue(end);
        m_fade->start();
    }

    QVariantAnimation *m_fade;
};

// A white bar with a one-pixel line on one edge.
class Bar : public QWidget
{
public:
    // Only the bottom and right edges get a line; another edge gives a plain white bar.
    Bar(Qt::Edge edge, QWidget *parent)
        : QWidget(parent)
        , m_edge(edge)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QColor line = AppTheme::colors().border;
        if (m_edge == Qt::BottomEdge)
            p.fillRect(QRect(0, height() - 1, width(), 1), line);
        else if (m_edge == Qt::RightEdge)
            p.fillRect(QRect(width() - 1, 0, 1, height()), line);
    }

private:
    Qt::Edge m_edge;
};

} // namespace

// The list and the title start without a parent and receive one below, from the scroll area and
// the top bar. The monitoring button has to wait until its bar exists.
DashboardDesktopLayout::DashboardDesktopLayout(const StateObjects &state, QWidget *parent)
    : DashboardLayout(state, parent)
    , m_nav(new NavigationList)
    , m_title(new QLabel)
    , m_monitoring(nullptr)
{
    setObjectName(QStringLiteral("dashboardDesktop"));

    // Side bar.
    auto *side = new Bar(Qt::RightEdge, this);
    side->setObjectName(QStringLiteral("sideBar"));
    side->setFixedWidth(220);
    auto *sideLayout = new QVBoxLayout(side);
    // The right margin of 1 keeps the contents off the border line, leaving them 219 of the 220
    // px.
    sideLayout->setContentsMargins(0, 0, 1, 12);
    sideLayout->setSpacing(0);
    auto *markRow = new QHBoxLayout;
    markRow->setContentsMargins(24, 22, 0, 16);
    markRow->addWidget(new WordMark(20, side));
    sideLayout->addLayout(markRow);

    auto *scroll = new QScrollArea(side);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(m_nav);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns this property on for the widget it receives.
    // Otherwise the list would paint its own background over the white bar.
    m_nav->setAutoFillBackground(false);
    // The list takes all the spare height, which holds the sign-out row at the bottom.
    sideLayout->addWidget(scroll, 1);

    auto *divider = new QFrame(side);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(AppTheme::colors().border.name()));
    sideLayout->addWidget(divider);
    auto *signOut = new NavEntry(tr("Sign Out"), AppIcons::Name::LogOut, side);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setFixedColor(AppTheme::colors().error);
    auto *signOutRow = new QHBoxLayout;
    signOutRow->setContentsMargins(12, 8, 12, 0);
    signOutRow->addWidget(signOut);
    sideLayout->addLayout(signOutRow);

    // Top bar.
    auto *top = new Bar(Qt::BottomEdge, this);
    top->setObjectName(QStringLiteral("topBar"));
    top->setFixedHeight(56);
    auto *topLayout = new QHBoxLayout(top);
    // The bottom pixel is left to the bar's line.
    topLayout->setContentsMargins(24, 0, 24, 1);
    m_title->setParent(top);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    AppTextStyles::subtitle().applyTo(m_title);
    // Set after the subtitle style, so that this font is the one that stays.
    m_title->setFont(AppTextStyles::font(18, QFont::DemiBold));
    topLayout->addWidget(m_title, 1);
    m_monitoring = new MonitoringGridButton(top);
    m_monitoring->setObjectName(QStringLiteral("monitoringGridButton"));
    topLayout->addWidget(m_monitoring);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(tabStack(), 1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(side);
    row->addLayout(column, 1);

    connect(m_nav, &NavigationList::itemActivated, this, &DashboardLayout::selectTab);
    connect(signOut, &QAbstractButton::clicked, this, &DashboardLayout::signOutRequested);
    connect(m_monitoring, &QAbstractButton::clicked, this, &DashboardLayout::monitoringRequested);
    // Done last, when list and title are in place, so that the layout opens on the tab already
    // selected.
    showSelection(selectedIndex());
}

void DashboardDesktopLayout::showSelection(int index)
{
    m_nav->setSelectedIndex(index);
    m_title->setText(navTitle(index));
}
