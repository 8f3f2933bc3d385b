/*
 * Writes dates in fixed local patterns and reads them back, and words durations for display. The
 * readers trim their input and answer nullopt for blank or unreadable text, so callers need no
 * separate validity check.
 */
#include "core/format/Format.h"

#include <QRegularExpression>

namespace format {

QString gameTime(const QDateTime &local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> parseGameTime(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Qt's ISO formats expect the "T", so the blank form is brought to it before parsing.
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString isoTimestamp(const QDateTime &local)
{
    // QDateTime keeps milliseconds only, so the microsecond part is always zero and
    // never written.
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoTimestamp(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Microseconds ("…:05.123456") would be rounded by Qt; keep the milliseconds as written.
    static const QRegularExpression micro(QStringLiteral("^(.*\\.\\d{3})\\d+(.*)$"));
    const auto m = micro.match(t);
    // The second group keeps a zone suffix: "05.123456+05:00" becomes "05.123+05:00".
    if (m.hasMatch())
        t = m.captured(1) + m.captured(2);
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    // A time with a zone suffix stays in that zone; callers that need local time convert it.
    return dt;
}

QString durationDisplay(std::optional<qint64> seconds)
{
    if (!seconds)
        return QStringLiteral("--");
    // From an hour on the seconds are dropped: 3725 gives "1h 2m". A negative value takes the
    // seconds branch, so -90 gives "-90s".
    const qint64 s = *seconds;
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

} // namespace format
