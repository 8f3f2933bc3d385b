#include "GamesApi.h"

#include "ChangeLog.h"
#include "Database.h"
#include "Idempotency.h"
#include "MembersApi.h"
#include "Router.h"
#include "ServiceContext.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kGameColumns = QStringLiteral(
    "id, club_id, table_id, start_time, end_time, game_total, price_per_minute, products, member_ids, game_type, "
    "player_mode, status, payment_mode, ticket_id, created_at, updated_at, idempotency_key, refs, counter_name");

QJsonArray storedList(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).array();
}

QJsonValue nullable(const QVariant &v, bool integer = false)
{
    if (v.isNull())
        return QJsonValue::Null;
    return integer ? QJsonValue(v.toLongLong()) : QJsonValue(v.toString());
}

QJsonObject gameJson(const QSqlQuery &q)
{
    const qint64 id = q.value(0).toLongLong();
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("server_id"), id},
                       {QStringLiteral("snooker_club_id"), q.value(1).toLongLong()},
                       {QStringLiteral("table_id"), q.value(2).toLongLong()},
                       {QStringLiteral("start_time"), q.value(3).toString()},
                       {QStringLiteral("end_time"), nullable(q.value(4))},
                       {QStringLiteral("total_price"), q.value(5).toDouble()},
                       {QStringLiteral("game_total"), q.value(5).toDouble()},
                       {QStringLiteral("price_per_minute"), q.value(6).toDouble()},
                       {QStringLiteral("products"), storedList(q.value(7))},
                       {QStringLiteral("member_ids"), storedList(q.value(8))},
                       {QStringLiteral("game_type"), q.value(9).toString()},
                       {QStringLiteral("player_mode"), q.value(10).toString()},
                       {QStringLiteral("status"), q.value(11).toString()},
                       {QStringLiteral("payment_mode"), nullable(q.value(12))},
                       {QStringLiteral("ticket_id"), nullable(q.value(13), true)},
                       {QStringLiteral("created_at"), q.value(14).toString()},
                       {QStringLiteral("updated_at"), q.value(15).toString()},
                       // The key of the send that made the game (see Idempotency.h).
                       {QStringLiteral("idempotency_key"), nullable(q.value(16))},
                       // 'service': the table, members and canteen products are named by
                       // this service's ids; null: by the ids of the counter that sent it.
                       {QStringLiteral("refs"), nullable(q.value(17))},
                       // The counter that started it, as it named itself; null when it did not.
                       {QStringLiteral("counter_name"), nullable(q.value(18))}};
}

// Game times are local "yyyy-MM-dd HH:mm:ss"; the "T" form is read too.
std::optional<QString> gameTime(const JsonInput &in, const QString &key, bool required)
{
    const std::optional<QString> text = required ? std::optional<QString>(in.requiredText(key, 40))
                                                 : in.optionalText(key, 40);
    if (!text || text->isEmpty())
        return std::nullopt;
    QString iso = *text;
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (!QDateTime::fromString(iso, Qt::ISODate).isValid() && !QDateTime::fromString(iso, Qt::ISODateWithMs).isValid())
        throw ApiError(422, QStringLiteral("The %1 field must be a date and time.").arg(JsonInput::label(key)), key);
    return text;
}

std::optional<QString> oneOf(const JsonInput &in, const QString &key, const QStringList &choices)
{
    const std::optional<QString> text = in.optionalText(key, 20);
    if (!text || text->isEmpty())
        return std::nullopt;
    if (!choices.contains(*text))
        throw ApiError(422,
                       QStringLiteral("The %1 field must be one of: %2.")
                           .arg(JsonInput::label(key), choices.join(QStringLiteral(", "))),
                       key);
    return text;
}

// Canteen lines are kept as sent (the program reads its own keys back), but only as objects.
QString productsText(const JsonInput &in)
{
    const QJsonValue v = in.value(QStringLiteral("products"));
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("[]");
    if (!v.isArray())
        throw ApiError(422, QStringLiteral("The products field must be a list."), QStringLiteral("products"));
    const QJsonArray list = v.toArray();
    if (list.size() > 1000)
        throw ApiError(422, QStringLiteral("The products field has too many lines."), QStringLiteral("products"));
    for (const QJsonValue &line : list) {
        if (!line.isObject())
            throw ApiError(422, QStringLiteral("Every product line must be an object."), QStringLiteral("products"));
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString memberIdsText(const JsonInput &in)
{
    const QJsonValue v = in.value(QStringLiteral("member_ids"));
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("[]");
    if (!v.isArray())
        throw ApiError(422, QStringLiteral("The member ids field must be a list."), QStringLiteral("member_ids"));
    QJsonArray ids;
    for (const QJsonValue &id : v.toArray()) {
        const double d = id.toDouble();
        if (!id.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < 0 || d > 9007199254740992.0)
            throw ApiError(422, QStringLiteral("The member ids must be whole numbers."), QStringLiteral("member_ids"));
        ids.append(static_cast<qint64>(d));
    }
    if (ids.size() > 1000)
        throw ApiError(422, QStringLiteral("The member ids field has too many entries."), QStringLiteral("member_ids"));
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

// A write that the club's settlement of a game forbids: answered 409 with that settlement,
// nothing written.
struct SettledAlready
{
    QJsonObject settlement;
};

Reply settledAlready(const QJsonObject &settlement)
{
    return http::json(409, {{QStringLiteral("status"), false},
                            {QStringLiteral("message"), QStringLiteral("Already settled at another counter")},
                            {QStringLiteral("settlement"), settlement}});
}

QJsonArray idList(const QList<qint64> &ids)
{
    QJsonArray list;
    for (const qint64 id : ids)
        list.append(id);
    return list;
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

void GamesApi::registerRoutes(Router &router)
{
    const auto bind = [this](Reply (GamesApi::*fn)(Request &)) {
        return [this, fn](Request &r) { return (this->*fn)(r); };
    };
    router.add(QStringLiteral("GET"), QStringLiteral("/api/all"), Access::Account, Body::None, bind(&GamesApi::all));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/table-history/{id}"), Access::Account, Body::None,
               bind(&GamesApi::tableHistory));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/gameend/{id}"), Access::Account, Body::Json,
               bind(&GamesApi::store));
    router.add(QStringLiteral("DELETE"), QStringLiteral("/api/delete/{id}"), Access::Account, Body::None,
               bind(&GamesApi::remove));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/settle"), Access::Account, Body::Json,
               bind(&GamesApi::settle));
}

QJsonObject GamesApi::settlementOf(qint64 clubId, qint64 gameId) const
{
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT ticket_id, payment_mode FROM games WHERE id = ? AND club_id = ?"), {gameId, clubId});
    if (!q.next())
        return {};
    const QVariant ticket = q.value(0);
    QList<qint64> ids;
    if (ticket.isNull()) {
        ids << gameId;
    } else {
        QSqlQuery games = m_ctx.db.exec(QStringLiteral("SELECT id FROM games WHERE club_id = ? AND ticket_id = ? AND "
                                                       "status = 'paid' ORDER BY id"),
                                        {clubId, ticket.toLongLong()});
        while (games.next())
            ids << games.value(0).toLongLong();
    }
    return QJsonObject{{QStringLiteral("ticket_id"), nullable(ticket, true)},
                       {QStringLiteral("payment_mode"), nullable(q.value(1))},
                       {QStringLiteral("game_ids"), idList(ids)}};
}

void GamesApi::refuseUnsettling(qint64 clubId, qint64 gameId, const QString &status,
                                const std::optional<QString> &paymentMode, const std::optional<qint64> &ticketId) const
{
    // Read under the row's lock: a settlement through another process waits or is seen.
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT status, payment_mode, ticket_id FROM games WHERE id = ? AND "
                                               "club_id = ?")
                                    + m_ctx.db.dialect().lockRows(),
                                {gameId, clubId});
    if (!q.next() || q.value(0).toString() != QLatin1String("paid"))
        return;
    const std::optional<QString> storedMode = q.value(1).isNull() ? std::nullopt
                                                                  : std::optional<QString>(q.value(1).toString());
    const std::optional<qint64> storedTicket = q.value(2).isNull() ? std::nullopt
                                                                   : std::optional<qint64>(q.value(2).toLongLong());
    // A paid game stays paid, with the mode and ticket it was settled with.
    if (status != QLatin1String("paid") || paymentMode != storedMode || ticketId != storedTicket)
        throw SettledAlready{settlementOf(clubId, gameId)};
}

QJsonObject GamesApi::fetch(qint64 clubId, qint64 id) const
{
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT %1 FROM games WHERE id = ? AND club_id = ?").arg(kGameColumns),
                                {id, clubId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Game not found."));
    return gameJson(q);
}

Reply GamesApi::all(Request &r)
{
    if (const auto page = changelog::pageRequest(m_ctx.db, r, r.accountId))
        return changelog::page(m_ctx.db, QStringLiteral("games"), kGameColumns, r.accountId, *page, gameJson);
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT %1 FROM games WHERE club_id = ? ORDER BY id DESC").arg(kGameColumns), {r.accountId});
    QJsonArray data;
    while (q.next())
        data.append(gameJson(q));
    return http::ok({{QStringLiteral("data"), data}});
}

Reply GamesApi::tableHistory(Request &r)
{
    // The table's id on the service for a game sent with "refs": "service"; an older
    // counter's games carry its own table ids and are found by those.
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT %1 FROM games WHERE club_id = ? AND table_id = ? ORDER BY id DESC").arg(kGameColumns),
        {r.accountId, r.idParam()});
    QJsonArray data;
    while (q.next())
        data.append(gameJson(q));
    return http::ok({{QStringLiteral("data"), data}});
}

Reply GamesApi::store(Request &r)
{
    // A write that would undo or alter a paid game's settlement is refused whole.
    try {
        return storeGame(r);
    } catch (const SettledAlready &refused) {
        return settledAlready(refused.settlement);
    }
}

void GamesApi::refuseSecondRunningGame(qint64 clubId, qint64 tableId, qint64 gameId,
                                       const std::optional<QString> &key) const
{
    // The table's row is taken first: two counters starting a game on it at once meet here
    // (SQLite writes one at a time anyway), and the second sees the first's game.
    const QVariant tableName = m_ctx.db.scalar(
        QStringLiteral("SELECT table_name FROM tables WHERE id = ? AND club_id = ?") + m_ctx.db.dialect().lockRows(),
        {tableId, clubId});
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT counter_name FROM games WHERE club_id = ? AND table_id = ? AND refs = 'service' "
                       "AND end_time IS NULL AND id <> ? AND (idempotency_key IS NULL OR idempotency_key <> ?) LIMIT 1"),
        {clubId, tableId, gameId, key ? QVariant(*key) : QVariant(QString())});
    if (!q.next())
        return;
    const QString table = tableName.isValid() && !tableName.toString().trimmed().isEmpty()
                              ? tableName.toString().trimmed()
                              : QStringLiteral("Table %1").arg(tableId);
    const QString counter = q.value(0).toString().trimmed();
    q.finish();
    throw ApiError(409,
                   counter.isEmpty() ? QStringLiteral("%1 is running at another counter").arg(table)
                                     : QStringLiteral("%1 is running at %2").arg(table, counter),
                   QStringLiteral("table_id"));
}

Reply GamesApi::storeGame(Request &r)
{
    const qint64 tableId = r.idParam();
    const std::optional<QString> key = idempotency::keyOf(r);
    const JsonInput in(r.json);
    const QString startTime = *gameTime(in, QStringLiteral("start_time"), true);
    const std::optional<QString> endTime = gameTime(in, QStringLiteral("end_time"), false);
    const double total = in.optionalNumber(QStringLiteral("game_total"), 0, kMaxMoney).value_or(0);
    const double rate = in.optionalNumber(QStringLiteral("price_per_minute"), 0, kMaxMoney).value_or(0);
    const QString products = productsText(in);
    const QString memberIds = memberIdsText(in);
    const QString gameType = in.requiredText(QStringLiteral("game_type"), 100);
    const QString playerMode = in.optionalText(QStringLiteral("player_mode"), 20).value_or(QStringLiteral(""));
    const QString status = oneOf(in, QStringLiteral("status"), {QStringLiteral("unpaid"), QStringLiteral("paid")})
                               .value_or(QStringLiteral("unpaid"));
    const std::optional<QString> paymentMode = oneOf(in, QStringLiteral("payment_mode"),
                                                     {QStringLiteral("cash"), QStringLiteral("khata")});
    const std::optional<qint64> ticketId = in.optionalInteger(QStringLiteral("ticket_id"), 0,
                                                              Q_INT64_C(9007199254740992));
    const std::optional<qint64> serverId = in.optionalInteger(QStringLiteral("server_id"), 0,
                                                              Q_INT64_C(9007199254740992));
    const std::optional<QString> refs = oneOf(in, QStringLiteral("refs"), {QStringLiteral("service")});
    const std::optional<QString> counter = in.optionalText(QStringLiteral("counter_name"), kMaxCounterName);
    // A counter starting a game asks with "start": a game played while the counters could
    // not reach us is stored whatever else ran on its table meanwhile (it was played).
    const QJsonValue startValue = in.value(QStringLiteral("start"));
    if (!startValue.isUndefined() && !startValue.isNull() && !startValue.isBool())
        throw ApiError(422, QStringLiteral("The start field must be true or false."), QStringLiteral("start"));
    const bool starting = startValue.toBool();

    const QVariantList values{tableId,
                              startTime,
                              endTime ? QVariant(*endTime) : QVariant(),
                              total,
                              rate,
                              products,
                              memberIds,
                              gameType,
                              playerMode,
                              status,
                              paymentMode ? QVariant(*paymentMode) : QVariant(),
                              ticketId ? QVariant(*ticketId) : QVariant()};
    const QString now = m_ctx.timestamp();

    // A game sent again carries the id we gave it: update it in place. An id that is not one of
    // this club's games (deleted meanwhile, or another club's) is not found, the same answer
    // either way, so nobody learns which ids exist elsewhere; making a new game for it would
    // bring back a game deleted on another counter.
    qint64 id = 0;
    bool known = false;
    Transaction tx(m_ctx.db);
    if (serverId && *serverId > 0) {
        if (!m_ctx.db
                 .scalar(QStringLiteral("SELECT id FROM games WHERE id = ? AND club_id = ?"), {*serverId, r.accountId})
                 .isValid())
            throw ApiError(404, QStringLiteral("Game not found."));
        id = *serverId;
        known = true;
    }
    const QVariant refsValue = refs ? QVariant(*refs) : QVariant(QMetaType::fromType<QString>());
    const QVariant counterValue = counter ? QVariant(*counter) : QVariant(QMetaType::fromType<QString>());
    // One running game per table: a game started now may not join another running one. Only
    // games that name tables by the service's ids can be told apart.
    if (starting && !endTime && refs)
        refuseSecondRunningGame(r.accountId, tableId, id, key);
    const auto updateGame = [&] {
        refuseUnsettling(r.accountId, id, status, paymentMode, ticketId);
        // The flag stays once given: an older counter that pulled the game sends back the
        // service's ids it was given, without saying so.
        m_ctx.db.exec(
            QStringLiteral("UPDATE games SET table_id = ?, start_time = ?, end_time = ?, game_total = ?, "
                           "price_per_minute = ?, products = ?, member_ids = ?, game_type = ?, player_mode = ?, "
                           "status = ?, payment_mode = ?, ticket_id = ?, updated_at = ?, refs = COALESCE(?, refs), "
                           "counter_name = COALESCE(?, counter_name) WHERE id = ? AND club_id = ?"),
            values + QVariantList{now, refsValue, counterValue, id, r.accountId});
    };
    if (known) {
        updateGame();
    } else {
        const QString insert = QStringLiteral(
            "INSERT INTO games (table_id, start_time, end_time, game_total, price_per_minute, products, "
            "member_ids, game_type, player_mode, status, payment_mode, ticket_id, club_id, created_at, "
            "updated_at, idempotency_key, refs, counter_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)");
        const QVariantList inserted = values
                                      + QVariantList{r.accountId, now, now,
                                                     key ? QVariant(*key) : QVariant(QMetaType::fromType<QString>()),
                                                     refsValue, counterValue};
        if (key) {
            // A first send repeated because its answer was lost finds its key taken (by
            // this process or another, even one still committing it): the game made then,
            // brought up to date with what the repeat says (it may have ended or been
            // paid meanwhile). Trying the insert first saves a look-up on every first send.
            if (const std::optional<qint64> made = m_ctx.db.insertUnlessKeyTaken(insert, inserted)) {
                id = *made;
            } else {
                id = idempotency::recordWithKey(m_ctx.db, QStringLiteral("games"), r.accountId, *key).value_or(0);
                known = true;
                updateGame();
            }
        } else {
            id = m_ctx.db.insert(insert, inserted);
        }
    }
    // The answer is the row as this transaction leaves it, read with its stamp.
    const QJsonObject game = changelog::stamp(m_ctx.db, QStringLiteral("games"), r.accountId, id, {}, {}, kGameColumns,
                                              gameJson);
    if (game.isEmpty())
        throw ApiError(404, QStringLiteral("Game not found."));
    tx.commit();
    QJsonObject answer{
        {QStringLiteral("message"), known ? QStringLiteral("Game updated") : QStringLiteral("Game saved")},
        {QStringLiteral("data"), game}};
    return known ? http::ok(answer) : http::created(answer);
}

Reply GamesApi::remove(Request &r)
{
    const qint64 id = r.idParam();
    Transaction tx(m_ctx.db);
    // Read under the row's lock: a settlement or a removal of the game under way elsewhere
    // is waited for, and what it wrote is seen.
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT status, payment_mode FROM games WHERE id = ? AND club_id = ?")
                                    + m_ctx.db.dialect().lockRows(),
                                {id, r.accountId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Game not found."));
    const bool onKhata = q.value(0).toString() == QLatin1String("paid") && q.value(1).toString() == QLatin1String("khata");
    q.finish();
    // The member's khata still holds this game's debit: removing the game would leave
    // money owed that no game accounts for.
    if (onKhata)
        throw ApiError(409, QStringLiteral("A game settled on khata cannot be deleted; correct the member's balance "
                                           "first."));
    m_ctx.db.exec(QStringLiteral("DELETE FROM games WHERE id = ? AND club_id = ?"), {id, r.accountId});
    changelog::markDeleted(m_ctx.db, QStringLiteral("games"), r.accountId, id, m_ctx.now().toSecsSinceEpoch());
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Game deleted")}});
}

Reply GamesApi::settle(Request &r)
{
    const std::optional<QString> key = idempotency::keyOf(r);
    if (!key)
        throw ApiError(422, QStringLiteral("The Idempotency-Key header is required."));
    const JsonInput in(r.json);
    const qint64 ticketId = in.requiredInteger(QStringLiteral("ticket_id"), 0, Q_INT64_C(9007199254740992));
    const std::optional<QString> mode = oneOf(in, QStringLiteral("payment_mode"),
                                              {QStringLiteral("cash"), QStringLiteral("khata")});
    if (!mode)
        throw ApiError(422, QStringLiteral("The payment mode field is required."), QStringLiteral("payment_mode"));
    const QJsonValue listed = in.value(QStringLiteral("game_ids"));
    if (!listed.isArray() || listed.toArray().isEmpty() || listed.toArray().size() > 1000)
        throw ApiError(422, QStringLiteral("The game ids field must be a list of games."), QStringLiteral("game_ids"));
    QList<qint64> gameIds;
    for (const QJsonValue &v : listed.toArray()) {
        const double d = v.toDouble();
        if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d <= 0 || d > 9007199254740992.0)
            throw ApiError(422, QStringLiteral("The game ids must be whole numbers."), QStringLiteral("game_ids"));
        if (!gameIds.contains(static_cast<qint64>(d)))
            gameIds << static_cast<qint64>(d);
    }
    std::sort(gameIds.begin(), gameIds.end());
    const std::optional<qint64> memberId = in.optionalInteger(QStringLiteral("member_id"), 1,
                                                              Q_INT64_C(9007199254740992));
    const double amount = std::round(in.requiredNumber(QStringLiteral("amount"), 0, kMaxMoney) * 100.0) / 100.0;
    const std::optional<QString> counter = in.optionalText(QStringLiteral("counter_name"), kMaxCounterName);
    const bool khata = *mode == QLatin1String("khata");
    if (khata && !memberId)
        throw ApiError(422, QStringLiteral("A khata settlement names its member."), QStringLiteral("member_id"));
    if (khata && amount <= 0)
        throw ApiError(422, QStringLiteral("The amount must be greater than 0."), QStringLiteral("amount"));

    const auto answer = [&](qint64 ticket, const QString &paymentMode, const QJsonArray &ids, const QVariant &member) {
        QJsonObject data{{QStringLiteral("ticket_id"), ticket},
                         {QStringLiteral("payment_mode"), paymentMode},
                         {QStringLiteral("game_ids"), ids},
                         {QStringLiteral("member"), QJsonValue::Null}};
        if (!member.isNull()) {
            try {
                data.insert(QStringLiteral("member"), m_members.fetch(r.accountId, member.toLongLong()));
            } catch (const ApiError &) {
                // deleted since; the settlement stands
            }
        }
        return http::ok(
            {{QStringLiteral("message"), QStringLiteral("Ticket settled")}, {QStringLiteral("data"), data}});
    };

    Transaction tx(m_ctx.db);
    // The games are locked first, in one order: two settlements of one ticket meet here,
    // and the second sees what the first wrote.
    QVariantList args{r.accountId};
    for (const qint64 id : gameIds)
        args << id;
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT id, status, end_time FROM games WHERE club_id = ? AND id IN "
                                               "(%1) ORDER BY id")
                                        .arg(placeholders(gameIds.size()))
                                    + m_ctx.db.dialect().lockRows(),
                                args);
    int found = 0;
    std::optional<qint64> paid;
    bool running = false;
    while (q.next()) {
        ++found;
        if (q.value(1).toString() == QLatin1String("paid") && !paid)
            paid = q.value(0).toLongLong();
        running = running || q.value(2).isNull() || q.value(2).toString().isEmpty();
    }
    if (found != gameIds.size())
        throw ApiError(404, QStringLiteral("Game not found."));

    // A settlement sent again because its answer was lost: answered as the first time.
    QSqlQuery before = m_ctx.db.exec(QStringLiteral("SELECT ticket_id, payment_mode, game_ids, member_id FROM "
                                                    "settlements WHERE club_id = ? AND idempotency_key = ?"),
                                     {r.accountId, *key});
    if (before.next())
        return answer(before.value(0).toLongLong(), before.value(1).toString(),
                      QJsonDocument::fromJson(before.value(2).toString().toUtf8()).array(), before.value(3));
    if (running)
        throw ApiError(422, QStringLiteral("A running game cannot be settled."), QStringLiteral("game_ids"));
    if (paid)
        return settledAlready(settlementOf(r.accountId, *paid));

    const QString now = m_ctx.timestamp();
    // The member's row before the club's change counter, in the order every write of a
    // member takes them: a balance change waiting for the counter while holding the member
    // would otherwise wait for this settlement, and this one for it.
    if (khata)
        m_members.charge(r.accountId, *memberId, amount, QStringLiteral("Khata: ticket #%1").arg(ticketId), *key);
    // Every game of the ticket in one statement, under one change number (the games are
    // this transaction's since the first read).
    changelog::stampAll(m_ctx.db, QStringLiteral("games"), r.accountId, gameIds,
                        QStringLiteral("status = 'paid', payment_mode = ?, ticket_id = ?, updated_at = ?"),
                        {*mode, ticketId, now});
    const QJsonArray ids = idList(gameIds);
    m_ctx.db.exec(QStringLiteral("INSERT INTO settlements (club_id, ticket_id, payment_mode, member_id, amount, "
                                 "game_ids, idempotency_key, created_at, counter_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {r.accountId, ticketId, *mode, khata ? QVariant(*memberId) : QVariant(QMetaType::fromType<qint64>()),
                   amount, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)), *key, now,
                   counter ? QVariant(*counter) : QVariant(QMetaType::fromType<QString>())});
    tx.commit();
    return answer(ticketId, *mode, ids, khata ? QVariant(*memberId) : QVariant());
}
