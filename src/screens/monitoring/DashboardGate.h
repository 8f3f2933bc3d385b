#pragma once

#include <QCoroTask>

#include <functional>

class QWidget;

// The way from the monitoring screen into the dashboard passes the PIN check.
// The check is a replaceable function so that the monitoring screen needs no
// part of the lock screen to link: the shell installs the real check, tests a
// scripted one. Until one is installed, the "/pin-verification" screen is
// opened on the caller's navigator and the caller does not go on by itself.
namespace DashboardGate {

// Answers true when the caller may open the dashboard.
using PinCheck = std::function<QCoro::Task<bool>(QWidget *caller)>;

void setPinCheck(PinCheck check);
QCoro::Task<bool> check(QWidget *caller);

} // namespace DashboardGate
