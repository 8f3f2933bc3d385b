#pragma once

#include "services/printing/PrintJournal.h"
#include "services/printing/PrintResult.h"
#include "services/printing/PrinterSettings.h"
#include "services/printing/ReceiptDocument.h"
#include "services/printing/ThermalPrinterService.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>

// Everything the screens do with the receipt printer: print a settled session's
// receipt or a test page on a given printer, lay out a receipt for a view, list
// the device nodes that look like printers, and the last print job's outcome.
// Emits changed() when a job ends. One per run, created by the root; a test
// makes its own with short time limits and its own device folders.
class ReceiptPrinterProvider : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        std::chrono::milliseconds logoTimeout = ThermalPrinterService::kDefaultLogoTimeout;
        std::chrono::milliseconds printerTimeout = ThermalPrinterService::kDefaultPrinterTimeout;
        // Where device nodes of receipt printers are looked for.
        QStringList deviceGlobs{QStringLiteral("/dev/usb/lp*"), QStringLiteral("/dev/lp*")};
    };

    explicit ReceiptPrinterProvider(QObject *parent = nullptr);
    explicit ReceiptPrinterProvider(Setup setup, QObject *parent = nullptr);

    QCoro::Task<PrintResult> printReceipt(SessionReceiptInput input, PrinterSettings printer);
    QCoro::Task<PrintResult> printTestPage(PrinterSettings printer, QString clubName);

    static ReceiptDocument document(const SessionReceiptInput &input, const ReceiptDocument::Options &options)
    {
        return ReceiptDocument::build(input, options);
    }

    // Device nodes that look like receipt printers, each once, by name.
    QStringList findDevices() const;
    std::optional<PrintJournal::Entry> lastResult() const { return m_journal.last(); }

signals:
    void changed();

private:
    Setup m_setup;
    PrintJournal m_journal;
    ThermalPrinterService m_printer;
};
