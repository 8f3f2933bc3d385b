/*
 * Turns times and money values into the short texts shown on screen. Stored times go through
 * format::parseGameTime and fall back to slices of the raw text, while whole amounts go through
 * the money helpers. English names and AM/PM come from one fixed locale, whatever the system's
 * language.
 */
#include "core/format/MonitoringText.h"

#include "core/format/Money.h"

#include "core/Clock.h"
#include "core/format/Format.h"

#include <QLocale>
#include <QtMath>

namespace monitoringText {

namespace {
QString two(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

QString clock(qint64 elapsedSeconds)
{
    // A start time slightly ahead of now would give a negative span; it shows as "00:00". 3599
    // gives "59:59" and 3725 gives "01:02:05".
    const qint64 s = std::max<qint64>(0, elapsedSeconds);
    const qint64 hours = s / 3600;
    const qint64 minutes = (s / 60) % 60;
    const qint64 seconds = s % 60;
    if (hours < 1)
        return two(minutes) + QLatin1Char(':') + two(seconds);
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

QString shortTime(const QDateTime &time)
{
    return english().toString(time.time(), QStringLiteral("hh:mm AP"));
}

QString decimal(double value)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3. Exponent, infinite and
    // NaN forms get no ".0" added.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

QString whole(double value)
{
    // Rounds to paisa first, then to rupees: 2.496 becomes 250 paisa and shows as 3.
    return money::wholeText(value);
}

QString storedTime(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("--");
    const auto parsed = format::parseGameTime(*text);
    if (!parsed || !parsed->isValid())
        return text->size() >= 16 ? text->mid(11, 5) : *text;
    return english().toString(parsed->time(), QStringLiteral("h:mm AP"));
}

QString storedDate(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("--");
    const auto parsed = format::parseGameTime(*text);
    // In "yyyy-MM-dd…" the five characters from index 5 are the month and day, "03-07".
    if (!parsed || !parsed->isValid())
        return text->size() >= 10 ? text->mid(5, 5) : *text;
    return QString::number(parsed->date().day()) + QLatin1Char(' ')
           + english().monthName(parsed->date().month(), QLocale::ShortFormat);
}

qint64 nowMs()
{
    return Clock::isFixed() ? Clock::currentMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace monitoringText
