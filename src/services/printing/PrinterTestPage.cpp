/*
 * Lays out a fixed test page and either sends it to the printer or writes it to the log. print()
 * chooses by isReal(); for a real printer bytes() wraps the lines from text() in printer commands
 * and PrinterLink sends them. Both paths end in the journal.
 */
#include "services/printing/PrinterTestPage.h"

#include "core/Clock.h"
#include "services/printing/EscPos.h"
#include "services/printing/PrintJournal.h"
#include "services/printing/PrinterLink.h"
#include "services/printing/ReceiptFormat.h"

#include <QDebug>
#include <QStringList>

namespace PrinterTestPage {

namespace {

constexpr int kWidth = 48;

QString centred(const QString &text)
{
    // Text of 48 or more characters is returned as it is, neither cut nor wrapped.
    if (text.size() >= kWidth)
        return text;
    // Only the left side is padded: "Printer test page" has 17 characters, so it gets (48 - 17) /
    // 2 = 15 spaces.
    return QString((kWidth - text.size()) / 2, QLatin1Char(' ')) + text;
}

} // namespace

QString text(const QString &clubName, const QDateTime &now)
{
    QString ruler;
    // Prints the last digit of each column number, so a complete ruler ends in 8.
    for (int i = 1; i <= kWidth; ++i)
        ruler += QChar(QLatin1Char('0' + i % 10));
    QStringList lines;
    lines << centred(clubName.trimmed().isEmpty() ? QStringLiteral("TAVREL") : clubName.trimmed().toUpper());
    lines << centred(QStringLiteral("Printer test page"));
    lines << centred(ReceiptFormat::dateTime(now));
    lines << QString(kWidth, QChar(0x2500));
    lines << ruler;
    lines << QStringLiteral("The line above should fill one printed line.");
    lines << QString(kWidth, QLatin1Char('-'));
    lines << centred(QStringLiteral("If you can read this, receipts will print."));
    return lines.join(QLatin1Char('\n'));
}

QByteArray bytes(const QString &clubName, const QDateTime &now)
{
    QByteArray out = EscPos::initialize();
    out += EscPos::encodeText(text(clubName, now));
    // text() leaves its last line without a newline, so it is ended here.
    out += '\n';
    out += EscPos::feedAndCut(4);
    return out;
}

// The journal is held by reference across the wait and must outlive the job.
QCoro::Task<PrintResult> print(PrintJournal &journal, PrinterSettings printer, QString clubName,
                               std::chrono::milliseconds limit)
{
    const QString where = printer.describe();
    // Stays a success when no printer is set and the page goes to the log.
    PrintResult result{true, {}};
    if (!printer.isReal()) {
        qDebug().noquote() << "[PRINTER] Test page (no printer set):";
        for (const QString &line : text(clubName, Clock::now()).split(QLatin1Char('\n')))
            qDebug().noquote() << QStringLiteral("[PRINTER] ") + line;
    } else {
        qDebug().noquote() << QStringLiteral("[PRINTER] Sending a test page to %1").arg(where);
        result = co_await PrinterLink::send(printer, bytes(clubName, Clock::now()), limit);
        if (!result.success)
            qWarning().noquote() << QStringLiteral("[PRINTER] ❌ Test page failed: ") + result.message;
    }
    journal.record(result, where, QStringLiteral("Test page"));
    co_return result;
}

} // namespace PrinterTestPage
