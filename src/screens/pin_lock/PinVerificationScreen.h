#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PinSlot;
class QAbstractButton;
class QLabel;
class QTimer;
class SettingsProvider;

// The full-screen lock in front of the owner's dashboard: one slot per digit of the PIN
// (4 to 8) and an on-screen keypad. The last digit starts the check at once; a wrong PIN
// empties the slots and says so. After five wrong PINs in a row the lock waits before
// the next try, longer after each further one (SettingsProvider keeps the count, also
// across a restart): the keypad is shut and a countdown says how long. It closes with
// true when the PIN is accepted, or with false through "Back to Monitoring"; there is
// no other way out.
class PinVerificationScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PinVerificationScreen(SettingsProvider *settings, QWidget *parent = nullptr);

    // The gate on every way into the dashboard from the monitoring screen: true
    // at once when the lock is off or no PIN is known; otherwise the lock screen
    // is opened over `context` and the answer is whether the PIN was accepted.
    // False when `context` is gone by then.
    static QCoro::Task<bool> checkAndShow(QWidget *context, SettingsProvider *settings);

    // How the typed PIN is compared (SettingsProvider::verifyPin unless replaced;
    // tests replace it to make the check fail).
    using PinCheck = std::function<bool(const QString &pin)>;
    void setPinCheck(PinCheck check) { m_check = std::move(check); }

    // Fades the screen in when it is first shown.
    void setFadeIn(bool fade) { m_fadeIn = fade; }

    QString enteredDigits() const { return m_digits; }
    bool isVerifying() const { return m_verifying; }
    // Whether the lock waits before the next try (the keypad is shut meanwhile).
    bool isWaiting() const { return m_waiting; }
    std::optional<QString> error() const { return m_error; }
    bool isClosed() const { return m_closed; }

signals:
    // Once, with the answer.
    void finished(bool accepted);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onKeyPress(const QString &key);
    QCoro::Task<> verifyPin(QString pin);
    void closeWith(bool accepted);
    void refresh();
    // Reads the wait from SettingsProvider: the countdown while it runs, the
    // keypad back once it has ended.
    void updateWait();

    SettingsProvider *m_settings;
    int m_length;
    PinCheck m_check;
    QString m_digits;
    bool m_verifying = false;
    std::optional<QString> m_error;
    bool m_closed = false;
    bool m_fadeIn = false;
    bool m_waiting = false;
    QTimer *m_waitTimer;

    QList<PinSlot *> m_slots;
    QList<QAbstractButton *> m_keys;
    QWidget *m_errorBox;
    QLabel *m_errorText;
};
