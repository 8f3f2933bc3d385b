/*
 * Runs print jobs and finds printer device nodes. Receipts and test pages share m_journal, whose
 * recorded signal is passed on as changed, so a view can then read lastResult().
 */
#include "providers/ReceiptPrinterProvider.h"

#include "services/printing/PrinterTestPage.h"

#include <QDir>
#include <QFileInfo>

ReceiptPrinterProvider::ReceiptPrinterProvider(QObject *parent)
    : ReceiptPrinterProvider(Setup{}, parent)
{
}

// Members are built in the order the header declares them: m_printer comes last because it needs
// the journal and both time limits.
ReceiptPrinterProvider::ReceiptPrinterProvider(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_printer(m_journal, m_setup.logoTimeout, m_setup.printerTimeout)
{
    connect(&m_journal, &PrintJournal::recorded, this, &ReceiptPrinterProvider::changed);
}

QCoro::Task<PrintResult> ReceiptPrinterProvider::printReceipt(SessionReceiptInput input, PrinterSettings printer)
{
    co_return co_await m_printer.printSessionReceipt(std::move(input), std::move(printer));
}

QCoro::Task<PrintResult> ReceiptPrinterProvider::printTestPage(PrinterSettings printer, QString clubName)
{
    co_return co_await PrinterTestPage::print(m_journal, std::move(printer), std::move(clubName),
                                              m_setup.printerTimeout);
}

QStringList ReceiptPrinterProvider::findDevices() const
{
    QStringList found;
    for (const QString &glob : m_setup.deviceGlobs) {
        // Splits "/dev/usb/lp*" into the folder /dev/usb and the name pattern lp*, so a wildcard
        // works only in the last part. QDir::System is needed because Qt counts device nodes as
        // system files.
        const QFileInfo pattern(glob);
        const QDir dir(pattern.path());
        for (const QFileInfo &entry : dir.entryInfoList({pattern.fileName()}, QDir::System | QDir::Files, QDir::Name))
            if (!found.contains(entry.absoluteFilePath()))
                found.append(entry.absoluteFilePath());
    }
    return found;
}
