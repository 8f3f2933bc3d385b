#pragma once

#include "core/models/ClubSettingsModel.h"
#include "screens/dashboard/tabs/settings/SettingsRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppFormField;
class LogoUploadField;
class PrimaryButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ReceiptPrinterProvider;
class ReceiptPrinterSection;
class SettingsProvider;
class ToggleSwitch;

// "Club Settings": the club's profile (name, user name, phone, e-mail, address,
// logo), the password and PIN dialogs, the dashboard PIN lock switch (shown
// only while a PIN is known) and the receipt printer. Reads and writes go
// through SettingsProvider; the tab holds only the form.
class ClubSettingsTab : public QWidget
{
    Q_OBJECT
public:
    // `printing` serves the receipt printer section (which cannot print without one).
    explicit ClubSettingsTab(SettingsProvider *settings, ReceiptPrinterProvider *printing = nullptr,
                             QWidget *parent = nullptr);

    AppFormField *clubNameField() const { return m_fields[0]; }
    AppFormField *usernameField() const { return m_fields[1]; }
    AppFormField *phoneField() const { return m_fields[2]; }
    AppFormField *emailField() const { return m_fields[3]; }
    QPlainTextEdit *addressField() const { return m_address; }
    LogoUploadField *logoField() const { return m_logo; }
    QLabel *currentLogo() const { return m_currentLogo; }
    // "loaded", "broken" or "none": how the current logo stands.
    QString currentLogoState() const { return m_logoState; }
    PrimaryButton *updateButton() const { return m_update; }
    QPushButton *passwordButton() const { return m_passwordButton; }
    QPushButton *pinButton() const { return m_pinButton; }
    QPushButton *countersButton() const { return m_countersButton; }
    QWidget *pinLockRow() const { return m_pinLockRow; }
    ToggleSwitch *pinLockSwitch() const { return m_switch; }
    QLabel *pinLockCaption() const { return m_switchCaption; }
    ReceiptPrinterSection *printerSection() const { return m_printer; }
    bool isShowingSpinner() const;

    QCoro::Task<> updateSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList formTexts() const;
    void setFormTexts(const QStringList &texts);
    void onProviderChanged();
    void refreshPinLock();
    QCoro::Task<> loadLogo(QString path);

    QPointer<SettingsProvider> m_settings;
    QStackedWidget *m_stack;
    QWidget *m_spinnerPage;
    QWidget *m_contentPage;
    AppFormField *m_fields[4];
    QPlainTextEdit *m_address;
    QWidget *m_logoBlock;
    QLabel *m_currentLogo;
    QString m_logoState = QStringLiteral("none");
    std::optional<QString> m_logoPath;
    LogoUploadField *m_logo;
    PrimaryButton *m_update;
    QPushButton *m_passwordButton;
    QPushButton *m_pinButton;
    QPushButton *m_countersButton = nullptr;
    QWidget *m_pinLockRow;
    ToggleSwitch *m_switch;
    QLabel *m_switchCaption;
    ReceiptPrinterSection *m_printer;
    ProfileRefill m_refill;
    std::optional<ClubSettingsModel> m_lastProfile;
    bool m_shownOnce = false;
    bool m_saving = false;
};
