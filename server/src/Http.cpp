#include "Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace http {

Reply json(int status, const QJsonObject &body)
{
    Reply r;
    r.status = status;
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

static QJsonObject withStatus(const QJsonObject &fields)
{
    QJsonObject o{{QStringLiteral("status"), true}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

Reply ok(const QJsonObject &fields) { return json(200, withStatus(fields)); }
Reply created(const QJsonObject &fields) { return json(201, withStatus(fields)); }

Reply error(int status, const QString &message, const QString &field)
{
    QJsonObject o{{QStringLiteral("status"), false}, {QStringLiteral("message"), message}};
    if (!field.isEmpty())
        o.insert(QStringLiteral("errors"), QJsonObject{{field, QJsonArray{message}}});
    return json(status, o);
}

Reply html(int status, const QString &page)
{
    Reply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = page.toUtf8();
    return r;
}

} // namespace http

QString JsonInput::label(const QString &key)
{
    QString l = key;
    l.replace(QLatin1Char('_'), QLatin1Char(' '));
    return l;
}

bool JsonInput::has(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

QString JsonInput::requiredText(const QString &key, int maxLength) const
{
    if (!has(key))
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    const std::optional<QString> text = optionalText(key, maxLength);
    if (!text || text->isEmpty())
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    return *text;
}

std::optional<QString> JsonInput::optionalText(const QString &key, int maxLength) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (!v.isString())
        throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(label(key)), key);
    QString text = v.toString().trimmed();
    // A null QString is bound as SQL NULL; an empty text must stay an empty text.
    if (text.isNull())
        text = QStringLiteral("");
    if (text.size() > maxLength)
        throw ApiError(422, QStringLiteral("The %1 field may not be longer than %2 characters.")
                                .arg(label(key)).arg(maxLength), key);
    return text;
}

double JsonInput::requiredNumber(const QString &key, double min, double max) const
{
    const std::optional<double> n = optionalNumber(key, min, max);
    if (!n)
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    return *n;
}

std::optional<double> JsonInput::optionalNumber(const QString &key, double min, double max) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw ApiError(422, QStringLiteral("The %1 field must be a number.").arg(label(key)), key);
    const double d = v.toDouble();
    if (d < min)
        throw ApiError(422, QStringLiteral("The %1 field must be at least %2.").arg(label(key)).arg(min), key);
    if (d > max)
        throw ApiError(422, QStringLiteral("The %1 field may not be greater than %2.")
                                .arg(label(key)).arg(max, 0, 'f', 0), key);
    return d;
}

qint64 JsonInput::requiredInteger(const QString &key, qint64 min, qint64 max) const
{
    const std::optional<qint64> n = optionalInteger(key, min, max);
    if (!n)
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    return *n;
}

std::optional<qint64> JsonInput::optionalInteger(const QString &key, qint64 min, qint64 max) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    const double d = v.toDouble();
    // 2^53: beyond it a JSON number no longer names one integer.
    if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        throw ApiError(422, QStringLiteral("The %1 field must be a whole number.").arg(label(key)), key);
    const qint64 n = static_cast<qint64>(d);
    if (n < min)
        throw ApiError(422, QStringLiteral("The %1 field must be at least %2.").arg(label(key)).arg(min), key);
    if (n > max)
        throw ApiError(422, QStringLiteral("The %1 field may not be greater than %2.").arg(label(key)).arg(max), key);
    return n;
}
