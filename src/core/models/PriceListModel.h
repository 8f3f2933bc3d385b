/*
 * Holds one price-list record as a value without setters. Fields go in through the constructor or
 * fromJson, and the accessors hand out copies of them. To change something, copyWith lays a
 * Changes over the current fields and returns a new model, leaving the original as it was.
 */
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A game type of the club with its price.
class PriceListModel
{
public:
    struct Fields
    {
        std::optional<qint64> id;
        std::optional<qint64> serverId;
        qint64 snookerClubId = 0;
        QString gameType;
        double cost = 0;
        QString rateType = QStringLiteral("fixed"); // "fixed" or "per_minute"
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        int isSynced = 0;

        // The model's own == rests on this one and covers the sync fields too: the same price with
        // isSynced 0 and 1 compares unequal.
        bool operator==(const Fields &) const = default;
    };

    // An empty member keeps the current value, so a copy can set updatedAt but not clear it. The
    // service's id, the club and createdAt have no member here and carry over.
    struct Changes
    {
        std::optional<qint64> id;
        std::optional<QString> gameType;
        std::optional<double> cost;
        std::optional<QString> rateType;
        std::optional<QString> updatedAt;
        std::optional<int> isSynced;
    };

    PriceListModel() = default;
    explicit PriceListModel(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Throws RecordReadError when "snooker_club_id", "game_type" or "rate_type" is
    // missing or mistyped. "cost" is read from its text form and never fails.
    static PriceListModel fromJson(const QVariantMap &map);
    QVariantMap toJson() const;
    PriceListModel copyWith(const Changes &changes) const;

    std::optional<qint64> id() const { return m_fields.id; }
    std::optional<qint64> serverId() const { return m_fields.serverId; }
    qint64 snookerClubId() const { return m_fields.snookerClubId; }
    QString gameType() const { return m_fields.gameType; }
    double cost() const { return m_fields.cost; }
    QString rateType() const { return m_fields.rateType; }
    std::optional<QString> createdAt() const { return m_fields.createdAt; }
    std::optional<QString> updatedAt() const { return m_fields.updatedAt; }
    int isSynced() const { return m_fields.isSynced; }

    bool operator==(const PriceListModel &) const = default;

private:
    Fields m_fields;
};
