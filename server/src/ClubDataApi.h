#pragma once

#include "Http.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    QVariantList readBody(const Entity &e, const QJsonObject &body) const;
    QJsonObject fetch(const Entity &e, qint64 clubId, qint64 id) const;

    ServiceContext &m_ctx;
};
