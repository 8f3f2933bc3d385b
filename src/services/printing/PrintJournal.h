#pragma once

#include "services/printing/PrintResult.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// The outcome of the last print job of this run (a receipt or a test page), for
// the printer settings to show. Nothing is kept across runs.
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

    static PrintJournal &instance();

    void record(const PrintResult &result, const QString &printer, const QString &what);
    std::optional<Entry> last() const { return m_last; }
    void clearForTesting() { m_last.reset(); }

signals:
    void recorded();

private:
    PrintJournal() = default;
    std::optional<Entry> m_last;
};
