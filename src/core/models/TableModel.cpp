/*
 * Converts table records between maps and models and makes changed copies. The table name must be
 * present, the minutes need not be and are written as null when absent. The keys shared with other
 * mirrored records go through the sync helpers.
 */
#include "core/models/TableModel.h"

#include "core/models/FieldReaders.h"
#include "core/models/SyncFields.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "TableModel";
}

TableModel TableModel::fromJson(const QVariantMap &map)
{
    Fields f;
    syncfields::read(f, map, record);
    f.tableName = requiredText(map, record, "table_name");
    f.defaultMinutes = optionalInt32(map, "default_minutes");
    return TableModel(std::move(f));
}

QVariantMap TableModel::toJson() const
{
    QVariantMap map{
        {QStringLiteral("table_name"), m_fields.tableName},
        {QStringLiteral("default_minutes"), orNull(m_fields.defaultMinutes)},
    };
    syncfields::write(m_fields, map);
    return map;
}

TableModel TableModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    syncfields::apply(f, changes);
    if (changes.tableName)
        f.tableName = *changes.tableName;
    // Only tests that a value is there, so 0 passes too and replaces a limit of 60.
    if (changes.defaultMinutes)
        f.defaultMinutes = changes.defaultMinutes;
    return TableModel(std::move(f));
}
