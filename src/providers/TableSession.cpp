/*
 * Turns a table's session into one line of JSON and back. toJsonText() assembles the object as
 * text, while fromJsonText() lets Qt parse it and looks each key up by name, so it accepts the
 * keys in whatever order they come. Both directions keep one array element per game, because the
 * position is what ties the lists together.
 */
#include "providers/TableSession.h"

#include "core/models/ParseHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <limits>

namespace {

// QJsonObject sorts its keys, and the saved form has an order of its own, so the
// object is written key by key; each value is encoded by Qt inside a one-element
// array whose brackets are then dropped.
QString valueText(const QJsonValue &value)
{
    // A QJsonDocument holds an array or an object at its top, not a bare value. The string a is
    // written as ["a"], and cutting the first and last byte leaves "a" with its quotes and
    // escapes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QJsonArray textArray(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

QString elementText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Null gives an empty string instead of being skipped, which would shift the later games by
    // one.
    if (value.isNull() || value.isUndefined())
        return QString();
    // A number becomes its text: 5 reads as "5".
    return value.toVariant().toString();
}

QStringList textList(const QJsonObject &object, const char *key)
{
    QStringList texts;
    for (const QJsonValue &value : object.value(QLatin1String(key)).toArray())
        texts.append(elementText(value));
    return texts;
}

} // namespace

QString TableSession::toJsonText() const
{
    QJsonArray ends;
    for (const auto &end : endTimes)
        ends.append(end ? QJsonValue(*end) : QJsonValue(QJsonValue::Null));
    QJsonArray costs;
    for (double c : gameCosts)
        costs.append(c);

    QString text = QStringLiteral("{");
    const auto add = [&text](const char *key, const QJsonValue &value) {
        // Before the first key the text is just the opening brace, so a size of 1 means no comma
        // yet.
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += valueText(QJsonValue(QLatin1String(key))) + QLatin1Char(':') + valueText(value);
    };
    add("types", textArray(types));
    add("cost", cost);
    add("count", count);
    add("startTimes", textArray(startTimes));
    add("endTimes", ends);
    add("modes", textArray(modes));
    add("gameCosts", costs);
    return text + QLatin1Char('}');
}

std::optional<TableSession> TableSession::fromJsonText(const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();

    TableSession session;
    session.types = textList(object, "types");
    session.startTimes = textList(object, "startTimes");
    session.modes = textList(object, "modes");
    session.cost = parseDouble(object.value(QLatin1String("cost")).toVariant());
    const qint64 count = parseInt(object.value(QLatin1String("count")).toVariant());
    // Limited before it is narrowed: 3000000000 becomes 2147483647 instead of wrapping to a
    // negative count.
    session.count = int(std::clamp<qint64>(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    for (const QJsonValue &value : object.value(QLatin1String("endTimes")).toArray()) {
        // Null must come back as no value, not as an empty string: TableSessions finds the game
        // still to be closed by its missing end time.
        if (value.isNull() || value.isUndefined())
            session.endTimes.append(std::nullopt);
        else
            session.endTimes.append(elementText(value));
    }
    for (const QJsonValue &value : object.value(QLatin1String("gameCosts")).toArray())
        session.gameCosts.append(value.isNull() ? 0.0 : parseDouble(value.toVariant()));
    return session;
}
