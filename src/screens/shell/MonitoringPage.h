#pragma once

struct StateObjects;
class QWidget;

// Builds the live monitoring page that a signed-in shell keeps next to its dashboard.
QWidget *createMonitoringPage(const StateObjects &state, QWidget *parent);
