/*
 * Keeps one table's record in a single Fields member, set at construction and read through
 * accessors. Maps come in through fromJson and go out through toJson. An edit goes through
 * copyWith, which returns a new model and leaves this one untouched.
 */
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A billiard or snooker table of the club.
class TableModel
{
public:
    struct Fields
    {
        std::optional<qint64> id;
        std::optional<qint64> serverId;
        qint64 snookerClubId = 0;
        QString tableName;
        std::optional<int> defaultMinutes; // time limit of a game; absent or 0: none
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        int isSynced = 0;

        bool operator==(const Fields &) const = default;
    };

    // A change of club, service id or createdAt cannot be expressed here; that takes a new model
    // built from a full Fields.
    struct Changes
    {
        std::optional<qint64> id;
        std::optional<QString> tableName;
        // Empty keeps the current limit and does not remove it: to lift a limit of 60, pass 0,
        // which counts as none.
        std::optional<int> defaultMinutes;
        std::optional<QString> updatedAt;
        std::optional<int> isSynced;
    };

    TableModel() = default;
    explicit TableModel(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Throws RecordReadError when "snooker_club_id" or "table_name" is missing or mistyped.
    static TableModel fromJson(const QVariantMap &map);
    QVariantMap toJson() const;
    TableModel copyWith(const Changes &changes) const;

    std::optional<qint64> id() const { return m_fields.id; }
    std::optional<qint64> serverId() const { return m_fields.serverId; }
    qint64 snookerClubId() const { return m_fields.snookerClubId; }
    QString tableName() const { return m_fields.tableName; }
    std::optional<int> defaultMinutes() const { return m_fields.defaultMinutes; }
    std::optional<QString> createdAt() const { return m_fields.createdAt; }
    std::optional<QString> updatedAt() const { return m_fields.updatedAt; }
    int isSynced() const { return m_fields.isSynced; }

    bool operator==(const TableModel &) const = default;

private:
    Fields m_fields;
};
