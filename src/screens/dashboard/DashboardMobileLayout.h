#pragma once

#include "screens/dashboard/DashboardLayout.h"

class BottomNavBar;
class NavigationDrawer;
class QAbstractButton;

// The narrow-window dashboard: a top bar with the menu button and the word mark,
// the selected tab, a bottom bar of five entries, and the drawer.
class DashboardMobileLayout : public DashboardLayout
{
    Q_OBJECT
public:
    DashboardMobileLayout(const StateObjects &state, QWidget *parent);

    // -1 opens the drawer; 0..7 selects that tab; anything else is ignored.
    void changeTab(int index);

    void openDrawer();
    bool isDrawerOpen() const;
    NavigationDrawer *drawer() const { return m_drawer; }
    BottomNavBar *bottomBar() const { return m_bottom; }
    QAbstractButton *menuButton() const { return m_menu; }

protected:
    void showSelection(int index) override;

private:
    BottomNavBar *m_bottom;
    NavigationDrawer *m_drawer;
    QAbstractButton *m_menu;
};
