#pragma once

#include <QString>

#include <optional>

// The club's profile as the service keeps it; built by the settings state from the
// user-data answer and never stored locally.
class ClubSettingsModel
{
public:
    struct Fields
    {
        QString clubName;
        QString username;
        QString phone;
        QString email;
        QString address;
        std::optional<QString> logo; // path under the service's storage

        bool operator==(const Fields &) const = default;
    };

    ClubSettingsModel() = default;
    explicit ClubSettingsModel(Fields fields)
        : m_fields(std::move(fields))
    {}

    static ClubSettingsModel empty() { return ClubSettingsModel(); }

    QString clubName() const { return m_fields.clubName; }
    QString username() const { return m_fields.username; }
    QString phone() const { return m_fields.phone; }
    QString email() const { return m_fields.email; }
    QString address() const { return m_fields.address; }
    std::optional<QString> logo() const { return m_fields.logo; }

    bool operator==(const ClubSettingsModel &) const = default;

private:
    Fields m_fields;
};
