#include "core/models/TableModel.h"

#include "core/models/FieldReaders.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "TableModel";
}

TableModel TableModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = optionalInt(map, "id");
    f.serverId = optionalInt(map, "server_id");
    f.snookerClubId = requiredInt(map, record, "snooker_club_id");
    f.tableName = requiredText(map, record, "table_name");
    f.defaultMinutes = optionalInt32(map, "default_minutes");
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    f.isSynced = int32Or(map, record, "is_synced", 0);
    return TableModel(std::move(f));
}

QVariantMap TableModel::toJson() const
{
    return {
        {QStringLiteral("id"), orNull(m_fields.id)},
        {QStringLiteral("server_id"), orNull(m_fields.serverId)},
        {QStringLiteral("snooker_club_id"), m_fields.snookerClubId},
        {QStringLiteral("table_name"), m_fields.tableName},
        {QStringLiteral("default_minutes"), orNull(m_fields.defaultMinutes)},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
    };
}

TableModel TableModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    if (changes.id)
        f.id = changes.id;
    if (changes.tableName)
        f.tableName = *changes.tableName;
    if (changes.defaultMinutes)
        f.defaultMinutes = changes.defaultMinutes;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
    return TableModel(std::move(f));
}
