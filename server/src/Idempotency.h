#pragma once

#include "Http.h"

#include <QString>
#include <QVariant>

#include <optional>

class Database;

// Creates that may be sent twice. A client that did not hear back from a create sends it
// again with the same "Idempotency-Key" header; the key is kept with the record made the
// first time, and the repeat is answered with that record (brought up to date with what
// the repeat says) instead of a second one. Keys are the club's own: another club's key
// never matches.
namespace idempotency {

// The request's key: none when the header is absent or empty. A key longer than 200
// characters, or with anything but printable ASCII, is refused with 422.
std::optional<QString> keyOf(const Request &r);

// The id of the club's record in that table made with that key, when there is one.
std::optional<qint64> recordWithKey(const Database &db, const QString &table, qint64 clubId, const QString &key);

} // namespace idempotency
