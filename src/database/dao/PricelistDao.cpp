/*
 * Ties the shared row methods to the price list table: the constructor hands over the table name,
 * columns and list order from which SyncedRowDao builds its SQL.
 */
#include "database/dao/PricelistDao.h"

PricelistDao &PricelistDao::instance()
{
    static PricelistDao dao;
    return dao;
}

PricelistDao::PricelistDao()
    : SyncedRowDao(QStringLiteral("pricelists"),
                   {QStringLiteral("id"), QStringLiteral("server_id"), QStringLiteral("snooker_club_id"),
                    QStringLiteral("game_type"), QStringLiteral("cost"), QStringLiteral("rate_type"),
                    QStringLiteral("created_at"), QStringLiteral("updated_at"), QStringLiteral("is_synced"),
                    QStringLiteral("is_deleted")},
                   QStringLiteral("id ASC"))
{}
