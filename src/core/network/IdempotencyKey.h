#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// Keys that make a create safe to send twice. A create whose answer is lost (the
// limit passed after the service stored it, the program died before marking the
// row sent) is sent again later; the service keeps the key with the record it
// made, answers the repeat with that record, and returns the key in its lists so
// that a pull maps the record onto the row it came from instead of adding it.
//
// A key is "<device id>:<entity>:<local id>". The device id is random, kept in the
// preferences, and made anew whenever a new local database is created: local ids
// start again at 1 in a new file, and must not meet the records of the old one.
namespace idempotency {

// Request header that carries the key.
inline constexpr const char *kHeader = "Idempotency-Key";
// Key of the service's answers and lists that carries it back.
inline constexpr const char *kField = "idempotency_key";

// This device's id, made on first use.
QString deviceId();
// Forgets this device's id; the next deviceId() makes a new one.
void renewDeviceId();

QString keyFor(const QString &entity, qint64 localId);
// The local id in a key this device made for that entity; none for any other key.
std::optional<qint64> localIdOf(const QString &key, const QString &entity);
// The key a service item carries ("idempotency_key"), empty when none.
QString keyOf(const QVariantMap &item);

} // namespace idempotency
