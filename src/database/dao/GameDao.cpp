/*
 * Reads rows of the "games" table into GameModel records and writes changes back with single SQL
 * statements. Reads that go through select() try SQLite's own interface first and fall back to
 * QSqlQuery; both ways fill one value per entry of GameModel::keys() and hand the array to
 * GameModel::fromValues. The is_synced column decides what getPendingSync lists, so each write
 * either sets it or deliberately leaves it alone. The unsent count is remembered together with a
 * change stamp: insertOrReplace and endGame carry it forward, and getPendingSyncCount uses it
 * while the stamp still matches and counts again otherwise.
 */
#include "database/dao/GameDao.h"

#include "core/network/IdempotencyKey.h"

#include "database/dao/DaoSql.h"
#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"

#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QJsonObject>
#include <QStringList>
#include <QtDebug>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kTable = QStringLiteral("games");

// The columns handed to daosql for whole-row writes. record_key and refs are not among them: they
// have their own statements, such as setRecordKey and setRefs.
const QStringList &columns()
{
    static const QStringList list = {
        QStringLiteral("id"),
        QStringLiteral("server_id"),
        QStringLiteral("table_id"),
        QStringLiteral("snooker_club_id"),
        QStringLiteral("member_ids"),
        QStringLiteral("products"),
        QStringLiteral("game_type"),
        QStringLiteral("player_mode"),
        QStringLiteral("start_time"),
        QStringLiteral("end_time"),
        QStringLiteral("price_per_minute"),
        QStringLiteral("total_price"),
        QStringLiteral("status"),
        QStringLiteral("payment_mode"),
        QStringLiteral("ticket_id"),
        QStringLiteral("created_at"),
        QStringLiteral("updated_at"),
        QStringLiteral("is_synced"),
    };
    return list;
}

QString orNullText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

// Used for the debug trace: ids 3 and 7 give "[3, 7]", an empty list gives "[]".
QString memberList(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts.append(QString::number(id));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The games of an executed SELECT. The values go straight from the row into the
// record, as GameModel::fromJson would read them from the row's map, without
// building that map: with a long history this is most of the cost of a load.
// Texts that repeat across a long history (the game type, the mode, the status,
// "[]" for no members) are handed out as one shared string instead of a new
// allocation per row. Only a few values are remembered per column.
class TextCache
{
public:
    // The size is compared before the bytes, so memcmp never reads past either text. The bytes
    // need to stay valid during the call alone, since both the entry and the returned text are
    // copies.
    QString text(const char *bytes, int size)
    {
        for (const Entry &e : m_entries)
            if (int(e.bytes.size()) == size && std::memcmp(e.bytes.data(), bytes, size_t(size)) == 0)
                return e.text;
        QString text = QString::fromUtf8(bytes, size);
        // Nothing is evicted: the first 12 distinct texts of up to 64 bytes stay, and later ones
        // are converted for each row. This bounds the linear search above to 12 comparisons even
        // in a column where every value differs.
        if (m_entries.size() < kMaxEntries && size <= kMaxBytes)
            m_entries.push_back({std::string(bytes, size_t(size)), text});
        return text;
    }

private:
    static constexpr size_t kMaxEntries = 12;
    static constexpr int kMaxBytes = 64;
    struct Entry
    {
        std::string bytes;
        QString text;
    };
    std::vector<Entry> m_entries;
};

struct StatementDeleter
{
    // Runs on every way out of readGamesDirect once the statement is prepared, the fallback return
    // and the exceptions included.
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// The open database's own handle, when the connection is SQLite's.
sqlite3 *sqliteHandle()
{
    // The driver wraps its handle in a variant whose type name tells which database it belongs to;
    // the cast below is valid for "sqlite3*" alone.
    const QVariant handle = DatabaseHelper::instance().database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData() points at the stored pointer, hence the pointer to a pointer. The connection
    // still belongs to the Qt driver and must not be closed here.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Binds one argument; `index` counts from 1. False for a type not listed here or when SQLite
// refuses the value, which sends the caller to the QSqlQuery path.
bool bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // Tested before the type, because a null variant may still carry one: a null qint64 must
    // become NULL, not 0.
    if (value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; `utf8` is gone when this block ends,
        // before the statement is stepped.
        return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
        return false;
    }
}

// Reads the games of a SELECT straight from SQLite, as the Qt driver would hand
// them over (integers as qlonglong, reals as double, texts as QString, NULL as a
// null text) but without its per-value conversions and copies: a long history is
// hundreds of thousands of rows. Nothing when the statement cannot be run this
// way (then the caller goes through QSqlQuery).
std::optional<QList<GameModel>> readGamesDirect(const QString &sql, const QVariantList &args)
{
    sqlite3 *db = sqliteHandle();
    if (!db)
        return std::nullopt;
    sqlite3_stmt *raw = nullptr;
    const QByteArray text = sql.toUtf8();
    // SQL that does not prepare throws here. The fallback is left for a missing handle or an
    // argument that cannot be bound.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        throw DatabaseError(
            QStringLiteral("[DB] Cannot prepare \"%1\": %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(db))));
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(raw);
    // SQLite numbers parameters from 1, so args.at(0) goes to parameter 1.
    for (int i = 0; i < args.size(); ++i)
        if (!bind(raw, i + 1, args.at(i)))
            return std::nullopt;

    const auto &keys = GameModel::keys();
    // Maps each position in GameModel::keys() to its result column, worked out once so that the
    // row loop compares no names. -1 marks a key the result has no column for; result columns
    // without a key are ignored.
    std::array<int, GameModel::kKeyCount> columnOf{};
    columnOf.fill(-1);
    const int columnCount = sqlite3_column_count(raw);
    for (int c = 0; c < columnCount; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(raw, c));
        for (int i = 0; i < GameModel::kKeyCount; ++i)
            if (keys[i] == name)
                columnOf[i] = c;
    }
    // One cache per key, so that a column of ever new values, such as start times, cannot use up
    // the entries of the status column.
    std::array<TextCache, GameModel::kKeyCount> caches;
    const QVariant nullText{QMetaType::fromType<QString>()};

    QList<GameModel> games;
    // Reused for every row. Each pass of the loop has to assign every entry, or a game would take
    // over a value of the row before it.
    GameModel::Values values;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < GameModel::kKeyCount; ++i) {
            const int c = columnOf[i];
            if (c < 0) {
                // A key without a column gets an invalid variant, while a NULL cell gets the typed
                // null text below.
                values[i] = QVariant();
                continue;
            }
            switch (sqlite3_column_type(raw, c)) {
            case SQLITE_INTEGER:
                values[i] = QVariant(qlonglong(sqlite3_column_int64(raw, c)));
                break;
            case SQLITE_FLOAT:
                values[i] = QVariant(sqlite3_column_double(raw, c));
                break;
            case SQLITE_TEXT: {
                // The text is fetched before sqlite3_column_bytes is asked, so the size is that of
                // the UTF-8 form. The pointer lasts until the next step, and the cache copies from
                // it before then.
                const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
                values[i] = QVariant(caches[i].text(bytes, sqlite3_column_bytes(raw, c)));
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(raw, c));
                // This QByteArray constructor copies, so the value outlives SQLite's buffer.
                values[i] = QVariant(QByteArray(bytes, sqlite3_column_bytes(raw, c)));
                break;
            }
            default:
                values[i] = nullText;
                break;
            }
        }
        games.append(GameModel::fromValues(values));
    }
    // The loop ends on any result other than a row. Only SQLITE_DONE means the list is complete;
    // an error halfway throws instead of returning the games read so far.
    if (rc != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("[DB] \"%1\" failed: %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(db))));
    return games;
}

// The fallback to readGamesDirect, with the same mapping: column positions are looked up once, and
// keys the result lacks become invalid variants.
QList<GameModel> readGames(QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    const auto &keys = GameModel::keys();
    std::array<int, GameModel::kKeyCount> columnOf{};
    for (int i = 0; i < GameModel::kKeyCount; ++i)
        columnOf[i] = record.indexOf(keys[i]);

    QList<GameModel> games;
    GameModel::Values values;
    while (query.next()) {
        for (int i = 0; i < GameModel::kKeyCount; ++i)
            values[i] = columnOf[i] >= 0 ? query.value(columnOf[i]) : QVariant();
        games.append(GameModel::fromValues(values));
    }
    return games;
}

} // namespace

GameDao &GameDao::instance()
{
    static GameDao dao;
    return dao;
}

// `where` and `orderBy` go into the SQL as they stand, so values belong in `args`, one for each
// placeholder in order. A `limit` of 0 means no limit.
QList<GameModel> GameDao::select(const QString &where, const QVariantList &args, const QString &orderBy,
                                 int limit) const
{
    QString sql = QStringLiteral("SELECT * FROM games");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    // An empty list is still an answer: a search that finds no game does not run a second time
    // through QSqlQuery.
    if (std::optional<QList<GameModel>> direct = readGamesDirect(sql, args))
        return std::move(*direct);
    QSqlQuery query = daosql::run(sql, args);
    return readGames(query);
}

qint64 GameDao::insertOrReplace(const GameModel &game) const
{
    QVariantMap map = game.toJson();
    // The game's own id is dropped, so the row gets a new one, which is returned; the count below
    // relies on this too.
    map.remove(QStringLiteral("id"));
    std::optional<PendingCount> carried;
    // Compared before the insert, because the insert itself moves the stamp.
    if (m_pendingCount && m_pendingCount->stamp == daosql::changeStamp())
        carried = m_pendingCount;
    // Forgotten before writing, so that a throwing insert leaves no count behind.
    m_pendingCount.reset();
    const qint64 id = daosql::insertOrReplace(kTable, columns(), map);
    if (carried) {
        // Without an id the insert conflicts with no row, so exactly one row was
        // written, and it is this game.
        daosql::ChangeStamp after = daosql::changeStamp();
        daosql::ChangeStamp expected = carried->stamp;
        // With 4 unsent at change 100, an unsent game must bring the stamp to 101 and the count to
        // 5; a game already marked synced gives 101 and 4. Any other stamp leaves the cache empty,
        // and the next request counts the rows.
        expected.changes += 1;
        if (after == expected)
            m_pendingCount = PendingCount{after, carried->count + (game.isSynced() == 0 ? 1 : 0)};
    }
    return id;
}

QList<GameModel> GameDao::getAll() const
{
    return select({}, {}, QStringLiteral("id DESC"));
}

std::optional<GameModel> GameDao::getById(qint64 id) const
{
    const auto found = select(QStringLiteral("id = ?"), {id}, {}, 1);
    return found.isEmpty() ? std::nullopt : std::optional<GameModel>(found.first());
}

QList<GameModel> GameDao::getByTableId(qint64 tableId) const
{
    return select(QStringLiteral("table_id = ?"), {tableId}, QStringLiteral("id DESC"));
}

// Should a table have several games without an end time, the one with the highest id is returned.
std::optional<GameModel> GameDao::getActiveByTableId(qint64 tableId) const
{
    const auto found = select(QStringLiteral("table_id = ? AND end_time IS NULL"), {tableId}, QStringLiteral("id DESC"),
                              1);
    return found.isEmpty() ? std::nullopt : std::optional<GameModel>(found.first());
}

// Goes through row maps and GameModel::fromJson rather than select(), since the trace prints the
// raw rows beside the parsed games.
QList<GameModel> GameDao::getUnpaidGames() const
{
    QSqlQuery query = daosql::run(QStringLiteral("SELECT * FROM games WHERE status = ? ORDER BY id DESC"),
                                  {QStringLiteral("unpaid")});
    const QList<QVariantMap> rows = daosql::rows(query);

    qDebug().noquote() << "===== RAW DB ROWS =====";
    for (const QVariantMap &row : rows)
        qDebug().noquote() << QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact));

    QList<GameModel> games;
    games.reserve(rows.size());
    for (const QVariantMap &row : rows)
        games.append(GameModel::fromJson(row));

    qDebug().noquote() << "===== PARSED GAMES =====";
    for (const GameModel &game : games) {
        // The product figure is the number of lines, not their content. The last arg() takes both
        // times together and fills %6 and %7 in one go.
        qDebug().noquote() << QStringLiteral("ID: %1, Table: %2, Total: %3, Members: %4, Products: %5, "
                                             "Start: %6, End: %7")
                                  .arg(game.id() ? QString::number(*game.id()) : QStringLiteral("null"))
                                  .arg(game.tableId())
                                  .arg(game.totalPrice() ? QString::number(*game.totalPrice()) : QStringLiteral("null"))
                                  .arg(memberList(game.memberIdsList()))
                                  .arg(game.productsList().size())
                                  .arg(orNullText(game.startTime()), orNullText(game.endTime()));
    }
    return games;
}

bool GameDao::endGame(qint64 id, const QString &endTime, const QString &memberIdsJson, const QString &productsJson,
                      double totalPrice) const
{
    // Ending a game marks it unsent, and a stop asks for the unsent count right
    // after: instead of counting a long history again, the count moves by one when
    // this game was counted as sent, as long as nothing else changed the data.
    std::optional<PendingCount> carried;
    bool wasCounted = false;
    if (m_pendingCount && m_pendingCount->stamp == daosql::changeStamp()) {
        // Read before the update, which overwrites is_synced. The comparison yields 1 for a game
        // already in the unsent count. With no such row nothing is carried, and the count is taken
        // afresh when next asked for.
        QSqlQuery counted = daosql::run(QStringLiteral("SELECT is_synced = 0 FROM games WHERE id = ?"), {id});
        if (counted.next()) {
            carried = m_pendingCount;
            wasCounted = counted.value(0).toInt() == 1;
        }
    }
    // Dropped before the update, so an exception there cannot leave an outdated count.
    m_pendingCount.reset();
    // The condition on end_time does the guarding within the statement itself: a game that has
    // ended matches no row, so its bill stays as it is. A blank end time counts as still running.
    QSqlQuery query = daosql::run(
        QStringLiteral("UPDATE games SET end_time = ?, total_price = ?, status = 'unpaid', "
                       "ticket_id = NULL, payment_mode = NULL, member_ids = ?, products = ?, "
                       "is_synced = 0 WHERE id = ? AND (end_time IS NULL OR TRIM(end_time) = '')"),
        {endTime, totalPrice, memberIdsJson, productsJson, id});
    const bool ended = query.numRowsAffected() > 0;
    if (carried) {
        daosql::ChangeStamp expected = carried->stamp;
        // With 4 unsent at change 100, ending a sent game gives 101 and 5, ending an already
        // unsent one 101 and 4, and a stop that matches no row 100 and 4. If the stamp is anything
        // else, the count is not kept.
        expected.changes += ended ? 1 : 0;
        if (daosql::changeStamp() == expected)
            m_pendingCount = PendingCount{expected, carried->count + (ended && !wasCounted ? 1 : 0)};
    }
    return ended;
}

// Replaces the whole member list, so pass the members that stay as well as new ones. The cached
// count is not touched here; getPendingSyncCount checks its stamp before using it.
void GameDao::updateMemberIds(qint64 id, const QList<qint64> &memberIds) const
{
    daosql::run(QStringLiteral("UPDATE games SET member_ids = ?, is_synced = 0 WHERE id = ?"),
                {GameModel::encodeMemberIds(memberIds), id});
}

// Lines and total are written in one statement, so the row never holds new lines with an old
// total.
void GameDao::setBill(qint64 id, const QString &productsJson, double totalPrice) const
{
    m_pendingCount.reset();
    daosql::run(QStringLiteral("UPDATE games SET products = ?, total_price = ?, is_synced = 0 WHERE id = ?"),
                {productsJson, totalPrice, id});
}

// Every game on the ticket gets the same payment mode; a ticket without games changes nothing.
void GameDao::markTicketPaid(const QString &paymentMode, qint64 ticketId) const
{
    daosql::run(QStringLiteral("UPDATE games SET status = 'paid', payment_mode = ?, is_synced = 0 "
                               "WHERE ticket_id = ?"),
                {paymentMode, ticketId});
}

void GameDao::setSettlementFromService(qint64 id, const QString &status, const std::optional<QString> &paymentMode,
                                       std::optional<qint64> ticketId) const
{
    // A missing mode or ticket is written as NULL and so clears what the row had. With is_synced
    // at 1, getPendingSync no longer lists the game.
    daosql::run(QStringLiteral("UPDATE games SET status = ?, payment_mode = ?, ticket_id = ?, is_synced = 1 "
                               "WHERE id = ?"),
                {status, paymentMode ? QVariant(*paymentMode) : QVariant(),
                 ticketId ? QVariant(*ticketId) : QVariant(QMetaType::fromType<qint64>()), id});
}

QList<GameModel> GameDao::getByTicketId(qint64 ticketId) const
{
    return select(QStringLiteral("ticket_id = ?"), {ticketId}, QStringLiteral("id ASC"));
}

void GameDao::assignTicket(const QList<qint64> &gameIds, qint64 ticketId) const
{
    if (gameIds.isEmpty())
        return;
    // The ticket's placeholder stands before the IN list, so its id must come first: ticket 3 for
    // games 5 and 8 gives 3, 5, 8.
    QVariantList args{ticketId};
    for (qint64 id : gameIds)
        args.append(id);
    daosql::run(QStringLiteral("UPDATE games SET ticket_id = ?, is_synced = 0 WHERE id IN (%1)")
                    .arg(daosql::placeholders(gameIds.size())),
                args);
}

// The row's server_id and record_key go with it; a caller that still needs them has to read them
// first.
void GameDao::deleteGame(qint64 id) const
{
    daosql::run(QStringLiteral("DELETE FROM games WHERE id = ?"), {id});
}

// Moves every game of the table, finished and paid ones included, and marks each unsent.
void GameDao::migrateTableId(qint64 fromTableId, qint64 toTableId) const
{
    daosql::run(QStringLiteral("UPDATE games SET table_id = ?, is_synced = 0 WHERE table_id = ?"),
                {toTableId, fromTableId});
}

// For a game unchanged since it was sent. If it changed meanwhile, this would take the newer
// change off the unsent list; recordServerId is for that case.
void GameDao::markSynced(qint64 id, qint64 serverId) const
{
    daosql::run(QStringLiteral("UPDATE games SET server_id = ?, is_synced = 1 WHERE id = ?"), {serverId, id});
}

// Leaves is_synced as it is, so a change made during the send stays listed as unsent.
void GameDao::recordServerId(qint64 id, qint64 serverId) const
{
    daosql::run(QStringLiteral("UPDATE games SET server_id = ? WHERE id = ?"), {serverId, id});
}

// Clears server_id alone: record_key and is_synced keep their values, so recordKeyOf gives the
// same key as before.
void GameDao::forgetServerId(qint64 id) const
{
    daosql::run(QStringLiteral("UPDATE games SET server_id = NULL WHERE id = ?"), {id});
}

// COALESCE lets a key already stored win, so a game from another counter keeps that counter's key;
// a row without one gets the key built from `entity` and the local id.
void GameDao::resendAsNew(qint64 id, const QString &entity) const
{
    // The key it was first sent under stays written down: the game was on the service.
    daosql::run(QStringLiteral("UPDATE games SET server_id = NULL, is_synced = 0, record_key = COALESCE(record_key, ?) "
                               "WHERE id = ?"),
                {idempotency::keyFor(entity, id), id});
}

// Judged by record_key being filled, which setRecordKey, markUnsent and resendAsNew do. A row that
// is not there gives false.
bool GameDao::wasOnService(qint64 id) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT record_key IS NOT NULL FROM games WHERE id = ?"), {id});
    return q.next() && q.value(0).toBool();
}

// A NULL or empty key, or a missing row, leads to the key built from `entity` and the local id.
QString GameDao::recordKeyOf(qint64 id, const QString &entity) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT record_key FROM games WHERE id = ?"), {id});
    if (q.next() && !q.value(0).isNull() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return idempotency::keyFor(entity, id);
}

// Overwrites a stored key, unlike markUnsent and resendAsNew. An empty key is ignored: stored, it
// would make wasOnService true, as that tests for NULL alone.
void GameDao::setRecordKey(qint64 id, const QString &key) const
{
    if (!key.isEmpty())
        daosql::run(QStringLiteral("UPDATE games SET record_key = ? WHERE id = ?"), {key, id});
}

// Finds stored keys only, not those recordKeyOf builds for rows without one. If several rows share
// a key, the lowest id is returned.
std::optional<qint64> GameDao::idWithRecordKey(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    QSqlQuery q = daosql::run(QStringLiteral("SELECT id FROM games WHERE record_key = ? ORDER BY id LIMIT 1"), {key});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// Differs from resendAsNew in keeping server_id, so the game stays tied to its record on the
// service.
void GameDao::markUnsent(qint64 id, const QString &entity) const
{
    daosql::run(QStringLiteral("UPDATE games SET is_synced = 0, record_key = COALESCE(record_key, ?) WHERE id = ?"),
                {idempotency::keyFor(entity, id), id});
}

bool GameDao::isFromElsewhere(qint64 id, const QString &entity) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT record_key FROM games WHERE id = ?"), {id});
    // A stored key alone is not enough: a game of this device sent again after a loss also has
    // one, equal to the key built here, and gives false.
    return q.next() && !q.value(0).isNull() && q.value(0).toString() != idempotency::keyFor(entity, id);
}

QList<GameModel> GameDao::getPendingSync() const
{
    return select(QStringLiteral("is_synced = ?"), {0}, QStringLiteral("id ASC"));
}

int GameDao::getPendingSyncCount() const
{
    // Taken before counting: a change that slips in between makes the remembered stamp outdated,
    // so the next call counts again rather than trusting the number.
    const daosql::ChangeStamp stamp = daosql::changeStamp();
    if (m_pendingCount && m_pendingCount->stamp == stamp)
        return m_pendingCount->count;
    QSqlQuery query = daosql::run(QStringLiteral("SELECT COUNT(*) as count FROM games WHERE is_synced = 0"));
    const int count = query.next() ? query.value(0).toInt() : 0;
    m_pendingCount = PendingCount{stamp, count};
    return count;
}

std::optional<GameModel> GameDao::getByServerId(qint64 serverId) const
{
    const auto found = select(QStringLiteral("server_id = ?"), {serverId}, QStringLiteral("id ASC"), 1);
    return found.isEmpty() ? std::nullopt : std::optional<GameModel>(found.first());
}

void GameDao::updateFromServer(qint64 id, const GameModel &serverGame) const
{
    QVariantMap map = serverGame.toJson();
    // The row keeps its local id, which is how `id` selects it; the id in the service's copy must
    // not replace it.
    map.remove(QStringLiteral("id"));
    // Set over whatever the copy carries, so that a pulled game is not sent straight back.
    map.insert(QStringLiteral("is_synced"), 1);
    daosql::updateById(kTable, columns(), map, id);
}

QSet<qint64> GameDao::getAllServerIds() const
{
    QSqlQuery query = daosql::run(QStringLiteral("SELECT server_id FROM games"));
    QSet<qint64> ids;
    while (query.next()) {
        const QVariant value = query.value(0);
        // Games without a service id are skipped; converted, their NULL would put a 0 into the
        // set.
        if (!value.isNull())
            ids.insert(value.toLongLong());
    }
    return ids;
}

void GameDao::deleteByServerId(qint64 serverId) const
{
    daosql::run(QStringLiteral("DELETE FROM games WHERE server_id = ?"), {serverId});
}

// Nothing is returned both for a NULL column and for a missing game; the two cannot be told apart
// here.
std::optional<QString> GameDao::refsOf(qint64 id) const
{
    QSqlQuery query = daosql::run(QStringLiteral("SELECT refs FROM games WHERE id = ?"), {id});
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toString();
}

// No value writes NULL. is_synced is left alone, so this does not cause a send.
void GameDao::setRefs(qint64 id, const std::optional<QString> &refs) const
{
    daosql::run(QStringLiteral("UPDATE games SET refs = ? WHERE id = ?"),
                {refs ? QVariant(*refs) : QVariant(QMetaType::fromType<QString>()), id});
}
