/*
 * Reads parts of a decoded JSON answer by the stored type of each QVariant instead of letting Qt
 * convert it, so the text "5" is no id and the number 1 is no true. The lenient readers answer a
 * mismatch with an empty list, the fallback or nullopt. createdId and dataObject throw instead,
 * putting the caller's `what` in front of the error text.
 */
#include "services/ServiceAnswers.h"

#include "core/network/ApiException.h"

#include <cmath>

namespace ServiceAnswers {

bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString messageOr(const QVariantMap &answer, const QString &fallback)
{
    const QVariant message = answer.value(QStringLiteral("message"));
    // Trimming serves only the test for blankness; the message is returned with its spaces.
    if (message.typeId() == QMetaType::QString && !message.toString().trimmed().isEmpty())
        return message.toString();
    return fallback;
}

QList<QVariantMap> listOfObjects(const QVariantMap &answer)
{
    const QVariant data = answer.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantList)
        return {};
    QList<QVariantMap> result;
    const QVariantList items = data.toList();
    result.reserve(items.size());
    for (const QVariant &item : items) {
        // One element of another type discards the whole list, so no caller works with a partial
        // one.
        if (item.typeId() != QMetaType::QVariantMap)
            return {};
        result.append(item.toMap());
    }
    return result;
}

std::optional<qint64> truncatedInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        // A larger value would turn negative in the cast to qint64.
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    case QMetaType::Double: {
        // 12.9 becomes 12 and -12.9 becomes -12. NaN, infinities and values out of range must be
        // rejected before the cast, which is undefined for them; -2^63 itself still fits.
        const double d = std::trunc(value.toDouble());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

qint64 createdId(const QVariantMap &answer, const QString &what)
{
    const QVariant data = answer.value(QStringLiteral("data"));
    if (data.typeId() == QMetaType::QVariantMap) {
        if (const auto id = truncatedInteger(data.toMap().value(QStringLiteral("id"))))
            return *id;
    }
    throw ApiException::unknown(what + QStringLiteral(": answer without a numeric \"data\".\"id\""));
}

QVariantMap dataObject(const QVariantMap &answer, const QString &what)
{
    const QVariant data = answer.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantMap)
        throw ApiException::unknown(what + QStringLiteral(": answer without a \"data\" object"));
    return data.toMap();
}

} // namespace ServiceAnswers
