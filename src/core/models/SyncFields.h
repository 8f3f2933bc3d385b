#pragma once

#include "core/models/FieldReaders.h"

#include <QVariantMap>

// Reading, writing and changing the fields every record mirrored to the club service
// carries besides its own: the local id, the service's id, the club, the service's
// time stamps and whether the service has the record as it is here. For any model
// whose `Fields` and `Changes` name them so.
namespace syncfields {

// "id", "server_id", "created_at", "updated_at" (optional), "snooker_club_id"
// (required) and "is_synced" (0 when absent). Throws RecordReadError as the field
// readers do.
template <typename Fields>
void read(Fields &f, const QVariantMap &map, const char *record)
{
    using namespace fieldreaders;
    f.id = optionalInt(map, "id");
    f.serverId = optionalInt(map, "server_id");
    f.snookerClubId = requiredInt(map, record, "snooker_club_id");
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    f.isSynced = int32Or(map, record, "is_synced", 0);
}

// The same keys, absent values as null.
template <typename Fields>
void write(const Fields &f, QVariantMap &map)
{
    using fieldreaders::orNull;
    map.insert(QStringLiteral("id"), orNull(f.id));
    map.insert(QStringLiteral("server_id"), orNull(f.serverId));
    map.insert(QStringLiteral("snooker_club_id"), f.snookerClubId);
    map.insert(QStringLiteral("created_at"), orNull(f.createdAt));
    map.insert(QStringLiteral("updated_at"), orNull(f.updatedAt));
    map.insert(QStringLiteral("is_synced"), f.isSynced);
}

// The shared changes a copyWith may carry: id, updatedAt, isSynced.
template <typename Fields, typename Changes>
void apply(Fields &f, const Changes &changes)
{
    if (changes.id)
        f.id = changes.id;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
}

} // namespace syncfields
