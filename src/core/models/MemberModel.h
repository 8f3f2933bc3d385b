#pragma once

#include "core/models/HistoryEntry.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// A club member with a credit account (the khata). A positive balance is money the
// member owes the club.
class MemberModel
{
public:
    struct Fields
    {
        std::optional<qint64> id;
        std::optional<qint64> serverId;
        std::optional<qint64> snookerClubId;
        QString name;
        std::optional<QString> number; // phone number
        double currentBalance = 0;
        QList<HistoryEntry> historyLog;
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        int isSynced = 0;
        int isDeleted = 0;

        bool operator==(const Fields &) const = default;
    };

    // The history and the deletion mark are never replaced: the history comes from
    // the service, the mark from the store.
    struct Changes
    {
        std::optional<qint64> id;
        std::optional<QString> name;
        std::optional<QString> number;
        std::optional<double> currentBalance;
        std::optional<QString> updatedAt;
        std::optional<int> isSynced;
    };

    MemberModel() = default;
    explicit MemberModel(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Throws RecordReadError when "name", "is_synced" or "is_deleted" carries a
    // value of the wrong type. An unreadable history reads as empty.
    static MemberModel fromJson(const QVariantMap &map);
    // "id" only when present; "history_log" as the JSON text of its entries.
    QVariantMap toJson() const;
    MemberModel copyWith(const Changes &changes) const;

    std::optional<qint64> id() const { return m_fields.id; }
    std::optional<qint64> serverId() const { return m_fields.serverId; }
    std::optional<qint64> snookerClubId() const { return m_fields.snookerClubId; }
    QString name() const { return m_fields.name; }
    std::optional<QString> number() const { return m_fields.number; }
    double currentBalance() const { return m_fields.currentBalance; }
    QList<HistoryEntry> historyLog() const { return m_fields.historyLog; }
    std::optional<QString> createdAt() const { return m_fields.createdAt; }
    std::optional<QString> updatedAt() const { return m_fields.updatedAt; }
    int isSynced() const { return m_fields.isSynced; }
    int isDeleted() const { return m_fields.isDeleted; }

    bool operator==(const MemberModel &) const = default;

private:
    Fields m_fields;
};
