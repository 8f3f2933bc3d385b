#include "services/printing/ThermalPrinterService.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/models/ParseHelpers.h"
#include "core/network/ApiClient.h"
#include "services/printing/EscPos.h"
#include "services/printing/PrintJournal.h"
#include "services/printing/PrinterLink.h"
#include "services/printing/ReceiptFormat.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QStringList>

namespace {

constexpr qint64 kMaxLogoBytes = 5LL * 1024 * 1024;
constexpr qint64 kMaxLogoPixels = 4096LL * 4096;

void log(const QString &line)
{
    qDebug().noquote() << line;
}

QString doubleRule()
{
    return QStringLiteral("[PRINTER] ") + QString(36, QChar(0x2550));
}

QString amount(double value)
{
    return ReceiptFormat::amount(value);
}

// A missing (or null) value reads as the fallback; anything else as its text.
QString textOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return fallback;
    return value.toString();
}

double canteenTotal(const QList<SelectedCanteenItem> &items)
{
    double total = 0;
    for (const SelectedCanteenItem &item : items)
        total += item.lineTotal();
    return total;
}

} // namespace

ThermalPrinterService &ThermalPrinterService::instance()
{
    static ThermalPrinterService service;
    return service;
}

void ThermalPrinterService::setTimeouts(std::chrono::milliseconds logo, std::chrono::milliseconds printer)
{
    m_logoTimeout = logo;
    m_printerTimeout = printer;
}

void ThermalPrinterService::resetTimeoutsForTesting()
{
    setTimeouts(kDefaultLogoTimeout, kDefaultPrinterTimeout);
}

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
    const double canteen = canteenTotal(in.canteenItems);
    const double charged = in.chargedAmount;

    QStringList lines;
    lines << c(QStringLiteral("We're here to help"));
    lines << QString();
    lines << c(in.clubName.toUpper());
    if (!in.clubAddress.isEmpty())
        lines << c(in.clubAddress);
    if (!in.clubPhone.isEmpty())
        lines << c(QStringLiteral("Phone: ") + in.clubPhone);
    lines << QString();
    lines << c(QStringLiteral("We proudly support local businesses"));
    lines << div();
    lines << c(QStringLiteral("Tax Invoice / Receipt"));
    lines << c(ReceiptFormat::dateTime(Clock::now()));
    lines << c(QStringLiteral("Customer: ") + in.customerName);
    lines << div();
    lines << in.tableName;
    lines << div(QLatin1Char('-'));
    for (const QVariantMap &game : in.games) {
        const QString left = textOr(game, QStringLiteral("type"), QStringLiteral("-")) + QStringLiteral(" (")
                             + textOr(game, QStringLiteral("mode"), QStringLiteral("Single")) + QLatin1Char(')');
        lines << lr(left, amount(parseDouble(game.value(QStringLiteral("cost")))));
    }
    lines << div(QLatin1Char('-'));
    lines << lr(QStringLiteral("Session Total"), amount(charged - canteen));
    lines << QString();
    lines << QStringLiteral("  Games: ") + QString::number(in.gamesCount);
    lines << QString();
    if (!in.canteenItems.isEmpty()) {
        lines << div(QLatin1Char('-'));
        lines << QStringLiteral("CANTEEN ITEMS");
        lines << div(QLatin1Char('-'));
        for (const SelectedCanteenItem &item : in.canteenItems) {
            lines << lr(QStringLiteral("  ") + item.product.name() + QStringLiteral(" x")
                            + QString::number(item.quantity),
                        amount(item.lineTotal()));
        }
        lines << lr(QStringLiteral("Canteen Total"), amount(canteen));
        lines << div(QLatin1Char('-'));
    }
    lines << div();
    lines << lr(QStringLiteral("Sub Total"), amount(charged));
    lines << lr(QStringLiteral("Total"), amount(charged));
    lines << QString();
    lines << lr(in.paymentLabel, QString());
    lines << div();
    lines << lr(QStringLiteral("Started At"), ReceiptFormat::clockTime(in.startTime));
    lines << lr(QStringLiteral("Finished At"), ReceiptFormat::clockTime(in.endTime));
    lines << lr(QStringLiteral("Duration"), fmtDuration(in.startTime.msecsTo(in.endTime)));
    lines << div();
    lines << QString();
    lines << c(QStringLiteral("A receipt or proof of purchase"));
    lines << c(QStringLiteral("must accompany returns."));
    lines << c(QStringLiteral("Thank you for shopping with us!"));
    lines << QString();
    lines << div();
    lines << QString();
    lines << c(QStringLiteral("Powered by KESTRAN"));
    lines << c(AppConfig::current().supportPhone);
    lines << c(QStringLiteral("Email us: ") + AppConfig::current().supportEmail);
    return lines.join(QLatin1Char('\n'));
}

QByteArray ThermalPrinterService::initPrinter() const
{
    log(QStringLiteral("[PRINTER] _initPrinter() → sending ESC @ (init command)"));
    return EscPos::initialize();
}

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

    QBuffer buffer;
    buffer.setData(answer.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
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

QCoro::Task<PrintResult> ThermalPrinterService::printSessionReceipt(SessionReceiptInput input)
{
    co_return co_await printSessionReceipt(std::move(input), PrinterSettings::current());
}

QCoro::Task<PrintResult> ThermalPrinterService::printSessionReceipt(SessionReceiptInput input, PrinterSettings printer)
{
    const bool real = printer.isReal();
    log(QString());
    log(doubleRule());
    log(QStringLiteral("[PRINTER]   printSessionReceipt() called"));
    log(doubleRule());

    const QString text = receiptText(input);

    log(QStringLiteral("[PRINTER] Receipt content:"));
    log(QStringLiteral("┌") + QString(50, QChar(0x2500)) + QStringLiteral("┐"));
    for (const QString &line : text.split(QLatin1Char('\n')))
        log(QStringLiteral("│ ") + line.leftJustified(kWidth) + QStringLiteral(" │"));
    log(QStringLiteral("└") + QString(50, QChar(0x2500)) + QStringLiteral("┘"));

    log(QStringLiteral("[PRINTER] Step 1/4 → _initPrinter()"));
    QByteArray bytes = initPrinter();

    log(QStringLiteral("[PRINTER] Step 2/4 → _printLogo()"));
    bytes += co_await printLogo(input.logoUrl, real);

    log(QStringLiteral("[PRINTER] Step 3/4 → sending receipt text..."));
    bytes += EscPos::encodeText(text);
    bytes += '\n';
    log(real ? QStringLiteral("[PRINTER] Step 3/4 → receipt text ready ✓")
             : QStringLiteral("[PRINTER] Step 3/4 → receipt text sent ✓"));

    log(QStringLiteral("[PRINTER] Step 4/4 → _feedAndCut()"));
    bytes += feedAndCut();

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
    PrintJournal::instance().record(result, printer.describe(), QStringLiteral("Receipt"));
    co_return result;
}
