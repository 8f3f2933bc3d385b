/*
 * Keeps one row per scope and key in the attempts table, holding a failure count, the last
 * failure's time and the time the key is blocked until. Recording a failure raises the count and
 * derives the block from it; checking only reads the block and turns a remaining wait into a 429
 * answer. Nothing is cached in the object, so each call works from the database.
 */
#include "AttemptLimiter.h"

#include "Database.h"
#include "Http.h"
#include "ServiceContext.h"

#include <QSqlQuery>

#include <cmath>

int AttemptLimiter::waitSeconds(const QString &scope, const QString &key) const
{
    const QVariant until = m_ctx.db.scalar(
        QStringLiteral("SELECT blocked_until FROM attempts WHERE scope = ? AND key = ?"), {scope, key});
    // No row means no failure is on record, so there is nothing to wait for.
    if (!until.isValid())
        return 0;
    return static_cast<int>(qMax<qint64>(0, until.toLongLong() - m_ctx.now().toSecsSinceEpoch()));
}

int AttemptLimiter::recordFailure(const QString &scope, const QString &key, const Policy &policy)
{
    const qint64 now = m_ctx.now().toSecsSinceEpoch();
    // Keys nobody failed with for a day are of no use; keep the table small.
    m_ctx.db.exec(QStringLiteral("DELETE FROM attempts WHERE last_failure < ?"), {now - 24 * 3600});
    // Counted in one statement, under the row's lock until the wait is written: failures
    // arriving at once at several service processes each count.
    Transaction tx(m_ctx.db);
    // A gap of `forgetAfter` seconds or more since the last failure restarts the count at 1.
    const int failures = m_ctx.db
                             .scalar(QStringLiteral(
                                         "INSERT INTO attempts (scope, key, failures, last_failure, blocked_until) "
                                         "VALUES (?, ?, 1, ?, 0) ON CONFLICT (scope, key) DO UPDATE SET "
                                         "failures = CASE WHEN excluded.last_failure - attempts.last_failure < ? "
                                         "THEN attempts.failures + 1 ELSE 1 END, last_failure = excluded.last_failure "
                                         "RETURNING failures"),
                                     {scope, key, now, policy.forgetAfter})
                             .toInt();
    int wait = 0;
    // With kPasswordPerClient (5, 10, 900 s), failures 1 to 4 cost nothing, the 5th gives 1 s, the
    // 9th 16 s and the 10th 900 s. A `firstDelay` of 0 skips the growing waits.
    if (failures >= policy.lockAfter)
        wait = policy.lockSeconds;
    else if (failures >= policy.freeFailures && policy.firstDelay > 0)
        wait = static_cast<int>(
            qMin<double>(policy.lockSeconds, policy.firstDelay * std::pow(2.0, failures - policy.freeFailures)));
    // Written for a wait of 0 too, which replaces any earlier block.
    m_ctx.db.exec(QStringLiteral("UPDATE attempts SET blocked_until = ? WHERE scope = ? AND key = ?"),
                  {now + wait, scope, key});
    tx.commit();
    return wait;
}

void AttemptLimiter::reset(const QString &scope, const QString &key)
{
    m_ctx.db.exec(QStringLiteral("DELETE FROM attempts WHERE scope = ? AND key = ?"), {scope, key});
}

void AttemptLimiter::forgive(const QString &scope, const QString &key)
{
    // The `failures > 0` condition keeps the count from going negative.
    m_ctx.db.exec(
        QStringLiteral("UPDATE attempts SET failures = failures - 1 WHERE scope = ? AND key = ? AND failures > 0"),
        {scope, key});
}

QString AttemptLimiter::waitText(int seconds)
{
    if (seconds < 60)
        return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
    // Rounded up so the text never promises too short a wait: 61 seconds reads as 2 minutes.
    const int minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

void AttemptLimiter::check(const QString &scope, const QString &key, const QString &message) const
{
    const int wait = waitSeconds(scope, key);
    if (wait > 0)
        throw ApiError(429, message.arg(waitText(wait))).withRetryAfter(wait);
}
