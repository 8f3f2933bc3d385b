#pragma once

#include "widgets/PlaceholderScreen.h"

// The signed-in shell: the management dashboard and the monitoring screen.
class MainShell : public PlaceholderScreen
{
    Q_OBJECT
public:
    explicit MainShell(int initialTab = 0, QWidget *parent = nullptr);
    int initialTab() const { return m_initialTab; }

private:
    int m_initialTab;
};
