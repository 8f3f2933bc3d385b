#include "screens/dashboard/DashboardLayout.h"

#include "screens/dashboard/DashboardTabs.h"
#include "screens/dashboard/NavItem.h"

#include <QStackedWidget>

DashboardLayout::DashboardLayout(const StateObjects &state, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
{
    m_stack->setObjectName(QStringLiteral("dashboardTabs"));
    for (int i = 0; i < kDashboardTabCount; ++i) {
        QWidget *tab = createDashboardTab(i, state, m_stack);
        m_stack->addWidget(tab);
        m_tabs.append(tab);
    }
    m_stack->setCurrentIndex(0);
}

void DashboardLayout::selectTab(int index)
{
    if (index < 0 || index >= kDashboardTabCount)
        return;
    m_selected = index;
    m_stack->setCurrentIndex(index);
    showSelection(index);
    emit selectedIndexChanged(index);
}

void DashboardLayout::applyInitialTab(std::optional<int> tab)
{
    if (tab && *tab != m_selected)
        selectTab(*tab);
}

QWidget *DashboardLayout::tab(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}
