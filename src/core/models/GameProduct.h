#pragma once

#include <QString>
#include <QVariant>

// One canteen line sold into a game, as kept in the game's "products" JSON text.
class GameProduct
{
public:
    struct Fields
    {
        qint64 productId = 0;
        QString name;
        int quantity = 0;
        double unitCost = 0;
        double totalCost = 0;

        bool operator==(const Fields &) const = default;
    };

    GameProduct() = default;
    explicit GameProduct(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Lenient: never fails; unreadable numbers become 0.
    static GameProduct fromJson(const QVariantMap &map);
    QVariantMap toJson() const;

    qint64 productId() const { return m_fields.productId; }
    QString name() const { return m_fields.name; }
    int quantity() const { return m_fields.quantity; }
    double unitCost() const { return m_fields.unitCost; }
    double totalCost() const { return m_fields.totalCost; }

    bool operator==(const GameProduct &) const = default;

private:
    Fields m_fields;
};
