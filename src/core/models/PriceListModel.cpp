#include "core/models/PriceListModel.h"

#include "core/models/FieldReaders.h"
#include "core/models/ParseHelpers.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "PriceListModel";
}

PriceListModel PriceListModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = optionalInt(map, "id");
    f.serverId = optionalInt(map, "server_id");
    f.snookerClubId = requiredInt(map, record, "snooker_club_id");
    f.gameType = requiredText(map, record, "game_type");
    f.cost = parseDouble(map.value(QStringLiteral("cost")));
    f.rateType = requiredText(map, record, "rate_type");
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    f.isSynced = int32Or(map, record, "is_synced", 0);
    return PriceListModel(std::move(f));
}

QVariantMap PriceListModel::toJson() const
{
    return {
        {QStringLiteral("id"), orNull(m_fields.id)},
        {QStringLiteral("server_id"), orNull(m_fields.serverId)},
        {QStringLiteral("snooker_club_id"), m_fields.snookerClubId},
        {QStringLiteral("game_type"), m_fields.gameType},
        {QStringLiteral("cost"), m_fields.cost},
        {QStringLiteral("rate_type"), m_fields.rateType},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
    };
}

PriceListModel PriceListModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    if (changes.id)
        f.id = changes.id;
    if (changes.gameType)
        f.gameType = *changes.gameType;
    if (changes.cost)
        f.cost = *changes.cost;
    if (changes.rateType)
        f.rateType = *changes.rateType;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
    return PriceListModel(std::move(f));
}
