/*
 * Builds a JSON object as a list of keys with already encoded values. The add() overloads turn
 * their value into JSON text and meet in addEncoded(), which keeps keys unique, and toJson() joins
 * the pieces in list order.
 */
#include "core/network/JsonBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QJsonDocument only writes arrays and objects; wrapping the value in a one-element
// array lets Qt do the escaping and number formatting, and we keep what is inside.
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the brackets: 5 is written as "[5]", three bytes, and the one byte from position 1 is
    // "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

JsonBody::JsonBody(const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        add(it.key(), QJsonValue::fromVariant(it.value()));
}

JsonBody &JsonBody::add(const QString &key, const QJsonValue &value)
{
    return addEncoded(key, encodeValue(value));
}

JsonBody &JsonBody::add(const QString &key, const JsonBody &object)
{
    // The nested object is stored as text, so later changes to it do not show here.
    return addEncoded(key, object.toJson());
}

JsonBody &JsonBody::add(const QString &key, const QList<JsonBody> &objects)
{
    // An empty list comes out as "[]".
    QByteArray text = "[";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (i > 0)
            text += ',';
        text += objects.at(i).toJson();
    }
    text += ']';
    return addEncoded(key, text);
}

JsonBody &JsonBody::addEncoded(const QString &key, QByteArray encoded)
{
    // A repeated key keeps its first position: adding a, b, then a again still writes a before b.
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = std::move(encoded);
            return *this;
        }
    }
    m_members.append({key, std::move(encoded)});
    return *this;
}

QStringList JsonBody::keys() const
{
    QStringList result;
    result.reserve(m_members.size());
    for (const auto &member : m_members)
        result.append(member.first);
    return result;
}

bool JsonBody::contains(const QString &key) const
{
    for (const auto &member : m_members)
        if (member.first == key)
            return true;
    return false;
}

QByteArray JsonBody::toJson() const
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            text += ',';
        // The key goes through the encoder too, which quotes it and escapes special characters.
        text += encodeValue(QJsonValue(m_members.at(i).first));
        text += ':';
        // Already JSON text; encoding it again would turn it into a quoted string.
        text += m_members.at(i).second;
    }
    text += '}';
    return text;
}

QJsonObject JsonBody::toObject() const
{
    // Insertion order is lost here, because QJsonObject sorts its keys.
    return QJsonDocument::fromJson(toJson()).object();
}
