#pragma once

struct StateObjects;
class QWidget;

// Builds dashboard tab `index` (0..7) for a dashboard layout. Each layout calls it
// once per tab and keeps the eight alive while they are hidden.
QWidget *createDashboardTab(int index, const StateObjects &state, QWidget *parent);
