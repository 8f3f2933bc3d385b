/*
 * Lays a receipt out as plain text and joins it with the printer's control bytes in one buffer,
 * which is complete before anything is sent. ReceiptDocument decides the lines, receiptText()
 * turns each kind of line into padded characters, and printSessionReceipt() appends the bytes of
 * the steps in the order the paper needs them. The job waits on the network for the logo and for
 * the transmission. When isReal() is false it takes the same path but leaves out both transfers.
 */
#include "services/printing/ThermalPrinterService.h"

#include "core/network/ApiClient.h"
#include "services/printing/EscPos.h"
#include "services/printing/PrintJournal.h"
#include "services/printing/PrinterLink.h"
#include "services/printing/ReceiptDocument.h"
#include "services/printing/ReceiptFormat.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QStringList>

namespace {

// Compared with the received body before the image reader sees it; a body of exactly 5,242,880
// bytes still passes.
constexpr qint64 kMaxLogoBytes = 5LL * 1024 * 1024;
// Compared with the size the picture itself announces, before its pixels are decoded, because a
// small compressed file can unpack into a very large bitmap.
constexpr qint64 kMaxLogoPixels = 4096LL * 4096;

void log(const QString &line)
{
    qDebug().noquote() << line;
}

QString doubleRule()
{
    return QStringLiteral("[PRINTER] ") + QString(36, QChar(0x2550));
}

} // namespace

// The journal is held by reference, so it must outlive this service, and the service must outlive
// a print job that is still waiting.
ThermalPrinterService::ThermalPrinterService(PrintJournal &journal, std::chrono::milliseconds logoTimeout,
                                             std::chrono::milliseconds printerTimeout)
    : m_journal(journal)
    , m_logoTimeout(logoTimeout)
    , m_printerTimeout(printerTimeout)
{
}

// Pads on the left only: 11 characters get (48 - 11) / 2 = 18 spaces, the half being dropped by
// the integer division. Text of 48 characters or more comes back as it is, neither cut nor
// wrapped.
QString ThermalPrinterService::c(const QString &text)
{
    if (text.size() >= kWidth)
        return text;
    return QString((kWidth - text.size()) / 2, QLatin1Char(' ')) + text;
}

QString ThermalPrinterService::div(QChar ch)
{
    return QString(kWidth, ch);
}

// A left text of 5 characters and a right text of 10 get 48 - 5 - 10 = 33 spaces between them.
// When the two fill the width or exceed it, one space still keeps them apart and the line runs
// past 48 columns.
QString ThermalPrinterService::lr(const QString &left, const QString &right)
{
    const int gap = kWidth - left.size() - right.size();
    return left + QString(gap > 0 ? gap : 1, QLatin1Char(' ')) + right;
}

QString ThermalPrinterService::fmtDuration(qint64 msecs)
{
    return ReceiptFormat::duration(msecs);
}

QString ThermalPrinterService::receiptText(const SessionReceiptInput &in) const
{
    const ReceiptDocument document = ReceiptDocument::build(in, ReceiptDocument::Options::printed());
    QStringList lines;
    for (const ReceiptLine &line : document.lines()) {
        switch (line.kind) {
        case ReceiptLine::Kind::Centred:
            // Each part is centred by itself; centring the whole text would count the "\n" and
            // both parts as one long line.
            for (const QString &part : line.text.split(QLatin1Char('\n')))
                lines << c(part);
            break;
        case ReceiptLine::Kind::Left:
        case ReceiptLine::Kind::Rule:
            lines << line.text;
            break;
        case ReceiptLine::Kind::Row:
            lines << lr(line.text, line.value);
            break;
        case ReceiptLine::Kind::Blank:
            lines << QString();
            break;
        }
    }
    // The last line gets no line end here, so whoever sends the text has to add it.
    return lines.join(QLatin1Char('\n'));
}

QByteArray ThermalPrinterService::initPrinter() const
{
    log(QStringLiteral("[PRINTER] _initPrinter() → sending ESC @ (init command)"));
    return EscPos::initialize();
}

// A logo that cannot be had is not an error: it becomes a log line and an empty array, which adds
// nothing to the job. The URL is taken by value because the coroutine is suspended during the
// download and a reference could dangle by then.
QCoro::Task<QByteArray> ThermalPrinterService::printLogo(std::optional<QString> logoUrl, bool download) const
{
    if (!logoUrl || logoUrl->trimmed().isEmpty()) {
        log(QStringLiteral("[PRINTER] _printLogo() → no logo, skipping"));
        co_return QByteArray();
    }
    log(QStringLiteral("[PRINTER] _printLogo() → logo URL: ") + *logoUrl);
    log(QStringLiteral("[PRINTER] _printLogo() → download → rasterize → GS v 0 (bit image)"));
    if (!download)
        co_return QByteArray();

    // Through the program's one HTTP client: https (or this machine), no
    // redirects, a time limit. The club's token is not sent with it.
    HttpCall call;
    call.verb = "GET";
    call.url = QUrl(*logoUrl);
    call.headers = {{"Accept", "image/*"}};
    call.limit = m_logoTimeout;
    const HttpAnswer answer = co_await ApiClient::instance().exchange(std::move(call));
    const auto leftOut = [](const QString &why) {
        log(QStringLiteral("[PRINTER] _printLogo() → printing without the logo: ") + why);
        return QByteArray();
    };
    if (!answer.answered())
        co_return leftOut(answer.error);
    if (answer.status != 200)
        co_return leftOut(QStringLiteral("the server answered %1").arg(answer.status));
    if (answer.body.isEmpty() || answer.body.size() > kMaxLogoBytes)
        co_return leftOut(QStringLiteral("the picture is empty or too big (%1 bytes)").arg(answer.body.size()));

    // The reader only points at the buffer, so the buffer is declared first and outlives it.
    QBuffer buffer;
    buffer.setData(answer.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The cast makes the product 64-bit, so huge announced sides cannot overflow an int. 5000 ×
    // 4000 is 20,000,000 pixels, above the limit of 16,777,216, and is left out. A format that
    // cannot tell its size in advance passes on to read().
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxLogoPixels)
        co_return leftOut(QStringLiteral("the picture is too large (%1 × %2)").arg(size.width()).arg(size.height()));
    const QImage image = reader.read();
    if (image.isNull())
        co_return leftOut(QStringLiteral("the picture cannot be read (%1)").arg(reader.errorString()));
    const QByteArray raster = EscPos::rasterImage(image);
    if (raster.isEmpty())
        co_return leftOut(QStringLiteral("the picture is blank"));
    co_return raster;
}

QByteArray ThermalPrinterService::feedAndCut() const
{
    log(QStringLiteral("[PRINTER] _feedAndCut() → feed 4 lines + full cut"));
    return EscPos::feedAndCut(4);
}

// Both arguments are taken by value because they are used again after the waits.
QCoro::Task<PrintResult> ThermalPrinterService::printSessionReceipt(SessionReceiptInput input, PrinterSettings printer)
{
    const bool real = printer.isReal();
    log(QString());
    log(doubleRule());
    log(QStringLiteral("[PRINTER]   printSessionReceipt() called"));
    log(doubleRule());

    // Built before the first wait, so the printed-at time is that of the call and a slow logo
    // download does not shift it.
    const QString text = receiptText(input);

    log(QStringLiteral("[PRINTER] Receipt content:"));
    log(QStringLiteral("┌") + QString(50, QChar(0x2500)) + QStringLiteral("┐"));
    // The border's 50 dashes are the 48 columns plus a space on each side. leftJustified() does
    // not cut, so a longer line sticks out of the frame.
    for (const QString &line : text.split(QLatin1Char('\n')))
        log(QStringLiteral("│ ") + line.leftJustified(kWidth) + QStringLiteral(" │"));
    log(QStringLiteral("└") + QString(50, QChar(0x2500)) + QStringLiteral("┘"));

    log(QStringLiteral("[PRINTER] Step 1/4 → _initPrinter()"));
    QByteArray bytes = initPrinter();

    log(QStringLiteral("[PRINTER] Step 2/4 → _printLogo()"));
    bytes += co_await printLogo(input.logoUrl, real);

    log(QStringLiteral("[PRINTER] Step 3/4 → sending receipt text..."));
    bytes += EscPos::encodeText(text);
    // Ends the last text line, so that it is printed before the feed and cut.
    bytes += '\n';
    log(real ? QStringLiteral("[PRINTER] Step 3/4 → receipt text ready ✓")
             : QStringLiteral("[PRINTER] Step 3/4 → receipt text sent ✓"));

    log(QStringLiteral("[PRINTER] Step 4/4 → _feedAndCut()"));
    bytes += feedAndCut();

    // This success stands as the answer when there is no real printer; otherwise the link's answer
    // replaces it.
    PrintResult result{true, {}};
    if (!real) {
        log(QStringLiteral("[PRINTER] ✅ Print job complete (DEBUG — no real printer)"));
    } else {
        log(QStringLiteral("[PRINTER] Sending %1 bytes to %2").arg(bytes.size()).arg(printer.describe()));
        result = co_await PrinterLink::send(printer, bytes, m_printerTimeout);
        if (result.success)
            log(QStringLiteral("[PRINTER] ✅ Print job complete (sent to %1)").arg(printer.describe()));
        else
            qWarning().noquote() << QStringLiteral("[PRINTER] ❌ Print job failed: ") + result.message;
    }
    log(doubleRule());
    log(QString());
    // Reached on success, on failure and without a real printer alike, so the journal gets one
    // record for each job that runs to its end.
    m_journal.record(result, printer.describe(), QStringLiteral("Receipt"));
    co_return result;
}
