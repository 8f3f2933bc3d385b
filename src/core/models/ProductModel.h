/*
 * Describes one product and its stock as a comparable value. The constructor and fromJson fill the
 * single Fields member, the accessors read it, and copyWith combines it with a Changes into a new
 * product. A SelectedCanteenItem holds its own copy, so a product made later by copyWith does not
 * alter the price of an item already picked.
 */
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A canteen product with its stock.
class ProductModel
{
public:
    struct Fields
    {
        std::optional<qint64> id;
        std::optional<qint64> serverId;
        qint64 snookerClubId = 0;
        QString name;
        // Price of one unit: a SelectedCanteenItem multiplies it by its quantity, so 2.5 with 4
        // units makes a line of 10.
        double cost = 0;
        QString category;
        int quantity = 0; // units in stock
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        int isSynced = 0;

        bool operator==(const Fields &) const = default;
    };

    struct Changes
    {
        std::optional<qint64> id;
        std::optional<QString> name;
        std::optional<double> cost;
        std::optional<QString> category;
        // The new stock itself, not a difference: with 10 in stock, a 3 here leaves 3.
        std::optional<int> quantity;
        std::optional<QString> updatedAt;
        std::optional<int> isSynced;
    };

    ProductModel() = default;
    explicit ProductModel(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Throws RecordReadError when "snooker_club_id", "name", "cost", "category" or
    // "quantity" is missing or mistyped.
    static ProductModel fromJson(const QVariantMap &map);
    QVariantMap toJson() const;
    ProductModel copyWith(const Changes &changes) const;

    std::optional<qint64> id() const { return m_fields.id; }
    std::optional<qint64> serverId() const { return m_fields.serverId; }
    qint64 snookerClubId() const { return m_fields.snookerClubId; }
    QString name() const { return m_fields.name; }
    double cost() const { return m_fields.cost; }
    QString category() const { return m_fields.category; }
    int quantity() const { return m_fields.quantity; }
    std::optional<QString> createdAt() const { return m_fields.createdAt; }
    std::optional<QString> updatedAt() const { return m_fields.updatedAt; }
    int isSynced() const { return m_fields.isSynced; }

    bool operator==(const ProductModel &) const = default;

private:
    Fields m_fields;
};
