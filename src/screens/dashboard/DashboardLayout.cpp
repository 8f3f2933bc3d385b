/*
 * Keeps the tab list and the stacked widget in step, as one index serves both. Tabs enter through
 * adoptTabs() and are switched by selectTab(). releaseTabs() has to take them out before the
 * layout is destroyed.
 */
#include "screens/dashboard/DashboardLayout.h"

#include <QStackedWidget>

DashboardLayout::DashboardLayout(const StateObjects &state, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
{
    Q_UNUSED(state);
    m_stack->setObjectName(QStringLiteral("dashboardTabs"));
}

void DashboardLayout::adoptTabs(const QList<QWidget *> &tabs)
{
    m_tabs = tabs;
    for (QWidget *tab : tabs)
        m_stack->addWidget(tab);
    // A plain reset: neither showSelection() nor the signal runs here, only in selectTab().
    m_selected = 0;
    m_stack->setCurrentIndex(0);
}

QList<QWidget *> DashboardLayout::releaseTabs(QWidget *newParent)
{
    const QList<QWidget *> tabs = m_tabs;
    for (QWidget *tab : tabs) {
        // removeWidget() leaves the tab a child of the stack, so without setParent() it would be
        // deleted with it.
        m_stack->removeWidget(tab);
        tab->hide();
        tab->setParent(newParent);
    }
    m_tabs.clear();
    return tabs;
}

void DashboardLayout::selectTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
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
