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

qint64 lastChange(const Database &db, qint64 clubId)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT value FROM change_counters WHERE club_id = ?"), {clubId});
    return v.isValid() ? v.toLongLong() : 0;
}

qint64 nextChange(const Database &db, qint64 clubId)
{
    // The counter row stays locked by this transaction until it commits: a second writer
    // of the club waits here, so it gets the next number only after this one is visible.
    return db
        .scalar(QStringLiteral("INSERT INTO change_counters (club_id, value) VALUES (?, 1) "
                               "ON CONFLICT (club_id) DO UPDATE SET value = change_counters.value + 1 RETURNING value"),
                {clubId})
        .toLongLong();
}

} // namespace

const QStringList &trackedTables()
{
    return schema::syncedTables();
}

void touch(const Database &db, const QString &table, qint64 clubId, qint64 id)
{
    // The table name comes from the service's own fixed list, never from a request.
    const qint64 seq = nextChange(db, clubId);
    db.exec(QStringLiteral("UPDATE %1 SET change_seq = ? WHERE id = ? AND club_id = ?").arg(table), {seq, id, clubId});
}

void markDeleted(const Database &db, const QString &table, qint64 clubId, qint64 id, qint64 at)
{
    const qint64 seq = nextChange(db, clubId);
    db.exec(QStringLiteral("INSERT INTO deletion_marks (club_id, entity, record_id, change_seq, marked_at) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {clubId, table, id, seq, at});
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

std::optional<PageRequest> pageRequest(const Database &db, const Request &r, qint64 clubId)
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
        // A cursor of another state of the records, or past the last change this database
        // knows (it lost commits, or came back from a backup): reading on from it would
        // skip changes that reuse its numbers.
        if ((cursor->epoch && *cursor->epoch != db.epoch()) || cursor->page.afterSeq > lastChange(db, clubId))
            throw restored();
        page = cursor->page;
    } else {
        // The first page of a whole list: removals made before it concern records the
        // device cannot have had from this pull.
        page.floor = lastChange(db, clubId);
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

Reply page(const Database &db, const QString &table, const QString &columns, qint64 clubId, const PageRequest &p,
           const std::function<QJsonObject(const QSqlQuery &)> &toJson)
{
    // Changes up to here are all committed (numbers are handed out in commit order); later
    // ones are left to the next page, so none can slip between the two reads below.
    const qint64 upTo = lastChange(db, clubId);
    const int columnCount = static_cast<int>(columns.count(QLatin1Char(','))) + 1;

    struct Item
    {
        qint64 seq;
        qint64 id;
        bool removed;
        QJsonObject row;
    };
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

    QList<Item> marks;
    QSqlQuery m = db.exec(
        QStringLiteral("SELECT record_id, change_seq FROM deletion_marks WHERE club_id = ? AND entity = ? "
                       "AND change_seq <= ? AND change_seq > ? ORDER BY change_seq LIMIT ?"),
        {clubId, table, upTo, std::max(p.afterSeq, p.floor), p.limit + 1});
    while (m.next())
        marks.append({m.value(1).toLongLong(), m.value(0).toLongLong(), true, {}});

    // Read after the marks: a pruning that took some of them away has noted how far it went
    // by then. A cursor from before that point would silently miss those removals.
    const qint64 pruned = db.scalar(QStringLiteral("SELECT pruned FROM change_counters WHERE club_id = ?"), {clubId})
                              .toLongLong();
    if (std::max(p.afterSeq, p.floor) < pruned)
        throw ApiError(410,
                       QStringLiteral("The since cursor is older than the removals this service keeps; "
                                      "ask for the whole list again."),
                       QStringLiteral("since"));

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
    const QString epoch = db.epoch();
    const QString next = more ? cursorText(epoch, lastSeq, lastId, p.floor)
                              : cursorText(epoch, std::max(upTo, p.afterSeq), kLastId, p.floor);
    return http::ok({{QStringLiteral("epoch"), epoch},
                     {QStringLiteral("data"), data},
                     {QStringLiteral("deleted"), deleted},
                     {QStringLiteral("next"), next},
                     {QStringLiteral("has_more"), more}});
}

} // namespace changelog
