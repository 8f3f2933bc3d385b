#pragma once

#include "screens/shell/StateObjects.h"

#include <QList>
#include <QWidget>

#include <optional>

class QStackedWidget;

// What the two dashboard layouts share: the selected tab and the eight tab
// screens, created once with the layout, in tab order, and kept alive while
// hidden (switching tabs only changes which one is visible).
class DashboardLayout : public QWidget
{
    Q_OBJECT
public:
    DashboardLayout(const StateObjects &state, QWidget *parent);

    int selectedIndex() const { return m_selected; }
    // Selects tab 0..7; other values are ignored.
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
