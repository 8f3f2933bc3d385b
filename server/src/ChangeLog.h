#pragma once

#include "Http.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <optional>

class Database;
class QSqlQuery;

// What changed in a club since a device last asked, so that a counter pulls only that.
//
// Every write of a club's record takes the club's next change number in the same
// transaction, and the record keeps it ("change_seq"); a deletion leaves a mark with its
// number. The number comes from one counter row per club: a writer holds that row until
// it commits, so numbers are handed out in commit order and a reader that has seen
// number N has seen every change up to N. Clock times could not promise that.
//
// A list route asked with "since" (the cursor of an earlier answer) or "limit" answers one
// page: "data" (records written after the cursor, oldest change first), "deleted" (ids of
// records removed after it), "next" (the cursor to ask with next) and "has_more". Asked
// without either it answers the whole list as it always has. A page also names the
// database's identity ("epoch"); a cursor of another identity, or past the last change the
// database knows, is answered 410 with an "epoch" error: the device pulls in full and sends
// again what the service lacks. Deletion marks are kept for a
// while (ServiceConfig::deletionMarkDays), not for ever; see pruneDeletionMarks.
namespace changelog {

// The tables whose records carry a change number (their tables, the counter and the
// deletion marks are in Schema.cpp, version 4).
const QStringList &trackedTables();

// Stamps a record just inserted or changed with the club's next change number. Call inside
// the transaction of the write, after the record's row is this transaction's (written or
// locked): every write takes the record first and the club's counter last, so two writes
// never wait for each other the other way round.
void touch(const Database &db, const QString &table, qint64 clubId, qint64 id);

// touch() that also writes `assignments` ("name = ?, name = ?", bound to `values`) and
// answers the record's `columns` as `toJson` makes them (an empty object when the record is
// not there). The same rule holds: the record's row must already be this transaction's.
QJsonObject stamp(const Database &db, const QString &table, qint64 clubId, qint64 id, const QString &assignments,
                  const QVariantList &values, const QString &columns,
                  const std::function<QJsonObject(const QSqlQuery &)> &toJson);
// stamp() for several records of one write at once (a settlement's games): one change
// number for them all, one statement. A page tells records of one number apart by their ids.
void stampAll(const Database &db, const QString &table, qint64 clubId, const QList<qint64> &ids,
              const QString &assignments, const QVariantList &values);

// Marks a record as removed at `at` (seconds since the epoch). Call inside the
// transaction of the delete.
void markDeleted(const Database &db, const QString &table, qint64 clubId, qint64 id, qint64 at);

// Removes the deletion marks left before `before` (seconds since the epoch) and notes, per
// club, the change number they reached. A cursor from before that number would miss the
// removals they recorded: it is answered 410, and the device pulls the whole list again.
// Returns the number of marks removed.
int pruneDeletionMarks(const Database &db, qint64 before, qint64 now);

struct PageRequest
{
    qint64 afterSeq = 0; // last change number already seen
    qint64 afterId = 0; // records of that number already seen (numbers given before
                        // changes were counted are shared)
    qint64 floor = -1; // removals up to here predate the first page of a full pull
    int limit = 0;
    bool first = false; // no cursor: the first page of a whole list
    std::optional<QString> cursorEpoch; // the identity the cursor was given under, when it names one
};

// The page asked for, or none for a request without "since" and "limit" (the whole list).
// Throws 422 for a cursor or limit that cannot be read; page() checks the cursor against
// the database.
std::optional<PageRequest> pageRequest(const Database &db, const Request &r, qint64 clubId);

inline constexpr int kDefaultPageSize = 500;
inline constexpr int kMaxPageSize = 2000;

// One page of a table. `columns` are selected as given and passed to `toJson` with
// "change_seq" appended last.
Reply page(const Database &db, const QString &table, const QString &columns, qint64 clubId, const PageRequest &page,
           const std::function<QJsonObject(const QSqlQuery &)> &toJson);

} // namespace changelog
