#include "database/repositories/ServerItem.h"

#include "core/session/SessionManager.h"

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

qint64 clubId()
{
    return SessionManager::instance().userId().value_or(0);
}

} // namespace serveritem
