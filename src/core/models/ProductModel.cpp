#include "core/models/ProductModel.h"

#include "core/models/FieldReaders.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "ProductModel";
}

ProductModel ProductModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = optionalInt(map, "id");
    f.serverId = optionalInt(map, "server_id");
    f.snookerClubId = requiredInt(map, record, "snooker_club_id");
    f.name = requiredText(map, record, "name");
    f.cost = requiredNumber(map, record, "cost");
    f.category = requiredText(map, record, "category");
    f.quantity = requiredInt32(map, record, "quantity");
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    f.isSynced = int32Or(map, record, "is_synced", 0);
    return ProductModel(std::move(f));
}

QVariantMap ProductModel::toJson() const
{
    return {
        {QStringLiteral("id"), orNull(m_fields.id)},
        {QStringLiteral("server_id"), orNull(m_fields.serverId)},
        {QStringLiteral("snooker_club_id"), m_fields.snookerClubId},
        {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("cost"), m_fields.cost},
        {QStringLiteral("category"), m_fields.category},
        {QStringLiteral("quantity"), m_fields.quantity},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
    };
}

ProductModel ProductModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    if (changes.id)
        f.id = changes.id;
    if (changes.name)
        f.name = *changes.name;
    if (changes.cost)
        f.cost = *changes.cost;
    if (changes.category)
        f.category = *changes.category;
    if (changes.quantity)
        f.quantity = *changes.quantity;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
    return ProductModel(std::move(f));
}
