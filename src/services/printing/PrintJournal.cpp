/*
 * Replaces the stored entry before signalling, so listeners read the new one.
 */
#include "services/printing/PrintJournal.h"

#include "core/Clock.h"

void PrintJournal::record(const PrintResult &result, const QString &printer, const QString &what)
{
    m_last = Entry{result, printer, what, Clock::now()};
    emit recorded();
}
