#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

class QJsonObject;

// A JSON object that keeps its keys in the order they were added. The service
// does not care about key order, but our request bodies are written in a fixed
// order so that what goes over the wire is predictable and easy to compare in
// logs and tests (QJsonObject would sort the keys).
//
//   JsonBody body;
//   body.add("table_name", name);
//   if (minutes)
//       body.add("default_minutes", *minutes);
class JsonBody
{
public:
    JsonBody() = default;
    // Keys in the map's (sorted) order; values through QJsonValue::fromVariant.
    JsonBody(const QVariantMap &map); // NOLINT: implicit on purpose, post(url, QVariantMap{...})

    // Adding a key that is already there replaces its value in place.
    JsonBody &add(const QString &key, const QJsonValue &value);
    JsonBody &add(const QString &key, const JsonBody &object);
    JsonBody &add(const QString &key, const QList<JsonBody> &objects);

    bool isEmpty() const { return m_members.isEmpty(); }
    QStringList keys() const;
    bool contains(const QString &key) const;

    // Compact JSON text, keys in insertion order.
    QByteArray toJson() const;
    QJsonObject toObject() const;

    bool operator==(const JsonBody &other) const { return m_members == other.m_members; }

private:
    JsonBody &addEncoded(const QString &key, QByteArray encoded);

    QList<QPair<QString, QByteArray>> m_members; // value already encoded as JSON text
};
