#pragma once

#include "screens/StateObjects.h"

#include <QList>
#include <QWidget>

#include <optional>

class QStackedWidget;

// What the two dashboard layouts share: the selected tab and the tab screens, in
// tab order. The tabs belong to the dashboard, which creates them once: a layout
// shows them while it exists and gives them back when it is replaced, so that a
// tab keeps its search text, scroll position and loaded lists across the switch.
class DashboardLayout : public QWidget
{
    Q_OBJECT
public:
    DashboardLayout(const StateObjects &state, QWidget *parent);

    int selectedIndex() const { return m_selected; }
    // Shows these tabs, in tab order, and selects the first.
    void adoptTabs(const QList<QWidget *> &tabs);
    // Hands the tabs back (hidden, with `newParent` as their parent); the layout
    // shows none afterwards.
    QList<QWidget *> releaseTabs(QWidget *newParent);

    // Selects a tab; a value that is no tab is ignored.
    void selectTab(int index);
    // The route's "initialTab" (already clamped): selected when it differs.
    void applyInitialTab(std::optional<int> tab);

    QWidget *tab(int index) const;
    int tabCount() const { return int(m_tabs.size()); }

signals:
    void signOutRequested();
    // "Monitoring Grid": the live tables (on the top bar, or in the drawer).
    void monitoringRequested();
    void selectedIndexChanged(int index);

protected:
    QStackedWidget *tabStack() const { return m_stack; }
    // Redraws the navigation for the new selection.
    virtual void showSelection(int index) = 0;

private:
    QStackedWidget *m_stack;
    QList<QWidget *> m_tabs;
    int m_selected = 0;
};
