#include "services/printing/PrintJournal.h"

#include "core/Clock.h"

PrintJournal &PrintJournal::instance()
{
    static PrintJournal journal;
    return journal;
}

void PrintJournal::record(const PrintResult &result, const QString &printer, const QString &what)
{
    m_last = Entry{result, printer, what, Clock::now()};
    emit recorded();
}
