#pragma once

#include "database/sync/SyncedStores.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

// Brings every store and the service together in one go, as the table of synced
// stores says: the lists (tables, price lists, expenses, members, products) side by
// side, then the games, sent and pulled (they name tables, members and products). One
// run at a time; a second request while one runs is refused.
class SyncService : public QObject
{
    Q_OBJECT
public:
    static SyncService &instance();

    // False at once while a run is busy. Otherwise runs the five list
    // synchronisations at the same time, then the games', and returns true once all
    // have ended. Should one of them
    // raise, the others are still waited for, then busy is cleared and the first
    // error reaches the caller.
    QCoro::Task<bool> syncAll();
    bool isBusy() const { return m_busy; }

    using Run = std::function<QCoro::Task<>()>;
    // Tests put their own runs in place of the stores' (games included, all side by
    // side); nullopt restores them.
    void setRunsForTesting(std::optional<std::vector<Run>> runs) { m_testRuns = std::move(runs); }

signals:
    // A run has ended, whether or not all of it went through: the stores may now
    // hold what it pulled, and whoever shows them reads them again.
    void finished();

private:
    SyncService() = default;

    // The stores' runs of one phase (the test's runs stand for the lists).
    std::vector<Run> runs(syncedStores::Phase phase) const;

    bool m_busy = false;
    std::optional<std::vector<Run>> m_testRuns;
};
