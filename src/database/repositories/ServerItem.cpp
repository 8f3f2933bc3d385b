/*
 * Turns loosely typed service fields into numbers by way of their text form, so that 12 and "12"
 * read alike. The two FromText parsers answer none on failure; the required readers build on them
 * and throw through unreadable() instead, naming the field and what it held.
 */
#include "database/repositories/ServerItem.h"

#include "core/session/SessionManager.h"
#include "database/sync/EntitySync.h"

#include <QVariantMap>

#include <cmath>

namespace serveritem {

std::optional<qint64> integerFromText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> numberFromText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

namespace {
[[noreturn]] void unreadable(const QVariantMap &item, const QString &key)
{
    const QVariant value = item.value(key);
    // A null value is reported as missing too, and a long one is cut to 40 characters.
    const QString shown = value.isNull() ? QStringLiteral("missing")
                                         : QStringLiteral("\"%1\"").arg(value.toString().left(40));
    throw entitysync::UnreadableItem(QStringLiteral("\"%1\" is %2").arg(key, shown).toStdString());
}
} // namespace

double requiredNumber(const QVariantMap &item, const QString &key)
{
    if (const auto n = numberFromText(item.value(key)))
        return *n;
    unreadable(item, key);
}

qint64 requiredInteger(const QVariantMap &item, const QString &key)
{
    if (const auto n = integerFromText(item.value(key)))
        return *n;
    unreadable(item, key);
}

qint64 clubId()
{
    return SessionManager::instance().userId().value_or(0);
}

} // namespace serveritem
