#include "GamesApi.h"

#include "ChangeLog.h"
#include "Database.h"
#include "Idempotency.h"
#include "Router.h"
#include "ServiceContext.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace {

const QString kGameColumns = QStringLiteral(
    "id, club_id, table_id, start_time, end_time, game_total, price_per_minute, products, member_ids, game_type, "
    "player_mode, status, payment_mode, ticket_id, created_at, updated_at, idempotency_key, refs");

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
                       {QStringLiteral("refs"), nullable(q.value(17))}};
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
    } else if (key) {
        // A first send repeated because its answer was lost: the game made then, brought up
        // to date with what the repeat says (it may have ended or been paid meanwhile).
        if (const auto made = idempotency::recordWithKey(m_ctx.db, QStringLiteral("games"), r.accountId, *key)) {
            id = *made;
            known = true;
        }
    }
    const QVariant refsValue = refs ? QVariant(*refs) : QVariant(QMetaType::fromType<QString>());
    const auto updateGame = [&] {
        // The flag stays once given: an older counter that pulled the game sends back the
        // service's ids it was given, without saying so.
        m_ctx.db.exec(
            QStringLiteral("UPDATE games SET table_id = ?, start_time = ?, end_time = ?, game_total = ?, "
                           "price_per_minute = ?, products = ?, member_ids = ?, game_type = ?, player_mode = ?, "
                           "status = ?, payment_mode = ?, ticket_id = ?, updated_at = ?, refs = COALESCE(?, refs) "
                           "WHERE id = ? AND club_id = ?"),
            values + QVariantList{now, refsValue, id, r.accountId});
    };
    if (known) {
        updateGame();
    } else {
        const QString insert = QStringLiteral(
            "INSERT INTO games (table_id, start_time, end_time, game_total, price_per_minute, products, "
            "member_ids, game_type, player_mode, status, payment_mode, ticket_id, club_id, created_at, "
            "updated_at, idempotency_key, refs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QVariantList inserted = values
                                      + QVariantList{r.accountId, now, now,
                                                     key ? QVariant(*key) : QVariant(QMetaType::fromType<QString>()),
                                                     refsValue};
        if (key) {
            // Another service process may have made the game with this key since we looked:
            // then it is that game, brought up to date.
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
    changelog::touch(m_ctx.db, QStringLiteral("games"), r.accountId, id);
    tx.commit();
    QJsonObject answer{
        {QStringLiteral("message"), known ? QStringLiteral("Game updated") : QStringLiteral("Game saved")},
        {QStringLiteral("data"), fetch(r.accountId, id)}};
    return known ? http::ok(answer) : http::created(answer);
}

Reply GamesApi::remove(Request &r)
{
    const qint64 id = r.idParam();
    Transaction tx(m_ctx.db);
    const QJsonObject game = fetch(r.accountId, id);
    // The member's khata still holds this game's debit: removing the game would leave
    // money owed that no game accounts for.
    if (game.value(QStringLiteral("status")).toString() == QLatin1String("paid")
        && game.value(QStringLiteral("payment_mode")).toString() == QLatin1String("khata"))
        throw ApiError(409, QStringLiteral("A game settled on khata cannot be deleted; correct the member's balance "
                                           "first."));
    m_ctx.db.exec(QStringLiteral("DELETE FROM games WHERE id = ? AND club_id = ?"), {id, r.accountId});
    changelog::markDeleted(m_ctx.db, QStringLiteral("games"), r.accountId, id, m_ctx.now().toSecsSinceEpoch());
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Game deleted")}});
}
