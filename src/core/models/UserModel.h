#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The signed-in user as the login answer describes it.
class UserModel
{
public:
    struct Fields
    {
        qint64 id = 0;
        qint64 serverId = 0;
        QString username;
        QString email;
        QString phone;
        QString role = QStringLiteral("user");
        QString status = QStringLiteral("active");
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        int isSynced = 0;

        bool operator==(const Fields &) const = default;
    };

    UserModel() = default;
    explicit UserModel(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Absent fields take their defaults (ids 0); a field of the wrong type throws
    // RecordReadError. Keys other than the listed ones are ignored.
    static UserModel fromJson(const QVariantMap &map);
    QVariantMap toJson() const;

    qint64 id() const { return m_fields.id; }
    qint64 serverId() const { return m_fields.serverId; }
    QString username() const { return m_fields.username; }
    QString email() const { return m_fields.email; }
    QString phone() const { return m_fields.phone; }
    QString role() const { return m_fields.role; }
    QString status() const { return m_fields.status; }
    std::optional<QString> createdAt() const { return m_fields.createdAt; }
    std::optional<QString> updatedAt() const { return m_fields.updatedAt; }
    int isSynced() const { return m_fields.isSynced; }

    bool operator==(const UserModel &) const = default;

private:
    Fields m_fields;
};
