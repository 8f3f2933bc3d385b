#pragma once

#include "core/models/AccountSession.h"
#include "core/models/ClubSettingsModel.h"
#include "database/repositories/PinRepository.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SettingsService;

// The club's profile from the service, password and PIN changes, the locally kept
// PIN and the PIN-lock switch. Failures become the text in message(); nothing is
// thrown.
//
// The PIN lives in the users table under the signed-in user's id, only ever as
// an argon2id hash; a blank PIN counts as none.
class SettingsProvider : public QObject
{
    Q_OBJECT
public:
    explicit SettingsProvider(QObject *parent = nullptr);
    ~SettingsProvider() override;

    bool isLoading() const { return m_isLoading; }
    std::optional<QString> message() const { return m_message; }
    std::optional<ClubSettingsModel> club() const { return m_club; }
    bool pinLockEnabled() const { return m_pinLockEnabled; }
    // True once the club record has been loaded in this run.
    bool isClubLoaded() const { return m_club.has_value(); }

    // Loads the user's and club's data from the service and keeps the club's PIN
    // locally.
    QCoro::Task<> fetchUserData();
    // Sends the club's profile (and the logo file, when one is chosen); reloads on
    // success. A service that guards the e-mail address asks for the account's
    // password with a change of it: `currentPassword` is then sent along.
    QCoro::Task<bool> updateClub(QString name, QString username, QString phone, QString email, QString address,
                                 std::optional<QString> logoFile,
                                 std::optional<QString> currentPassword = std::nullopt);
    // The club's logo (its path as the club record names it); a null image when it
    // cannot be had (logged).
    QCoro::Task<QImage> fetchLogo(QString path);
    QCoro::Task<bool> updatePassword(QString oldPassword, QString newPassword, QString confirmation);
    // On success the new PIN is kept locally as well.
    QCoro::Task<bool> updatePin(QString currentPin, QString newPin, QString confirmation);

    // The account's live sign-ins (this counter's marked current); nothing, with the
    // reason in message(), when the service cannot say.
    QCoro::Task<std::optional<QList<AccountSession>>> fetchSessions();
    // Signs one of them out at the service. True when it is gone (also when it had
    // already ended).
    QCoro::Task<bool> endSession(qint64 id);

    bool hasPin() const;
    // How many digits the PIN has (4 to 8; 4 when not known), so the lock asks for that many.
    int pinLength() const;
    // False whenever no PIN is stored. Wrong PINs are counted: from the fifth in a
    // row on, each makes the lock wait before the next try (pinWaitMs), and while
    // it waits every PIN is refused unchecked. The right PIN clears the count.
    bool verifyPin(const QString &pin);
    // How long the lock still waits before a PIN may be tried, in milliseconds;
    // 0 when one may. The count and the wait are kept in the preferences, so a
    // restart does not end them.
    qint64 pinWaitMs() const;

    // Wrong PINs in a row that cost nothing; each one after makes the lock wait.
    static constexpr int kFreePinTries = 4;
    // The wait after `failures` wrong PINs in a row: none for the first four, 30
    // seconds after the fifth, doubling with each further one, at most 15 minutes.
    static qint64 pinWaitAfter(int failures);

    void setPinLockEnabled(bool enabled);
    void loadPinLockSetting();

    // The text kept in message() for a failure: the service's "message" when its
    // answer carries one, else the error's text form.
    static QString parseError(const std::exception_ptr &error);

signals:
    void changed();

private:
    // One request to the club's account: the message cleared and loading shown while it
    // runs; a refusal (a "status" that is not true) or a failure leaves its message.
    // onAccepted runs, awaited, before loading ends. True when the service said yes.
    QCoro::Task<bool> request(std::function<QCoro::Task<QVariantMap>()> call, QString refusal,
                              std::function<QCoro::Task<>(const QVariantMap &)> onAccepted = {});
    void takeUserData(const QVariantMap &data);
    void setLoading(bool loading);
    void saveLocalPin(const QString &pin) const;
    std::optional<QString> getLocalPin() const;

    std::unique_ptr<SettingsService> m_service;
    PinRepository m_pins;
    bool m_isLoading = false;
    std::optional<QString> m_message;
    std::optional<ClubSettingsModel> m_club;
    bool m_pinLockEnabled = false;
};
