#pragma once

#include "services/printing/PrintResult.h"
#include "services/printing/PrinterSettings.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>

// Hands a finished job's bytes to the printer without ever blocking the event
// loop: a TCP connection for a network printer, a non-blocking write for a
// device node. Everything, connecting included, must be done within `limit`.
// Answers success once every byte has been taken (and, on the network, the
// connection closed in order); otherwise a message for the staff.
namespace PrinterLink {

QCoro::Task<PrintResult> send(PrinterSettings printer, QByteArray bytes, std::chrono::milliseconds limit);

} // namespace PrinterLink
