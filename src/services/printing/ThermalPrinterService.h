#pragma once

#include "services/printing/PrintResult.h"
#include "services/printing/PrinterSettings.h"
#include "services/printing/SessionReceiptInput.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class PrintJournal;

// Turns a settled session into the text of a 48-column receipt and prints it.
//
// The print job always has the same four steps (initialise, logo, text, feed and
// cut), each written to the log with the whole receipt in a frame. Where it goes
// depends on the printer setting (PrinterSettings): with none it stops at the
// log and answers success; with a network printer or a device node the steps
// become ESC/POS bytes that are sent there, and a failure comes back as a
// message. The receipt's lines come from ReceiptDocument. The club logo is downloaded under the program's own network rules;
// when it cannot be had, the receipt prints without it.
class ThermalPrinterService
{
public:
    static constexpr int kWidth = 48;
    static constexpr std::chrono::milliseconds kDefaultLogoTimeout{8000};
    static constexpr std::chrono::milliseconds kDefaultPrinterTimeout{10000};

    // Every job's outcome goes to `journal`. The time limits are for the logo
    // download and for the transmission to the printer (connecting included).
    explicit ThermalPrinterService(PrintJournal &journal, std::chrono::milliseconds logoTimeout = kDefaultLogoTimeout,
                                   std::chrono::milliseconds printerTimeout = kDefaultPrinterTimeout);

    QCoro::Task<PrintResult> printSessionReceipt(SessionReceiptInput input, PrinterSettings printer);

    // The receipt exactly as printed, lines joined by "\n"; "now" comes from Clock.
    QString receiptText(const SessionReceiptInput &input) const;

    ThermalPrinterService(const ThermalPrinterService &) = delete;
    ThermalPrinterService &operator=(const ThermalPrinterService &) = delete;

private:

    // Text helpers of the 48-column layout.
    static QString c(const QString &text);
    static QString div(QChar ch = QChar(0x2500));
    static QString lr(const QString &left, const QString &right);
    static QString fmtDuration(qint64 msecs);

    // The four steps. Each logs its line; the byte-producing ones answer what
    // goes to the printer.
    QByteArray initPrinter() const;
    QCoro::Task<QByteArray> printLogo(std::optional<QString> logoUrl, bool download) const;
    QByteArray feedAndCut() const;

    PrintJournal &m_journal;
    std::chrono::milliseconds m_logoTimeout;
    std::chrono::milliseconds m_printerTimeout;

    friend class TestThermalReceipt;
};
