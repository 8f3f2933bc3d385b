#pragma once

#include "Http.h"

#include <QList>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

class Router;
class ServiceContext;

// Tables, price lists, canteen products and expenses: plain records of one club, each with a
// fixed set of fields. They share one implementation driven by a description of the fields.
class ClubDataApi
{
public:
    enum class Kind { Text, Number, Integer };

    struct Field
    {
        QString key; // JSON key and column name
        Kind kind;
        bool required;
        double min = 0;
        double max = 0;
        QStringList choices; // texts only: the allowed values, when limited
        QJsonValue fallback; // stored when an optional field is left out
        // A product's stock: set by a create, then moved only by booked changes. An update
        // may leave it out; when given (an older counter sends the whole record), the
        // difference from what is stored is booked as a correction.
        bool keptAsChanges = false;
    };

    struct Entity
    {
        QString table; // SQL table
        QString noun; // "Table", in messages
        QString listPath, createPath, itemPath, updatePath, deletePath;
        QString orderBy;
        QList<Field> fields;
    };

    explicit ClubDataApi(ServiceContext &ctx);
    void registerRoutes(Router &router);

    static const QList<Entity> &entities();

private:
    Reply list(const Entity &e, Request &r);
    Reply show(const Entity &e, Request &r);
    Reply create(const Entity &e, Request &r);
    Reply update(const Entity &e, Request &r);
    Reply remove(const Entity &e, Request &r);

    // A move of a product's stock (POST /api/products/{id}/stock-changes).
    Reply stockChange(const Entity &e, Request &r);
    // Moves the stock of a product locked by the caller's transaction and logs the move.
    qint64 bookStock(qint64 clubId, qint64 productId, const QString &kind, qint64 quantity, qint64 after,
                     const std::optional<QString> &key) const;

    // The body's values in field order; on an update a field kept as changes may be
    // absent (an invalid QVariant).
    QVariantList readBody(const Entity &e, const QJsonObject &body, bool forUpdate = false) const;
    QJsonObject fetch(const Entity &e, qint64 clubId, qint64 id) const;

    ServiceContext &m_ctx;
};
