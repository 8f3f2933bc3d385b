#include "database/sync/SyncedStores.h"

#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"

namespace syncedStores {

namespace {

// A row changed here, or deleted here (one the service never answered for becomes a
// deletion mark). A row the service refused waits for an edit, not for the service.
QString softDeletedPending(const char *table)
{
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (is_deleted = 0 AND is_synced = 0) OR is_deleted = 1")
        .arg(QLatin1String(table));
}

QString statePending(const char *table)
{
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE state = 'pending'").arg(QLatin1String(table));
}

QCoro::Task<> syncGames()
{
    GameRepository &games = GameRepository::instance();
    co_await games.syncPending();
    // Then the tickets settled here: their games are on the service now.
    co_await games.sendSettlements();
    co_await games.syncWithServer();
}

QList<Store> build()
{
    return {
        {QStringLiteral("tables"), softDeletedPending("tables"), Phase::Lists,
         [] { return TableRepository::instance().syncWithServer(); }},
        {QStringLiteral("pricelists"), softDeletedPending("pricelists"), Phase::Lists,
         [] { return PricelistRepository::instance().syncWithServer(); }},
        {QStringLiteral("expenses"), softDeletedPending("expenses"), Phase::Lists,
         [] { return ExpenseRepository::instance().syncWithServer(); }},
        {QStringLiteral("members"), softDeletedPending("members"), Phase::Lists,
         [] { return MemberRepository::instance().syncWithServer(); }},
        // Khata debits, payments and corrections made here that the service has not booked.
        {QStringLiteral("member_changes"), statePending("member_changes"), Phase::WithOwner, {}},
        {QStringLiteral("products"), softDeletedPending("products"), Phase::Lists,
         [] { return ProductRepository::instance().syncWithServer(); }},
        // Sales, receipts and corrections of stock.
        {QStringLiteral("stock_changes"), statePending("stock_changes"), Phase::WithOwner, {}},
        {QStringLiteral("games"), QStringLiteral("SELECT COUNT(*) FROM games WHERE is_synced = 0"), Phase::AfterLists,
         syncGames},
        // Tickets settled here, sent with the games.
        {QStringLiteral("settlements"), statePending("settlements"), Phase::WithOwner, {}},
        // Deletions of records whose create the service never answered, until it has.
        {QStringLiteral("deletion_marks"),
         QStringLiteral("SELECT COUNT(*) FROM deletion_marks WHERE confirmed_at IS NULL"), Phase::WithOwner, {}},
    };
}

} // namespace

const QList<Store> &all()
{
    static const QList<Store> stores = build();
    return stores;
}

} // namespace syncedStores
