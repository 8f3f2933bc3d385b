#include "AttemptLimiter.h"

#include "Database.h"
#include "Http.h"
#include "ServiceContext.h"

#include <QSqlQuery>

#include <cmath>

int AttemptLimiter::waitSeconds(const QString &scope, const QString &key) const
{
    const QVariant until = m_ctx.db.scalar(QStringLiteral("SELECT blocked_until FROM attempts WHERE scope = ? AND key = ?"),
                                           {scope, key});
    if (!until.isValid())
        return 0;
    return static_cast<int>(qMax<qint64>(0, until.toLongLong() - m_ctx.now().toSecsSinceEpoch()));
}

int AttemptLimiter::recordFailure(const QString &scope, const QString &key, const Policy &policy)
{
    const qint64 now = m_ctx.now().toSecsSinceEpoch();
    // Keys nobody failed with for a day are of no use; keep the table small.
    m_ctx.db.exec(QStringLiteral("DELETE FROM attempts WHERE last_failure < ?"), {now - 24 * 3600});
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT failures, last_failure FROM attempts WHERE scope = ? AND key = ?"),
                                {scope, key});
    int failures = 0;
    if (q.next() && now - q.value(1).toLongLong() < policy.forgetAfter)
        failures = q.value(0).toInt();
    ++failures;
    int wait = 0;
    if (failures >= policy.lockAfter)
        wait = policy.lockSeconds;
    else if (failures >= policy.freeFailures && policy.firstDelay > 0)
        wait = static_cast<int>(qMin<double>(policy.lockSeconds,
                                             policy.firstDelay * std::pow(2.0, failures - policy.freeFailures)));
    m_ctx.db.exec(QStringLiteral("INSERT INTO attempts (scope, key, failures, last_failure, blocked_until) VALUES (?, ?, ?, ?, ?) "
                                 "ON CONFLICT (scope, key) DO UPDATE SET failures = excluded.failures, "
                                 "last_failure = excluded.last_failure, blocked_until = excluded.blocked_until"),
                  {scope, key, failures, now, now + wait});
    return wait;
}

void AttemptLimiter::reset(const QString &scope, const QString &key)
{
    m_ctx.db.exec(QStringLiteral("DELETE FROM attempts WHERE scope = ? AND key = ?"), {scope, key});
}

QString AttemptLimiter::waitText(int seconds)
{
    if (seconds < 60)
        return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
    const int minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

void AttemptLimiter::check(const QString &scope, const QString &key, const QString &message) const
{
    const int wait = waitSeconds(scope, key);
    if (wait > 0)
        throw ApiError(429, message.arg(waitText(wait))).withRetryAfter(wait);
}
