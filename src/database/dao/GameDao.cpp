#include "database/dao/GameDao.h"

#include "database/dao/DaoSql.h"

#include <QJsonDocument>
#include <QSqlRecord>
#include <QJsonObject>
#include <QStringList>
#include <QtDebug>

namespace {

const QString kTable = QStringLiteral("games");

const QStringList &columns()
{
    static const QStringList list = {
        QStringLiteral("id"),           QStringLiteral("server_id"),   QStringLiteral("table_id"),
        QStringLiteral("snooker_club_id"), QStringLiteral("member_ids"), QStringLiteral("products"),
        QStringLiteral("game_type"),    QStringLiteral("player_mode"), QStringLiteral("start_time"),
        QStringLiteral("end_time"),     QStringLiteral("price_per_minute"), QStringLiteral("total_price"),
        QStringLiteral("status"),       QStringLiteral("payment_mode"), QStringLiteral("ticket_id"),
        QStringLiteral("created_at"),   QStringLiteral("updated_at"),  QStringLiteral("is_synced"),
    };
    return list;
}

QString orNullText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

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
    QSqlQuery query = daosql::run(sql, args);
    return readGames(query);
}

qint64 GameDao::insertOrReplace(const GameModel &game) const
{
    QVariantMap map = game.toJson();
    map.remove(QStringLiteral("id"));
    std::optional<PendingCount> carried;
    if (m_pendingCount && m_pendingCount->stamp == daosql::changeStamp())
        carried = m_pendingCount;
    m_pendingCount.reset();
    const qint64 id = daosql::insertOrReplace(kTable, columns(), map);
    if (carried) {
        // Without an id the insert conflicts with no row, so exactly one row was
        // written, and it is this game.
        daosql::ChangeStamp after = daosql::changeStamp();
        daosql::ChangeStamp expected = carried->stamp;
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

std::optional<GameModel> GameDao::getActiveByTableId(qint64 tableId) const
{
    const auto found =
        select(QStringLiteral("table_id = ? AND end_time IS NULL"), {tableId}, QStringLiteral("id DESC"), 1);
    return found.isEmpty() ? std::nullopt : std::optional<GameModel>(found.first());
}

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
        qDebug().noquote() << QStringLiteral("ID: %1, Table: %2, Total: %3, Members: %4, Products: %5, "
                                             "Start: %6, End: %7")
                                  .arg(game.id() ? QString::number(*game.id()) : QStringLiteral("null"))
                                  .arg(game.tableId())
                                  .arg(game.totalPrice() ? QString::number(*game.totalPrice())
                                                         : QStringLiteral("null"))
                                  .arg(memberList(game.memberIdsList()))
                                  .arg(game.productsList().size())
                                  .arg(orNullText(game.startTime()), orNullText(game.endTime()));
    }
    return games;
}

void GameDao::endGame(qint64 id, const QString &endTime, const QString &memberIdsJson, const QString &productsJson,
                      double totalPrice) const
{
    daosql::run(QStringLiteral("UPDATE games SET end_time = ?, total_price = ?, status = 'unpaid', "
                               "ticket_id = NULL, payment_mode = NULL, member_ids = ?, products = ?, "
                               "is_synced = 0 WHERE id = ?"),
                {endTime, totalPrice, memberIdsJson, productsJson, id});
}

void GameDao::updateMemberIds(qint64 id, const QList<qint64> &memberIds) const
{
    daosql::run(QStringLiteral("UPDATE games SET member_ids = ?, is_synced = 0 WHERE id = ?"),
                {GameModel::encodeMemberIds(memberIds), id});
}

void GameDao::markTicketPaid(const QString &paymentMode, qint64 ticketId) const
{
    daosql::run(QStringLiteral("UPDATE games SET status = 'paid', payment_mode = ?, is_synced = 0 "
                               "WHERE ticket_id = ?"),
                {paymentMode, ticketId});
}

void GameDao::assignTicket(const QList<qint64> &gameIds, qint64 ticketId) const
{
    if (gameIds.isEmpty())
        return;
    QVariantList args{ticketId};
    for (qint64 id : gameIds)
        args.append(id);
    daosql::run(QStringLiteral("UPDATE games SET ticket_id = ?, is_synced = 0 WHERE id IN (%1)")
                    .arg(daosql::placeholders(gameIds.size())),
                args);
}

void GameDao::deleteGame(qint64 id) const
{
    daosql::run(QStringLiteral("DELETE FROM games WHERE id = ?"), {id});
}

void GameDao::migrateTableId(qint64 fromTableId, qint64 toTableId) const
{
    daosql::run(QStringLiteral("UPDATE games SET table_id = ?, is_synced = 0 WHERE table_id = ?"),
                {toTableId, fromTableId});
}

void GameDao::markSynced(qint64 id, qint64 serverId) const
{
    daosql::run(QStringLiteral("UPDATE games SET server_id = ?, is_synced = 1 WHERE id = ?"), {serverId, id});
}

void GameDao::recordServerId(qint64 id, qint64 serverId) const
{
    daosql::run(QStringLiteral("UPDATE games SET server_id = ? WHERE id = ?"), {serverId, id});
}

QList<GameModel> GameDao::getPendingSync() const
{
    return select(QStringLiteral("is_synced = ?"), {0}, QStringLiteral("id ASC"));
}

int GameDao::getPendingSyncCount() const
{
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
    map.remove(QStringLiteral("id"));
    map.insert(QStringLiteral("is_synced"), 1);
    daosql::updateById(kTable, columns(), map, id);
}

QSet<qint64> GameDao::getAllServerIds() const
{
    QSqlQuery query = daosql::run(QStringLiteral("SELECT server_id FROM games"));
    QSet<qint64> ids;
    while (query.next()) {
        const QVariant value = query.value(0);
        if (!value.isNull())
            ids.insert(value.toLongLong());
    }
    return ids;
}

void GameDao::deleteByServerId(qint64 serverId) const
{
    daosql::run(QStringLiteral("DELETE FROM games WHERE server_id = ?"), {serverId});
}
