/*
 * Stacks the top bar, a divider, the tab stack and the bottom bar in one column, with the drawer
 * floating over them outside the column. Activations from the bottom bar and the drawer both
 * arrive in changeTab(), which opens the drawer or goes on to selectTab(). The base class then
 * calls showSelection(), so both navigations mark the same tab whichever one was used.
 */
#include "screens/dashboard/DashboardMobileLayout.h"

#include "core/theme/AppTheme.h"
#include "screens/dashboard/BottomNavBar.h"
#include "screens/dashboard/NavigationDrawer.h"
#include "screens/dashboard/NavigationList.h"
#include "screens/dashboard/WordMark.h"
#include "widgets/AppIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

DashboardMobileLayout::DashboardMobileLayout(const StateObjects &state, QWidget *parent)
    : DashboardLayout(state, parent)
    , m_bottom(new BottomNavBar(this))
    , m_drawer(nullptr)
    , m_menu(nullptr)
{
    setObjectName(QStringLiteral("dashboardMobile"));

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("mobileTopBar"));
    top->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white on the bar itself; a bare rule would also apply to the child
    // widgets.
    top->setStyleSheet(QStringLiteral("QWidget#mobileTopBar { background-color: white; }"));
    top->setFixedHeight(56);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 0, 16, 0);
    topLayout->setSpacing(8);
    auto *menu = new QToolButton(top);
    menu->setObjectName(QStringLiteral("drawerButton"));
    menu->setToolTip(tr("Menu"));
    menu->setCursor(Qt::PointingHandCursor);
    menu->setAutoRaise(true);
    menu->setFixedSize(40, 40);
    menu->setIconSize(QSize(22, 22));
    menu->setIcon(AppIcons::icon(AppIcons::Name::Menu, AppTheme::colors().textPrimary, 22));
    menu->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                                       "QToolButton:hover { background-color: #F1F5F9; }"));
    m_menu = menu;
    topLayout->addWidget(menu);
    topLayout->addWidget(new WordMark(18, top));
    topLayout->addStretch(1);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(AppTheme::colors().border.name()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(divider);
    // The only item with a stretch factor, so the tabs take all the height the bars leave over.
    column->addWidget(tabStack(), 1);
    column->addWidget(m_bottom);

    // Created last so it paints over everything else.
    m_drawer = new NavigationDrawer(this);

    connect(menu, &QAbstractButton::clicked, this, &DashboardMobileLayout::openDrawer);
    connect(m_bottom, &BottomNavBar::itemActivated, this, &DashboardMobileLayout::changeTab);
    connect(m_drawer, &NavigationDrawer::itemActivated, this, &DashboardMobileLayout::changeTab);
    // Passed on signal to signal: whoever owns the layout connects to the base class and need not
    // know about the drawer.
    connect(m_drawer, &NavigationDrawer::signOutRequested, this, &DashboardLayout::signOutRequested);
    connect(m_drawer, &NavigationDrawer::monitoringRequested, this, &DashboardLayout::monitoringRequested);
    // Marks tab 0 in both navigations, because adoptTabs() later selects it without calling
    // showSelection(). It has to come after the drawer is created, since showSelection() uses both
    // m_bottom and m_drawer.
    showSelection(selectedIndex());
}

void DashboardMobileLayout::changeTab(int index)
{
    // -1 is the tab index that bottomNavItems() gives its "More" entry; it leaves the selected tab
    // as it was.
    if (index == -1)
        openDrawer();
    else
        selectTab(index); // ignores anything outside 0..7
}

void DashboardMobileLayout::openDrawer()
{
    m_drawer->openDrawer();
}

bool DashboardMobileLayout::isDrawerOpen() const
{
    return m_drawer->isOpen();
}

void DashboardMobileLayout::showSelection(int index)
{
    m_bottom->setSelectedIndex(index);
    m_drawer->navigation()->setSelectedIndex(index);
}
