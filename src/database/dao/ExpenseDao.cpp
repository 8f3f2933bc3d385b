/*
 * Describes the "expenses" table to SyncedRowDao: its name, its columns and the order it is listed
 * in. One shared instance is built on the first call of instance().
 */
#include "database/dao/ExpenseDao.h"

ExpenseDao &ExpenseDao::instance()
{
    static ExpenseDao dao;
    return dao;
}

ExpenseDao::ExpenseDao()
    : SyncedRowDao(QStringLiteral("expenses"),
                   {QStringLiteral("id"), QStringLiteral("server_id"), QStringLiteral("snooker_club_id"),
                    QStringLiteral("name"), QStringLiteral("cost"), QStringLiteral("date"),
                    QStringLiteral("created_at"), QStringLiteral("updated_at"), QStringLiteral("is_synced"),
                    QStringLiteral("is_deleted")},
                   QStringLiteral("date DESC, id DESC"))
{}
