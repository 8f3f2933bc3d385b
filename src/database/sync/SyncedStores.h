#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

// Every store kept in step with the service, in one table: the synchronisation runs
// what it lists, and the count of changes waiting to be sent reads what it lists.
namespace syncedStores {

enum class Phase {
    // Run side by side, first.
    Lists,
    // Run after the lists, one after the other: games name tables, members and products
    // by the service's ids, so those are there first.
    AfterLists,
    // Sent by the run of the store it belongs to (a member's money moves with the
    // members' run); counted, not run on its own.
    WithOwner,
};

struct Store
{
    QString table; // the local table
    // What of it waits to be sent, counted in SQL over the table.
    QString pending;
    Phase phase;
    std::function<QCoro::Task<>()> run; // none for Phase::WithOwner
};

const QList<Store> &all();

} // namespace syncedStores
