#include "ChangeLog.h"

#include "Database.h"
#include "Schema.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace changelog {

namespace {

constexpr qint64 kLastId = std::numeric_limits<qint64>::max();

// "2.<epoch>.<seq>.<id>.<floor>". The first cursors ("1.<seq>.<id>.<floor>") named no
// epoch; they are still read, and answered as of this database.
QString cursorText(const QString &epoch, qint64 seq, qint64 id, qint64 floor)
{
    return QStringLiteral("2.%1.%2.%3.%4").arg(epoch).arg(seq).arg(id).arg(floor);
}

struct Cursor
{
    PageRequest page;
    std::optional<QString> epoch;
};

bool isEpochText(const QString &text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

std::optional<Cursor> readCursor(const QString &text)
{
    if (text.size() > 120)
        return std::nullopt;
    QStringList parts = text.split(QLatin1Char('.'));
    Cursor c;
    if (parts.size() == 5 && parts.at(0) == QLatin1String("2") && isEpochText(parts.at(1)))
        c.epoch = parts.takeAt(1);
    else if (parts.size() != 4 || parts.at(0) != QLatin1String("1"))
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    PageRequest &p = c.page;
    p.afterSeq = parts.at(1).toLongLong(&ok1);
    p.afterId = parts.at(2).toLongLong(&ok2);
    p.floor = parts.at(3).toLongLong(&ok3);
    if (!ok1 || !ok2 || !ok3 || p.afterSeq < 0 || p.afterId < 0 || p.floor < -1)
        return std::nullopt;
    return c;
}

ApiError restored()
{
    return ApiError(410,
                    QStringLiteral("This service's records are not the ones the cursor was given for (restored "
                                   "from a backup or made anew); read the whole list again and send what it lacks."),
                    QStringLiteral("epoch"));
}

const QString kNextChange = QStringLiteral(
    "INSERT INTO change_counters (club_id, value) VALUES (?, 1) "
    "ON CONFLICT (club_id) DO UPDATE SET value = change_counters.value + 1 RETURNING value");

qint64 nextChange(const Database &db, qint64 clubId)
{
    // The counter row stays locked by this transaction until it commits: a second writer
    // of the club waits here, so it gets the next number only after this one is visible.
    return db.scalar(kNextChange, {clubId}).toLongLong();
}

} // namespace

const QStringList &trackedTables()
{
    return schema::syncedTables();
}

void touch(const Database &db, const QString &table, qint64 clubId, qint64 id)
{
    stamp(db, table, clubId, id, {}, {}, {}, {});
}

namespace {

// UPDATE <table> SET <assignments>, change_seq = <the club's next number> WHERE club_id = ?
// AND id IN (<ids>) [RETURNING <columns>].
QSqlQuery stampRows(const Database &db, const QString &table, qint64 clubId, const QList<qint64> &ids,
                    const QString &assignments, const QVariantList &values, const QString &columns)
{
    // The table name and the column names come from the service's own fixed lists, never
    // from a request.
    const QString set = assignments.isEmpty() ? QString() : assignments + QStringLiteral(", ");
    const QString returning = columns.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + columns;
    QStringList marks;
    QVariantList idValues;
    for (const qint64 id : ids) {
        marks << QStringLiteral("?");
        idValues << id;
    }
    const QString where = ids.size() == 1 ? QStringLiteral("id = ?")
                                          : QStringLiteral("id IN (%1)").arg(marks.join(QStringLiteral(", ")));
    // Told to the club's counters once the transaction commits.
    db.noteChange(clubId, table);
    if (db.dialect().isPostgres()) {
        // The number and the stamp in one statement: a round trip less for every write. The
        // counter's insert runs once whatever the update finds, as two statements would.
        return db.exec(QStringLiteral("WITH c AS (%1) UPDATE %2 SET %3change_seq = (SELECT value FROM c) "
                                      "WHERE club_id = ? AND %4%5")
                           .arg(kNextChange, table, set, where, returning),
                       QVariantList{clubId} + values + QVariantList{clubId} + idValues);
    }
    const qint64 seq = nextChange(db, clubId);
    return db.exec(
        QStringLiteral("UPDATE %1 SET %2change_seq = ? WHERE club_id = ? AND %3%4").arg(table, set, where, returning),
        values + QVariantList{seq, clubId} + idValues);
}

} // namespace

QJsonObject stamp(const Database &db, const QString &table, qint64 clubId, qint64 id, const QString &assignments,
                  const QVariantList &values, const QString &columns,
                  const std::function<QJsonObject(const QSqlQuery &)> &toJson)
{
    QSqlQuery q = stampRows(db, table, clubId, {id}, assignments, values, columns);
    QJsonObject row;
    if (!columns.isEmpty() && q.next())
        row = toJson(q);
    // Read in full: SQLite keeps a write whose rows are still open from committing.
    q.finish();
    return row;
}

void stampAll(const Database &db, const QString &table, qint64 clubId, const QList<qint64> &ids,
              const QString &assignments, const QVariantList &values)
{
    if (!ids.isEmpty())
        stampRows(db, table, clubId, ids, assignments, values, {});
}

void markDeleted(const Database &db, const QString &table, qint64 clubId, qint64 id, qint64 at)
{
    const qint64 seq = nextChange(db, clubId);
    db.exec(QStringLiteral("INSERT INTO deletion_marks (club_id, entity, record_id, change_seq, marked_at) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {clubId, table, id, seq, at});
    db.noteChange(clubId, table);
}

int pruneDeletionMarks(const Database &db, qint64 before, qint64 now)
{
    Transaction tx(db);
    // Marks from before their time was kept get it now: they are kept a full while longer.
    db.exec(QStringLiteral("UPDATE deletion_marks SET marked_at = ? WHERE marked_at = 0"), {now});
    QList<QPair<qint64, qint64>> reached; // club, last change number pruned
    QSqlQuery q = db.exec(QStringLiteral("SELECT club_id, MAX(change_seq) FROM deletion_marks WHERE marked_at < ? "
                                         "GROUP BY club_id"),
                          {before});
    while (q.next())
        reached.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
    int removed = 0;
    for (const auto &[club, seq] : reached) {
        // The horizon is noted before the marks go, in the same transaction: a page read
        // after this commits sees both.
        db.exec(QStringLiteral("UPDATE change_counters SET pruned = ? WHERE club_id = ? AND pruned < ?"),
                {seq, club, seq});
        QSqlQuery gone = db.exec(QStringLiteral("DELETE FROM deletion_marks WHERE club_id = ? AND change_seq <= ?"),
                                 {club, seq});
        removed += gone.numRowsAffected();
    }
    tx.commit();
    return removed;
}

std::optional<PageRequest> pageRequest(const Database &, const Request &r, qint64)
{
    const bool hasSince = r.query.hasQueryItem(QStringLiteral("since"));
    const bool hasLimit = r.query.hasQueryItem(QStringLiteral("limit"));
    if (!hasSince && !hasLimit)
        return std::nullopt;
    PageRequest page;
    if (hasSince) {
        const QString since = r.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
        const std::optional<Cursor> cursor = readCursor(since);
        if (!cursor)
            throw ApiError(422, QStringLiteral("The since field is not a cursor this service gave."),
                           QStringLiteral("since"));
        page = cursor->page;
        page.cursorEpoch = cursor->epoch;
    } else {
        page.first = true;
    }
    page.limit = kDefaultPageSize;
    if (hasLimit) {
        bool ok = false;
        const qint64 limit = r.query.queryItemValue(QStringLiteral("limit")).toLongLong(&ok);
        if (!ok || limit < 1)
            throw ApiError(422, QStringLiteral("The limit field must be a whole number of at least 1."),
                           QStringLiteral("limit"));
        page.limit = static_cast<int>(std::min<qint64>(limit, kMaxPageSize));
    }
    return page;
}

Reply page(const Database &db, const QString &table, const QString &columns, qint64 clubId, const PageRequest &asked,
           const std::function<QJsonObject(const QSqlQuery &)> &toJson)
{
    PageRequest p = asked;
    struct Item
    {
        qint64 seq;
        qint64 id;
        bool removed;
        QJsonObject row;
    };

    // First, in one statement and so from one state of the database: the database's
    // identity, the club's last change number (the page goes up to it and no further:
    // numbers are handed out in commit order, so every change up to it is committed and
    // later ones are left to the next page), how far pruning of deletion marks has gone, and
    // the marks from the cursor up to that number. A pruning commits its horizon and the
    // removal of its marks at once, so either its marks are here or its horizon is. A first
    // page needs no marks: removals made before it concern records the device cannot have
    // had from this pull.
    QList<Item> marks;
    qint64 upTo = 0, pruned = 0;
    QString epoch;
    {
        const qint64 after = p.first ? std::numeric_limits<qint64>::max() : std::max(p.afterSeq, p.floor);
        QSqlQuery m = db.exec(
            QStringLiteral("SELECT 0, record_id, change_seq, NULL FROM (SELECT record_id, change_seq "
                           "FROM deletion_marks WHERE club_id = ? AND entity = ? AND change_seq > ? AND change_seq <= "
                           "(SELECT value FROM change_counters WHERE club_id = ?) ORDER BY change_seq LIMIT ?) AS m "
                           "UNION ALL SELECT 1, c.value, c.pruned, i.epoch FROM service_identity i "
                           "LEFT JOIN change_counters c ON c.club_id = ?"),
            {clubId, table, after, clubId, p.limit + 1, clubId});
        while (m.next()) {
            if (m.value(0).toInt() == 1) {
                upTo = m.value(1).toLongLong(); // none yet for a club that never changed anything
                pruned = m.value(2).toLongLong();
                epoch = m.value(3).toString();
            } else {
                marks.append({m.value(2).toLongLong(), m.value(1).toLongLong(), true, {}});
            }
        }
    }
    // A union keeps no order of its own.
    std::sort(marks.begin(), marks.end(), [](const Item &a, const Item &b) { return a.seq < b.seq; });
    if (p.first) {
        p.floor = upTo;
    } else if ((p.cursorEpoch && *p.cursorEpoch != epoch) || p.afterSeq > upTo) {
        // A cursor of another state of the records, or past the last change this database
        // knows (it lost commits, or came back from a backup): reading on from it would
        // skip changes that reuse its numbers.
        throw restored();
    }
    // A cursor from before the pruned marks would silently miss those removals.
    if (std::max(p.afterSeq, p.floor) < pruned)
        throw ApiError(410,
                       QStringLiteral("The since cursor is older than the removals this service keeps; "
                                      "ask for the whole list again."),
                       QStringLiteral("since"));

    const int columnCount = static_cast<int>(columns.count(QLatin1Char(','))) + 1;
    QList<Item> rows;
    // "change_seq >= ?" says nothing new, but it is what lets the index start at the cursor
    // instead of walking every earlier change of the club on each page.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, change_seq FROM %2 WHERE club_id = ? AND change_seq >= ? "
                                         "AND change_seq <= ? AND (change_seq > ? OR (change_seq = ? AND id > ?)) "
                                         "ORDER BY change_seq, id LIMIT ?")
                              .arg(columns, table),
                          {clubId, p.afterSeq, upTo, p.afterSeq, p.afterSeq, p.afterId, p.limit + 1});
    while (q.next())
        rows.append({q.value(columnCount).toLongLong(), q.value(0).toLongLong(), false, toJson(q)});

    // Both lists in change order, taken together up to the limit.
    QJsonArray data, deleted;
    qsizetype i = 0, j = 0;
    qint64 lastSeq = p.afterSeq, lastId = p.afterId;
    int taken = 0;
    while (taken < p.limit && (i < rows.size() || j < marks.size())) {
        const bool takeRow = j >= marks.size()
                             || (i < rows.size()
                                 && (rows.at(i).seq < marks.at(j).seq
                                     || (rows.at(i).seq == marks.at(j).seq && rows.at(i).id < marks.at(j).id)));
        const Item &item = takeRow ? rows.at(i++) : marks.at(j++);
        if (item.removed)
            deleted.append(item.id);
        else
            data.append(item.row);
        lastSeq = item.seq;
        lastId = item.id;
        ++taken;
    }
    const bool more = i < rows.size() || j < marks.size();
    // At the end everything up to upTo has been seen: the next ask starts after it.
    const QString next = more ? cursorText(epoch, lastSeq, lastId, p.floor)
                              : cursorText(epoch, std::max(upTo, p.afterSeq), kLastId, p.floor);
    return http::ok({{QStringLiteral("epoch"), epoch},
                     {QStringLiteral("data"), data},
                     {QStringLiteral("deleted"), deleted},
                     {QStringLiteral("next"), next},
                     {QStringLiteral("has_more"), more}});
}

} // namespace changelog
