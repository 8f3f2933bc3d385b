/*
 * Answers the DeviceLock interface from LockedAccountDao and keeps no copy of its own, so each
 * call works on what is stored at that moment.
 */
#include "database/repositories/StoredDeviceLock.h"

#include "database/dao/LockedAccountDao.h"

StoredDeviceLock &StoredDeviceLock::instance()
{
    static StoredDeviceLock lock;
    return lock;
}

bool StoredDeviceLock::isAccountAllowed(const QString &email, qint64 userId)
{
    return LockedAccountDao::instance().isAccountAllowed(email, userId);
}

QString StoredDeviceLock::lockedEmail()
{
    // With no locked account stored the answer is a null QString, for which isEmpty() is true as
    // well.
    const std::optional<QVariantMap> row = LockedAccountDao::instance().getLockedAccount();
    return row ? row->value(QStringLiteral("email")).toString() : QString();
}

void StoredDeviceLock::lockTo(const QString &email, qint64 userId)
{
    LockedAccountDao::instance().saveLockedAccount(email, userId);
}

void StoredDeviceLock::clear()
{
    LockedAccountDao::instance().clearLockedAccount();
}
