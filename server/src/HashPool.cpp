#include "HashPool.h"

#include <QDebug>

#include <exception>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// A hash takes a core for a fifth of a second. On a machine with few cores, threads of equal
// weight would make every request wait for the hashes around it; the hashing threads yield
// instead (still getting a tenth of a busy core each, so sign-ins go on under load).
void yieldToRequests()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    }
#endif
}

} // namespace

HashPool::HashPool(int threads, int maxWaiting, QObject *parent)
    : QObject(parent)
    , m_maxPending(qMax(1, threads) + qMax(0, maxWaiting))
{
    m_pool.setMaxThreadCount(qMax(1, threads));
    // Each hash takes 64 MiB; a thread that waited a while may give its memory back.
    m_pool.setExpiryTimeout(30000);
}

HashPool::~HashPool()
{
    m_pool.waitForDone();
}

void HashPool::admit() const
{
    if (m_pending >= m_maxPending)
        throw ApiError(503, QStringLiteral("The service is busy. Please try again in a moment.")).withRetryAfter(2);
}

void HashPool::submit(std::function<void()> work, std::function<void()> finish)
{
    ++m_pending;
    m_pool.start([this, work = std::move(work), finish = std::move(finish)] {
        yieldToRequests();
        try {
            work();
        } catch (const std::exception &e) {
            qWarning().noquote() << "[SERVICE] hashing failed:" << e.what();
        }
        // Back on the event loop; dropped with the pool if the service is going away.
        QMetaObject::invokeMethod(
            this,
            [this, finish] {
                --m_pending;
                finish();
            },
            Qt::QueuedConnection);
    });
}

Reply HashPool::guarded(const std::function<Reply()> &make)
{
    try {
        return make();
    } catch (const ApiError &e) {
        return http::fromError(e);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[SERVICE] unexpected failure after hashing:" << e.what();
        return http::error(500, QStringLiteral("Server error"));
    }
}
