#include "core/models/GameModel.h"

#include "core/format/Format.h"
#include "core/models/FieldReaders.h"
#include "core/models/ParseHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace fieldreaders;

namespace {

// A list is stored as its JSON text; a text is kept as it is (even when it is
// not valid JSON: the derived lists cope); anything else counts as absent.
std::optional<QString> jsonListText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return compactJsonText(value.toList());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return std::nullopt;
    }
}

QJsonArray decodeArray(const std::optional<QString> &raw)
{
    if (!raw || raw->isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

} // namespace

GameModel GameModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = lenientId(map, "id");
    f.serverId = lenientId(map, "server_id");
    f.tableId = parseInt(map.value(QStringLiteral("table_id")));
    f.snookerClubId = parseInt(map.value(QStringLiteral("snooker_club_id")));
    f.memberIdsRaw = jsonListText(map.value(QStringLiteral("member_ids")));
    f.productsRaw = jsonListText(map.value(QStringLiteral("products")));
    f.gameType = lenientText(map, "game_type", QString());
    f.playerMode = lenientText(map, "player_mode", QString());
    f.startTime = lenientOptionalText(map, "start_time");
    f.endTime = lenientOptionalText(map, "end_time");
    f.pricePerMinute = parseDouble(map.value(QStringLiteral("price_per_minute")));
    if (!isAbsent(map, "total_price"))
        f.totalPrice = parseDouble(map.value(QStringLiteral("total_price")));
    f.createdAt = lenientOptionalText(map, "created_at");
    f.updatedAt = lenientOptionalText(map, "updated_at");
    f.isSynced = clampToInt(parseInt(map.value(QStringLiteral("is_synced"))));
    f.status = lenientText(map, "status", QStringLiteral("unpaid"));
    f.paymentMode = lenientOptionalText(map, "payment_mode");
    f.ticketId = lenientId(map, "ticket_id");
    return GameModel(std::move(f));
}

QVariantMap GameModel::toJson() const
{
    QVariantMap map{
        {QStringLiteral("server_id"), orNull(m_fields.serverId)},
        {QStringLiteral("table_id"), m_fields.tableId},
        {QStringLiteral("snooker_club_id"), m_fields.snookerClubId},
        {QStringLiteral("member_ids"), m_fields.memberIdsRaw.value_or(QStringLiteral("[]"))},
        {QStringLiteral("products"), m_fields.productsRaw.value_or(QStringLiteral("[]"))},
        {QStringLiteral("game_type"), m_fields.gameType},
        {QStringLiteral("player_mode"), m_fields.playerMode},
        {QStringLiteral("start_time"), orNull(m_fields.startTime)},
        {QStringLiteral("end_time"), orNull(m_fields.endTime)},
        {QStringLiteral("price_per_minute"), m_fields.pricePerMinute},
        {QStringLiteral("total_price"), orNull(m_fields.totalPrice)},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
        {QStringLiteral("status"), m_fields.status},
        {QStringLiteral("payment_mode"), orNull(m_fields.paymentMode)},
        {QStringLiteral("ticket_id"), orNull(m_fields.ticketId)},
    };
    if (m_fields.id)
        map.insert(QStringLiteral("id"), *m_fields.id);
    return map;
}

GameModel GameModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    if (changes.id)
        f.id = changes.id;
    if (changes.memberIdsRaw)
        f.memberIdsRaw = changes.memberIdsRaw;
    if (changes.productsRaw)
        f.productsRaw = changes.productsRaw;
    if (changes.startTime)
        f.startTime = changes.startTime;
    if (changes.endTime)
        f.endTime = changes.endTime;
    if (changes.totalPrice)
        f.totalPrice = changes.totalPrice;
    if (changes.createdAt)
        f.createdAt = changes.createdAt;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
    if (changes.status)
        f.status = *changes.status;
    return GameModel(std::move(f));
}

QString GameModel::encodeMemberIds(const QList<qint64> &memberIds)
{
    QVariantList list;
    list.reserve(memberIds.size());
    for (qint64 id : memberIds)
        list.append(id);
    return compactJsonText(list);
}

QString GameModel::encodeProducts(const QList<GameProduct> &products)
{
    QVariantList list;
    list.reserve(products.size());
    for (const GameProduct &p : products)
        list.append(p.toJson());
    return compactJsonText(list);
}

QList<qint64> GameModel::memberIdsList() const
{
    QList<qint64> ids;
    for (const QJsonValue &v : decodeArray(m_fields.memberIdsRaw))
        ids.append(parseInt(v.toVariant()));
    return ids;
}

QList<GameProduct> GameModel::productsList() const
{
    QList<GameProduct> products;
    for (const QJsonValue &v : decodeArray(m_fields.productsRaw)) {
        if (v.isObject())
            products.append(GameProduct::fromJson(v.toObject().toVariantMap()));
    }
    return products;
}

std::optional<qint64> GameModel::duration() const
{
    if (!m_fields.startTime || !m_fields.endTime)
        return std::nullopt;
    const auto start = format::parseGameTime(*m_fields.startTime);
    const auto end = format::parseGameTime(*m_fields.endTime);
    if (!start || !end)
        return std::nullopt;
    return start->secsTo(*end);
}

QString GameModel::durationDisplay() const
{
    return format::durationDisplay(duration());
}
