/*
 * Hashes a plain PIN before handing it to UserPinDao, and reads and checks the kept hash.
 */
#include "database/repositories/PinRepository.h"

#include "database/dao/UserPinDao.h"
#include "database/db/PinHash.h"

bool PinRepository::canKeep(const QString &pin)
{
    // Refuses an unknown "$" text, which keep would otherwise hash as if it were a plain PIN.
    return !pin.startsWith(QLatin1Char('$')) || PinHash::isHash(pin);
}

void PinRepository::keep(qint64 userId, const QString &pin, const QString &username, const QString &email,
                         const QString &role) const
{
    const QString hash = PinHash::isHash(pin) ? pin : PinHash::hash(pin);
    UserPinDao::instance().savePinHash(userId, hash, username, email, role);
}

std::optional<QString> PinRepository::hashOf(qint64 userId) const
{
    return UserPinDao::instance().getPinHash(userId);
}

bool PinRepository::matches(const QString &pin, const QString &hash)
{
    return PinHash::verify(pin, hash);
}
