#pragma once

#include "services/printing/PrintResult.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// The outcome of the last print job of this run (a receipt or a test page), for
// the printer settings to show. Nothing is kept across runs; the print jobs of a
// run share one (ReceiptPrinterProvider's).
class PrintJournal : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        PrintResult result;
        QString printer; // PrinterSettings::describe() of where it went
        QString what; // "Receipt", "Test page"
        QDateTime at;
    };

    PrintJournal() = default;

    void record(const PrintResult &result, const QString &printer, const QString &what);
    std::optional<Entry> last() const { return m_last; }

signals:
    void recorded();

private:
    std::optional<Entry> m_last;
};
