#pragma once

#include "services/printing/PrintResult.h"
#include "services/printing/PrinterSettings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>

class PrintJournal;

// A short test receipt for setting up the printer: the club's name, the date,
// a 48-column ruler to see the paper's width, and a cut. It goes out through
// the same background path as a receipt and answers how that went.
namespace PrinterTestPage {

// The text lines, joined by "\n".
QString text(const QString &clubName, const QDateTime &now);
// ESC @ and code page, the text, feed and cut.
QByteArray bytes(const QString &clubName, const QDateTime &now);

// Prints the page on `printer`; with no printer it is only written to the log.
// The result is also kept in `journal`.
QCoro::Task<PrintResult> print(PrintJournal &journal, PrinterSettings printer, QString clubName,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

} // namespace PrinterTestPage
