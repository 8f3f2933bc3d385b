/*
 * Answers whether the reachability host resolves to an address. isConnected() starts a system
 * lookup, whose callback stores the result in a heap-allocated watcher and signals it, and the
 * coroutine waits for that signal up to the limit.
 */
#include "core/network/ConnectivityService.h"

#include "core/AppConfig.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QObject>

namespace {

// Carries the answer of one name lookup to the waiting coroutine. The answer may
// come before the coroutine starts waiting, so it is also kept.
class LookupWatcher : public QObject
{
    Q_OBJECT
public:
    std::optional<bool> answer;

    void deliver(const QHostInfo &info)
    {
        bool any = false;
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress &address : info.addresses())
                any = any || !address.isNull();
        }
        // Stored before the signal, because the coroutine woken by it reads this value.
        answer = any;
        emit answered();
    }

signals:
    void answered();
};

} // namespace

ConnectivityService &ConnectivityService::instance()
{
    static ConnectivityService service;
    return service;
}

void ConnectivityService::setLookupLimitForTesting(std::optional<std::chrono::milliseconds> limit)
{
    m_limit = limit.value_or(kLookupLimit);
}

QCoro::Task<bool> ConnectivityService::isConnected()
{
    if (m_override)
        co_return *m_override;
    const QString host = AppConfig::current().effectiveReachabilityHost();
    // Without a host there is nothing to look up, which counts as offline.
    if (host.isEmpty())
        co_return false;

    auto *watcher = new LookupWatcher;
    const int lookupId = QHostInfo::lookupHost(host, watcher,
                                               [watcher](const QHostInfo &info) { watcher->deliver(info); });
    // Waiting for a signal that has already fired would last the whole limit, so the stored answer
    // is checked first.
    if (!watcher->answer)
        co_await qCoro(watcher, &LookupWatcher::answered, m_limit);
    const bool connected = watcher->answer.value_or(false);
    if (!watcher->answer)
        QHostInfo::abortHostLookup(lookupId);
    // Deletion is deferred because this code may be running inside the watcher's own signal.
    watcher->deleteLater();
    co_return connected;
}

#include "ConnectivityService.moc"
