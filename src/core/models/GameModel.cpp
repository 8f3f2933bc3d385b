/*
 * Turns loosely typed maps or value arrays into immutable game records and back. fromJson only
 * lines a map's values up in the order of keys(); fromValues then does all the conversion, so both
 * entry points read a game alike. The list columns stay JSON text inside the record and are
 * decoded again on every call of memberIdsList or productsList, while encodeMemberIds and
 * encodeProducts build such texts. copyWith leaves its source untouched and returns a new record.
 */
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
    // Absent stays distinct from an empty list here; only toJson later turns an absent list into
    // "[]".
    if (value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    // A string list such as {"3"} is stored with its elements still texts; memberIdsList reads
    // them as numbers later.
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return compactJsonText(value.toList());
    // An empty text is kept as present, so toJson writes it back empty instead of as "[]";
    // decodeArray reads it as no elements.
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return std::nullopt;
    }
}

// Absent, empty, malformed and non-array texts (such as "{}") all give an empty array, so callers
// can loop over the result without checking it.
QJsonArray decodeArray(const std::optional<QString> &raw)
{
    if (!raw || raw->isEmpty())
        return {};
    // Text that does not parse gives a null document, for which isArray() is false.
    const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

} // namespace

namespace {

// Positions within Values. The order must match keys() entry by entry, because fromJson fills the
// array by name and fromValues reads it by these numbers: kStatus is 15, and "status" is the name
// at index 15. A new key needs an entry here, a name at the same place in keys() and a larger
// kKeyCount.
enum Key {
    kId,
    kServerId,
    kTableId,
    kSnookerClubId,
    kMemberIds,
    kProducts,
    kGameType,
    kPlayerMode,
    kStartTime,
    kEndTime,
    kPricePerMinute,
    kTotalPrice,
    kCreatedAt,
    kUpdatedAt,
    kIsSynced,
    kStatus,
    kPaymentMode,
    kTicketId,
};

} // namespace

GameModel::GameModel()
{
    // Default-made records all point to this one empty set of fields, which avoids an allocation
    // for each. The pointer must not stay null, since the accessors dereference it unchecked.
    static const std::shared_ptr<const Fields> empty = std::make_shared<const Fields>();
    m_fields = empty;
}

const std::array<QString, GameModel::kKeyCount> &GameModel::keys()
{
    // A list with fewer names than kKeyCount would still compile and leave empty names at the end,
    // so check the count when changing it.
    static const std::array<QString, kKeyCount> names = {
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
        QStringLiteral("created_at"),
        QStringLiteral("updated_at"),
        QStringLiteral("is_synced"),
        QStringLiteral("status"),
        QStringLiteral("payment_mode"),
        QStringLiteral("ticket_id"),
    };
    return names;
}

GameModel GameModel::fromJson(const QVariantMap &map)
{
    Values values;
    const auto &names = keys();
    // QVariantMap::value gives an invalid QVariant for a missing key, which is the form fromValues
    // takes as absent.
    for (int i = 0; i < kKeyCount; ++i)
        values[i] = map.value(names[i]);
    return fromValues(values);
}

GameModel GameModel::fromValues(const Values &v)
{
    Fields f;
    // The record's own id, the server id and the ticket id stay empty when unreadable, whereas the
    // table and club ids below fall back to 0.
    f.id = lenientId(v[kId]);
    f.serverId = lenientId(v[kServerId]);
    f.tableId = parseInt(v[kTableId]);
    f.snookerClubId = parseInt(v[kSnookerClubId]);
    f.memberIdsRaw = jsonListText(v[kMemberIds]);
    f.productsRaw = jsonListText(v[kProducts]);
    f.gameType = lenientOptionalText(v[kGameType]).value_or(QString());
    f.playerMode = lenientOptionalText(v[kPlayerMode]).value_or(QString());
    f.startTime = lenientOptionalText(v[kStartTime]);
    f.endTime = lenientOptionalText(v[kEndTime]);
    f.pricePerMinute = parseDouble(v[kPricePerMinute]);
    // parseDouble turns null into 0, so without this check a game with no total yet would look
    // like one priced at 0. A value that is present but unreadable does become 0.
    if (!v[kTotalPrice].isNull())
        f.totalPrice = parseDouble(v[kTotalPrice]);
    f.createdAt = lenientOptionalText(v[kCreatedAt]);
    f.updatedAt = lenientOptionalText(v[kUpdatedAt]);
    // parseInt yields 64 bits and the field holds an int, so the value is clamped before it is
    // narrowed.
    f.isSynced = clampToInt(parseInt(v[kIsSynced]));
    // The fallback equals the default in Fields, so a game without a status reads the same as a
    // newly made one.
    f.status = lenientOptionalText(v[kStatus]).value_or(QStringLiteral("unpaid"));
    f.paymentMode = lenientOptionalText(v[kPaymentMode]);
    f.ticketId = lenientId(v[kTicketId]);
    return GameModel(std::move(f));
}

QVariantMap GameModel::toJson() const
{
    // Empty optionals become invalid QVariants but keep their keys, so these seventeen keys are
    // present for every game.
    QVariantMap map{
        {QStringLiteral("server_id"), orNull(m_fields->serverId)},
        {QStringLiteral("table_id"), m_fields->tableId},
        {QStringLiteral("snooker_club_id"), m_fields->snookerClubId},
        {QStringLiteral("member_ids"), m_fields->memberIdsRaw.value_or(QStringLiteral("[]"))},
        {QStringLiteral("products"), m_fields->productsRaw.value_or(QStringLiteral("[]"))},
        {QStringLiteral("game_type"), m_fields->gameType},
        {QStringLiteral("player_mode"), m_fields->playerMode},
        {QStringLiteral("start_time"), orNull(m_fields->startTime)},
        {QStringLiteral("end_time"), orNull(m_fields->endTime)},
        {QStringLiteral("price_per_minute"), m_fields->pricePerMinute},
        {QStringLiteral("total_price"), orNull(m_fields->totalPrice)},
        {QStringLiteral("created_at"), orNull(m_fields->createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields->updatedAt)},
        {QStringLiteral("is_synced"), m_fields->isSynced},
        {QStringLiteral("status"), m_fields->status},
        {QStringLiteral("payment_mode"), orNull(m_fields->paymentMode)},
        {QStringLiteral("ticket_id"), orNull(m_fields->ticketId)},
    };
    if (m_fields->id)
        map.insert(QStringLiteral("id"), *m_fields->id);
    return map;
}

GameModel GameModel::copyWith(const Changes &changes) const
{
    // The current fields may be shared with other records, so the changes go into a full copy,
    // which then gets its own shared block. Fields that Changes does not offer, such as the table,
    // rate, payment mode and ticket, carry over as they are.
    Fields f = *m_fields;
    // An empty change means "keep", here and below, so an optional field can be set or replaced
    // but not cleared: an ended game cannot get an absent end time this way.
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

// The ids 3 and 7 give "[3,7]", and an empty list gives "[]".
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
    // Going through GameProduct::toJson keeps the keys the same as those GameProduct::fromJson
    // looks for when productsList reads the text back.
    for (const GameProduct &p : products)
        list.append(p.toJson());
    return compactJsonText(list);
}

QList<qint64> GameModel::memberIdsList() const
{
    QList<qint64> ids;
    // Elements may be numbers or number texts, so [3,"7"] gives 3 and 7. An unreadable element
    // becomes 0 instead of being skipped, so the result is as long as the stored array.
    for (const QJsonValue &v : decodeArray(m_fields->memberIdsRaw))
        ids.append(parseInt(v.toVariant()));
    return ids;
}

QList<GameProduct> GameModel::productsList() const
{
    QList<GameProduct> products;
    for (const QJsonValue &v : decodeArray(m_fields->productsRaw)) {
        // Elements that are not objects are skipped, unlike in memberIdsList: [{"productId":4},5]
        // gives one product.
        if (v.isObject())
            products.append(GameProduct::fromJson(v.toObject().toVariantMap()));
    }
    return products;
}

std::optional<qint64> GameModel::duration() const
{
    if (!m_fields->startTime || !m_fields->endTime)
        return std::nullopt;
    const auto start = format::parseGameTime(*m_fields->startTime);
    const auto end = format::parseGameTime(*m_fields->endTime);
    if (!start || !end)
        return std::nullopt;
    // A game from 10:00:00 to 11:30:00 on the same day gives 5400. An end before the start gives a
    // negative number, which is passed on unclamped.
    return start->secsTo(*end);
}

QString GameModel::durationDisplay() const
{
    // A missing duration is handed on as it is, which leaves its wording to the formatter.
    return format::durationDisplay(duration());
}
