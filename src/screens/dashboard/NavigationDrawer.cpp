/*
 * Slides a panel in from the left over a darkened backdrop that covers the whole parent widget.
 * One animated value from 0 (closed) to 1 (open) drives both: place() turns it into the panel's
 * position and paintEvent() into the backdrop's opacity. m_open holds the state being moved
 * towards, so it changes as soon as a slide begins, while the widget is hidden only when a closing
 * slide has finished. Choosing a row closes the drawer and then emits the matching signal.
 */
#include "screens/dashboard/NavigationDrawer.h"

#include "core/theme/AppTheme.h"
#include "screens/dashboard/NavEntry.h"
#include "screens/dashboard/NavigationList.h"
#include "screens/dashboard/WordMark.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int panelWidth = 260;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(AppTheme::colors().border.name()));
    return line;
}
} // namespace

NavigationDrawer::NavigationDrawer(QWidget *parent)
    : QWidget(parent)
    , m_panel(new QWidget(this))
    , m_nav(new NavigationList)
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("navigationDrawer"));
    m_panel->setObjectName(QStringLiteral("drawerPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("QWidget#drawerPanel { background-color: white; }"));

    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    auto *markRow = new QHBoxLayout;
    markRow->setContentsMargins(24, 22, 0, 18);
    markRow->addWidget(new WordMark(20, m_panel));
    layout->addLayout(markRow);
    layout->addWidget(divider(m_panel));
    auto *scroll = new QScrollArea(m_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The scroll area takes ownership of the list, which was created without a parent.
    scroll->setWidget(m_nav);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the list's background filling on.
    m_nav->setAutoFillBackground(false);
    layout->addSpacing(8);
    layout->addWidget(scroll, 1);
    layout->addWidget(divider(m_panel));
    // The narrow dashboard has no top-bar button: the way back to the live tables
    // is here, above sign-out.
    auto *grid = new NavEntry(tr("Monitoring Grid"), AppIcons::Name::Grid, m_panel);
    grid->setObjectName(QStringLiteral("drawerMonitoringGrid"));
    grid->setFixedColor(AppTheme::colors().primary);
    auto *gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(12, 8, 12, 0);
    gridRow->addWidget(grid);
    layout->addLayout(gridRow);
    connect(grid, &QAbstractButton::clicked, this, [this] {
        closeDrawer();
        emit monitoringRequested();
    });
    auto *signOut = new NavEntry(tr("Sign Out"), AppIcons::Name::LogOut, m_panel);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setFixedColor(AppTheme::colors().error);
    m_signOut = signOut;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 0);
    row->addWidget(signOut);
    layout->addLayout(row);

    m_slide->setDuration(220);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(0.0);
    // Both ends are 0, which keeps the value at closed until openDrawer() sets a real range.
    m_slide->setEndValue(0.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { place(); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // An opening slide finishes here too and must leave the drawer visible.
        if (!m_open)
            hide();
    });

    // The drawer closes first; then the tab changes underneath.
    connect(m_nav, &NavigationList::itemActivated, this, [this](int tab) {
        closeDrawer();
        emit itemActivated(tab);
    });
    connect(signOut, &QAbstractButton::clicked, this, [this] {
        closeDrawer();
        emit signOutRequested();
    });

    // The drawer is in no layout, so it watches the parent's resize events to keep covering it.
    // The parent must not be null.
    parent->installEventFilter(this);
    hide();
}

void NavigationDrawer::openDrawer()
{
    if (m_open)
        return;
    m_open = true;
    // Read before the range is changed, so that reopening during a close carries on from where the
    // panel is: at 0.4 the new slide runs from 0.4 to 1, still in 220 ms.
    const qreal from = m_slide->currentValue().isValid() ? m_slide->currentValue().toReal() : 0.0;
    m_slide->stop();
    m_slide->setStartValue(from);
    m_slide->setEndValue(1.0);
    setGeometry(parentWidget()->rect());
    place();
    show();
    raise();
    // Without the focus, Escape would not reach keyPressEvent().
    setFocus();
    m_slide->start();
}

void NavigationDrawer::closeDrawer()
{
    if (!m_open)
        return;
    // Cleared before the slide starts, because the finished handler reads it to decide whether to
    // hide. The drawer stays visible until then.
    m_open = false;
    const qreal from = m_slide->currentValue().isValid() ? m_slide->currentValue().toReal() : 1.0;
    m_slide->stop();
    m_slide->setStartValue(from);
    m_slide->setEndValue(0.0);
    m_slide->start();
}

void NavigationDrawer::place()
{
    const qreal t = m_slide->currentValue().isValid() ? m_slide->currentValue().toReal() : 0.0;
    // At 0 the panel lies just outside the left edge (x = -260), at 0.5 it is half in (x = -130),
    // and at 1 it is at x = 0. update() repaints the backdrop for the same value.
    m_panel->setGeometry(int(-panelWidth + panelWidth * t), 0, panelWidth, height());
    update();
}

bool NavigationDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    // The resize is only observed; passing it on lets the parent handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void NavigationDrawer::paintEvent(QPaintEvent *)
{
    const qreal t = m_slide->currentValue().isValid() ? m_slide->currentValue().toReal() : 0.0;
    QPainter p(this);
    // Black at an alpha of up to 138 out of 255; halfway through a slide it is 69.
    p.fillRect(rect(), QColor(0, 0, 0, int(138 * t)));
}

void NavigationDrawer::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        closeDrawer();
    // Accepted wherever it lands, so that the press doesn't travel on to the parent widget.
    event->accept();
}

void NavigationDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeDrawer();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
