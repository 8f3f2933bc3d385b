#pragma once

#include <QObject>

#include <functional>

// What a sync button needs from a state object, as plain functions, so one
// button serves every list holder (members, products, expenses, tables, …):
//
//   button->setSource(SyncSource::of(provider));          // changed(), isSyncing(),
//                                                          // unsyncedCount(), syncNow()
//   button->setSource({.isSyncing = …, .unsyncedCount = …, .syncNow = …,
//                      .subscribe = …});                   // anything else
struct SyncSource
{
    std::function<bool()> isSyncing;
    std::function<int()> unsyncedCount;
    // Starts a synchronisation; the state object reports its progress itself.
    std::function<void()> syncNow;
    // Calls `onChange` in `context` whenever the state object notifies.
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> onChange)> subscribe;

    bool isValid() const { return isSyncing && unsyncedCount && syncNow && subscribe; }

    // A state object with the usual names: isSyncing(), unsyncedCount(),
    // syncNow() (a task that runs by itself) and the changed() signal.
    template <typename Provider>
    static SyncSource of(Provider *provider)
    {
        return SyncSource{
            .isSyncing = [provider] { return provider->isSyncing(); },
            .unsyncedCount = [provider] { return int(provider->unsyncedCount()); },
            .syncNow = [provider] { provider->syncNow(); },
            .subscribe =
                [provider](QObject *context, std::function<void()> onChange) {
                    return QObject::connect(provider, &Provider::changed, context, std::move(onChange));
                },
        };
    }
};
