/*
 * Converts printer choices between text and PrinterSettings, and decides which choice applies to
 * this run. current() tries the configured option first and falls back to the preferences when it
 * is blank or unreadable. Both sources share parseAddress(), which also reads back what describe()
 * wrote when saveToPreferences() stored a network printer.
 */
#include "services/printing/PrinterSettings.h"

#include "core/AppConfig.h"
#include "core/session/Preferences.h"

#include <QDebug>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

const QString kModeKey = QStringLiteral("printer_mode");
const QString kAddressKey = QStringLiteral("printer_address");
const QString kDeviceKey = QStringLiteral("printer_device");

// "host", "host:port", "[v6]:port" or a bare IPv6 address. Host names are kept to
// the characters a name or address may hold, so nothing else rides along.
std::optional<std::pair<QString, quint16>> parseAddress(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        text = text.mid(6);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;

    QString host = text;
    QString portText;
    // Brackets keep an IPv6 address's colons apart from the port's: in "[fe80::1]:9100" the
    // closing bracket is at index 8, giving host "fe80::1" and port text "9100". Anything but a
    // colon after the bracket is refused.
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = rest.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        // A single colon parts host from port. "printer.local:" leaves the port text empty and so
        // gets the default port.
        host = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    } else if (text.count(QLatin1Char(':')) > 1 && QHostAddress(text).isNull()) {
        // Several colons without brackets pass only as a literal IPv6 address, which keeps the
        // default port.
        return std::nullopt;
    }

    // Colon and percent are allowed for IPv6 addresses with a scope, such as fe80::1%eth0.
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9._:%-]+$"));
    if (host.isEmpty() || !hostChars.match(host).hasMatch())
        return std::nullopt;

    quint16 port = PrinterSettings::kDefaultPort;
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint p = portText.toUInt(&ok);
        // The range is checked before narrowing to 16 bits, where 65537 would wrap to 1.
        if (!ok || p == 0 || p > 65535)
            return std::nullopt;
        port = quint16(p);
    }
    return std::make_pair(host, port);
}

} // namespace

// A host containing a colon is put in brackets so that parseAddress() can split off the port again
// when the saved text is read.
QString PrinterSettings::describe() const
{
    switch (mode) {
    case Mode::Network:
        return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':')
               + QString::number(port);
    case Mode::Device:
        return devicePath;
    case Mode::None:
        break;
    }
    return QStringLiteral("console log");
}

// An empty optional means unreadable text, while "none" yields real settings with Mode::None;
// current() relies on the difference so that "none" can override a stored printer. The order
// matters too: "none" is never taken as a host name.
std::optional<PrinterSettings> PrinterSettings::fromText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return PrinterSettings{};
    if (text.startsWith(QLatin1Char('/'))) {
        PrinterSettings s;
        s.mode = Mode::Device;
        s.devicePath = text;
        return s;
    }
    const auto address = parseAddress(text);
    if (!address)
        return std::nullopt;
    PrinterSettings s;
    s.mode = Mode::Network;
    s.host = address->first;
    s.port = address->second;
    return s;
}

// A warning is logged when the mode names a printer but its address or path is unusable. A missing
// or unknown mode gives no printer silently.
PrinterSettings PrinterSettings::fromPreferences()
{
    Preferences &prefs = Preferences::instance();
    const QString mode = prefs.getString(kModeKey).value_or(QString()).trimmed().toLower();
    if (mode == QLatin1String("network")) {
        if (const auto address = parseAddress(prefs.getString(kAddressKey).value_or(QString()))) {
            PrinterSettings s;
            s.mode = Mode::Network;
            s.host = address->first;
            s.port = address->second;
            return s;
        }
        qWarning().noquote() << "[PRINTER] The printer address in the preferences cannot be read; printing to the log";
    } else if (mode == QLatin1String("device")) {
        const QString path = prefs.getString(kDeviceKey).value_or(QString()).trimmed();
        if (path.startsWith(QLatin1Char('/'))) {
            PrinterSettings s;
            s.mode = Mode::Device;
            s.devicePath = path;
            return s;
        }
        qWarning().noquote()
            << "[PRINTER] The printer device in the preferences is not a full path; printing to the log";
    }
    return PrinterSettings{};
}

// Writes the mode and just the value that mode uses, so a stored address survives a switch to a
// device or to none.
void PrinterSettings::saveToPreferences() const
{
    Preferences &prefs = Preferences::instance();
    switch (mode) {
    case Mode::None:
        prefs.setString(kModeKey, QStringLiteral("none"));
        break;
    case Mode::Network:
        prefs.setString(kModeKey, QStringLiteral("network"));
        prefs.setString(kAddressKey, describe());
        break;
    case Mode::Device:
        prefs.setString(kModeKey, QStringLiteral("device"));
        prefs.setString(kDeviceKey, devicePath);
        break;
    }
}

PrinterSettings PrinterSettings::current()
{
    const QString given = AppConfig::current().printer;
    if (!given.trimmed().isEmpty()) {
        if (const auto fromCommandLine = fromText(given))
            return *fromCommandLine;
        qWarning().noquote() << "[PRINTER] Ignoring the printer option" << given
                             << "(expected none, a device path or host[:port]); using the preferences";
    }
    return fromPreferences();
}
