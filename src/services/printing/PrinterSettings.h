#pragma once

#include <QString>

#include <optional>

// Where receipts go. The counter's printer is an 80 mm ESC/POS thermal printer,
// either on the network (raw TCP, usually port 9100) or on a local device node
// (for example /dev/usb/lp0). Without one, a print job only writes the receipt
// to the log.
//
// Kept in the preferences under "printer_mode" ("none", "network" or "device"),
// "printer_address" ("host" or "host:port") and "printer_device" (a path). The
// command-line option --printer (or TAVREL_PRINTER) overrides them for one run:
// "none", a device path starting with "/", or a network address
// ("192.168.1.50", "printer.local:9100", "tcp://192.168.1.50:9100", "[fe80::1]:9100").
struct PrinterSettings
{
    enum class Mode { None, Network, Device };

    Mode mode = Mode::None;
    QString host; // Network
    quint16 port = kDefaultPort;
    QString devicePath; // Device

    static constexpr quint16 kDefaultPort = 9100;

    // "192.168.1.50:9100", "/dev/usb/lp0", or "console log" for none.
    QString describe() const;
    bool isReal() const { return mode != Mode::None; }

    // Reads the --printer text; nothing when it cannot be understood.
    static std::optional<PrinterSettings> fromText(const QString &text);
    // The preferences as stored; a broken entry counts as none.
    static PrinterSettings fromPreferences();
    void saveToPreferences() const;
    // This run's printer: the command line when it gave one, else the preferences.
    static PrinterSettings current();

    bool operator==(const PrinterSettings &) const = default;
};
