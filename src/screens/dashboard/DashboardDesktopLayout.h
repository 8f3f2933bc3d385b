#pragma once

#include "screens/dashboard/DashboardLayout.h"

class NavigationList;
class QAbstractButton;
class QLabel;

// The wide-window dashboard: a 220 px side bar (word mark, navigation, sign-out)
// and, to its right, a top bar with the tab's title and "Monitoring Grid" above
// the selected tab.
class DashboardDesktopLayout : public DashboardLayout
{
    Q_OBJECT
public:
    DashboardDesktopLayout(const StateObjects &state, QWidget *parent);

    NavigationList *navigation() const { return m_nav; }
    QLabel *title() const { return m_title; }
    QAbstractButton *monitoringButton() const { return m_monitoring; }

protected:
    void showSelection(int index) override;

private:
    NavigationList *m_nav;
    QLabel *m_title;
    QAbstractButton *m_monitoring;
};
