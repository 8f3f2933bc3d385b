/*
 * Adds the members' own handling of server ids to the shared row methods: the list drops repeated
 * ones, and an insert reuses a row that already carries the id. Both go through rows by ascending
 * local id, so the lowest id among the rows looked at wins.
 */
#include "database/dao/MemberDao.h"

#include <QSet>

MemberDao &MemberDao::instance()
{
    static MemberDao dao;
    return dao;
}

MemberDao::MemberDao()
    : SyncedRowDao(QStringLiteral("members"),
                   {QStringLiteral("id"), QStringLiteral("server_id"), QStringLiteral("snooker_club_id"),
                    QStringLiteral("name"), QStringLiteral("number"), QStringLiteral("current_balance"),
                    QStringLiteral("history_log"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
                    QStringLiteral("is_synced"), QStringLiteral("is_deleted")},
                   QStringLiteral("id ASC"))
{}

// Live rows 3 and 7 with the same server id 50 list as row 3 alone. Rows without a server id are
// all kept, as nothing marks them as copies.
QList<MemberModel> MemberDao::getAll() const
{
    QList<MemberModel> members;
    QSet<qint64> seen;
    for (const MemberModel &member : SyncedRowDao::getAll()) {
        if (member.serverId()) {
            if (seen.contains(*member.serverId()))
                continue;
            seen.insert(*member.serverId());
        }
        members.append(member);
    }
    return members;
}

qint64 MemberDao::insert(const MemberModel &record) const
{
    if (record.serverId()) {
        // There is no is_deleted filter here, unlike in the base insert, so a deleted row is found
        // too, and the true passed to updateRow brings it back.
        const auto existing = select(QStringLiteral("server_id = ?"), {*record.serverId()}, QStringLiteral("id ASC"),
                                     1);
        if (!existing.isEmpty()) {
            const qint64 id = *existing.first().id();
            updateRow(record, id, true);
            return id;
        }
    }
    return insertNew(record);
}
