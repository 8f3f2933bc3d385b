#pragma once

#include "services/printing/PrintResult.h"
#include "services/printing/PrinterSettings.h"
#include "services/printing/SessionReceiptInput.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// Turns a settled session into the text of a 48-column receipt and prints it.
//
// The print job always has the same four steps (initialise, logo, text, feed and
// cut), each written to the log with the whole receipt in a frame. Where it goes
// depends on the printer setting (PrinterSettings): with none it stops at the
// log and answers success; with a network printer or a device node the steps
// become ESC/POS bytes that are sent there, and a failure comes back as a
// message. The club logo is downloaded under the program's own network rules;
// when it cannot be had, the receipt prints without it.
class ThermalPrinterService
{
public:
    static ThermalPrinterService &instance();

    static constexpr int kWidth = 48;

    // Prints to this run's printer (PrinterSettings::current()).
    QCoro::Task<PrintResult> printSessionReceipt(SessionReceiptInput input);
    QCoro::Task<PrintResult> printSessionReceipt(SessionReceiptInput input, PrinterSettings printer);

    // The receipt exactly as printed, lines joined by "\n"; "now" comes from Clock.
    QString receiptText(const SessionReceiptInput &input) const;

    // Time limits: the logo download, and the transmission to the printer
    // (connecting included). Tests use short ones.
    void setTimeouts(std::chrono::milliseconds logo, std::chrono::milliseconds printer);
    void resetTimeoutsForTesting();
    static constexpr std::chrono::milliseconds kDefaultLogoTimeout{8000};
    static constexpr std::chrono::milliseconds kDefaultPrinterTimeout{10000};

    ThermalPrinterService(const ThermalPrinterService &) = delete;
    ThermalPrinterService &operator=(const ThermalPrinterService &) = delete;

private:
    ThermalPrinterService() = default;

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

    std::chrono::milliseconds m_logoTimeout = kDefaultLogoTimeout;
    std::chrono::milliseconds m_printerTimeout = kDefaultPrinterTimeout;

    friend class TestThermalReceipt;
};
