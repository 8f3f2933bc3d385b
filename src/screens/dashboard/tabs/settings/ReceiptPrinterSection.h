#pragma once

#include "services/printing/PrinterSettings.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class AppFormField;
class DialogPrimaryButton;
class DialogSecondaryButton;
class QComboBox;
class QLabel;
class QRadioButton;
class ReceiptPrinterProvider;

// "Receipt Printer": where receipts go (none, a network printer by host and
// port, or a device node such as /dev/usb/lp0 with the ones found offered),
// saved to the preferences the print service reads; "Print Test Page" and the
// last print result. When --printer is in force for this run the section says so.
class ReceiptPrinterSection : public QFrame
{
    Q_OBJECT
public:
    // The club name printed on the test page.
    using ClubName = std::function<QString()>;

    // Printing, the device search and the last result go through `printing`.
    ReceiptPrinterSection(ReceiptPrinterProvider *printing, ClubName clubName, QWidget *parent = nullptr);

    // The printer the form describes, or the reason it cannot be used.
    struct FormResult
    {
        std::optional<PrinterSettings> printer;
        QString error;
    };
    FormResult readForm() const;
    void showSettings(const PrinterSettings &settings);

    QRadioButton *noneOption() const { return m_none; }
    QRadioButton *networkOption() const { return m_network; }
    QRadioButton *deviceOption() const { return m_device; }
    AppFormField *hostField() const { return m_host; }
    AppFormField *portField() const { return m_port; }
    QComboBox *deviceField() const { return m_deviceBox; }
    DialogPrimaryButton *saveButton() const { return m_save; }
    DialogSecondaryButton *testButton() const { return m_test; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *lastResultLabel() const { return m_last; }
    QLabel *overrideNote() const { return m_override; }

    bool save();
    QCoro::Task<> printTestPage();

private:
    void refreshMode();
    void refreshLastResult();
    void setStatus(const QString &text, bool error);

    QPointer<ReceiptPrinterProvider> m_printing;
    ClubName m_clubName;
    QRadioButton *m_none;
    QRadioButton *m_network;
    QRadioButton *m_device;
    QWidget *m_networkBox;
    QWidget *m_deviceRow;
    AppFormField *m_host;
    AppFormField *m_port;
    QComboBox *m_deviceBox;
    DialogPrimaryButton *m_save;
    DialogSecondaryButton *m_test;
    QLabel *m_status;
    QLabel *m_last;
    QLabel *m_override;
    bool m_testing = false;
};
