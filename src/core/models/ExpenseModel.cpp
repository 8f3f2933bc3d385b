#include "core/models/ExpenseModel.h"

#include "core/models/FieldReaders.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "ExpenseModel";
}

ExpenseModel ExpenseModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = optionalInt(map, "id");
    f.serverId = optionalInt(map, "server_id");
    f.snookerClubId = requiredInt(map, record, "snooker_club_id");
    f.name = requiredText(map, record, "name");
    f.cost = requiredNumber(map, record, "cost");
    f.date = requiredText(map, record, "date");
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    f.isSynced = int32Or(map, record, "is_synced", 0);
    return ExpenseModel(std::move(f));
}

QVariantMap ExpenseModel::toJson() const
{
    return {
        {QStringLiteral("id"), orNull(m_fields.id)},
        {QStringLiteral("server_id"), orNull(m_fields.serverId)},
        {QStringLiteral("snooker_club_id"), m_fields.snookerClubId},
        {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("cost"), m_fields.cost},
        {QStringLiteral("date"), m_fields.date},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
    };
}

ExpenseModel ExpenseModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    if (changes.id)
        f.id = changes.id;
    if (changes.name)
        f.name = *changes.name;
    if (changes.cost)
        f.cost = *changes.cost;
    if (changes.date)
        f.date = *changes.date;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
    return ExpenseModel(std::move(f));
}
