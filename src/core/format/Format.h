#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Every text form of dates, times, durations and money lives here.
namespace format {

// Game times: local "yyyy-MM-dd HH:mm:ss", every field zero-padded.
QString gameTime(const QDateTime &local);
// Reads a game time (a blank or a "T" between date and time); invalid when it does not parse.
std::optional<QDateTime> parseGameTime(const QString &text);

// Record timestamps: local ISO-8601 with "T", milliseconds, no zone suffix.
QString isoTimestamp(const QDateTime &local);
// Reads a record timestamp or any ISO-8601 date-time the service sends.
std::optional<QDateTime> parseIsoTimestamp(const QString &text);

// Duration of a game: "2h 5m", "4m 30s", "59s"; "--" when unknown.
QString durationDisplay(std::optional<qint64> seconds);

} // namespace format
