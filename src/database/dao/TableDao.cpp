#include "database/dao/TableDao.h"

TableDao &TableDao::instance()
{
    static TableDao dao;
    return dao;
}

TableDao::TableDao()
    : SyncedRowDao(QStringLiteral("tables"),
                   {QStringLiteral("id"), QStringLiteral("server_id"), QStringLiteral("snooker_club_id"),
                    QStringLiteral("table_name"), QStringLiteral("default_minutes"), QStringLiteral("created_at"),
                    QStringLiteral("updated_at"), QStringLiteral("is_synced"), QStringLiteral("is_deleted")},
                   QStringLiteral("id ASC"))
{}
