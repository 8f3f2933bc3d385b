#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct HttpCall;

// The club profile, password and PIN requests of the settings. Unlike the record
// services these read the answer themselves: no time limit, no session handling,
// and a refusal is raised as the service's decoded answer (SettingsServiceError)
// for the caller to read "message" from. Each SettingsProvider owns one.
class SettingsService
{
public:
    // GET "/api/user-data"
    QCoro::Task<QVariantMap> fetchUserData();
    // POST "/api/update-password": "old_password", "password", "password_confirmation"
    QCoro::Task<QVariantMap> updatePassword(QString oldPassword, QString password, QString confirmation);
    // POST "/api/update-pin": "current_pin" (only when not empty), "pin", "pin_confirmation"
    QCoro::Task<QVariantMap> updatePin(QString currentPin, QString pin, QString confirmation);
    // GET "/api/sessions": the account's live sign-ins under "data"
    QCoro::Task<QVariantMap> fetchSessions();
    // DELETE "/api/sessions/{id}": signs that sign-in out
    QCoro::Task<QVariantMap> endSession(qint64 id);
    // POST "/api/update-club" as a multipart form: "name", "username", "phone",
    // "email", "address", "current_password" when one is given, and the file
    // part "logo" when a logo file is given.
    QCoro::Task<QVariantMap> updateClub(QString name, QString username, QString phone, QString email, QString address,
                                        std::optional<QString> logoPath,
                                        std::optional<QString> currentPassword = std::nullopt);

    // The club's logo as the service keeps it: GET "<base>/storage/<path>" (an
    // image of at most 5 MB, 15 seconds at most). A null image, with why, when
    // there is none to show.
    struct Logo
    {
        QImage image;
        QString failure; // for the log: "status <n>" or the transport's error
    };
    QCoro::Task<Logo> fetchLogo(QString path);

    static JsonBody passwordBody(const QString &oldPassword, const QString &password, const QString &confirmation);
    static JsonBody pinBody(const QString &currentPin, const QString &pin, const QString &confirmation);

private:
    QCoro::Task<QVariantMap> run(HttpCall call);
    static HttpCall jsonCall(const char *verb, const char *path);
};
