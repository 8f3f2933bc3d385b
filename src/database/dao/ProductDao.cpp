/*
 * Supplies the table name, columns and list order that SyncedRowDao needs to run its shared reads,
 * writes and sync marks on the products table.
 */
#include "database/dao/ProductDao.h"

ProductDao &ProductDao::instance()
{
    static ProductDao dao;
    return dao;
}

ProductDao::ProductDao()
    : SyncedRowDao(QStringLiteral("products"),
                   {QStringLiteral("id"), QStringLiteral("server_id"), QStringLiteral("snooker_club_id"),
                    QStringLiteral("name"), QStringLiteral("cost"), QStringLiteral("category"),
                    QStringLiteral("quantity"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
                    QStringLiteral("is_synced"), QStringLiteral("is_deleted")},
                   QStringLiteral("id ASC"))
{}
