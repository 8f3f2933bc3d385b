#include "HashPool.h"

#include <QDebug>
#include <QThread>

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
    stop();
}

void HashPool::stop()
{
    // The service is stopping: hashes not yet begun are dropped (their places with them)
    // rather than made for nobody; the ones under way end and hand in their answers.
    m_pool.clear();
    m_pool.waitForDone();
}

namespace {

// The place a handler kept with admit(), until run() takes it or the request ends.
thread_local std::shared_ptr<void> t_kept;
thread_local const HashPool *t_keptBy = nullptr;

} // namespace

std::shared_ptr<HashPool::Place> HashPool::reserve()
{
    // Taken and checked in one step: requests on other threads may be asking at the same time.
    if (m_pending.fetch_add(1) >= m_maxPending) {
        m_pending.fetch_sub(1);
        throw ApiError(503, QStringLiteral("The service is busy. Please try again in a moment.")).withRetryAfter(2);
    }
    return std::make_shared<Place>(this);
}

void HashPool::admit()
{
    if (t_kept && t_keptBy == this)
        return;
    t_kept = reserve();
    t_keptBy = this;
}

void HashPool::releaseUnused()
{
    if (t_keptBy == this) {
        t_kept.reset();
        t_keptBy = nullptr;
    }
}

std::shared_ptr<HashPool::Place> HashPool::take()
{
    if (t_kept && t_keptBy == this) {
        auto place = std::static_pointer_cast<Place>(t_kept);
        t_kept.reset();
        t_keptBy = nullptr;
        return place;
    }
    return reserve();
}

void HashPool::submit(std::shared_ptr<Place> place, std::function<void()> work, std::function<void()> finish)
{
    // Lives on the asking thread until the answer is made there. Should that thread end
    // first (the service stopping), it goes with the thread, and with it the answer that
    // nobody would make. The service stops this pool before those threads, so no hash is
    // still running to hand an answer in by then.
    auto *inbox = new QObject;
    QObject::connect(QThread::currentThread(), &QThread::finished, inbox, &QObject::deleteLater);
    m_pool.start([place = std::move(place), inbox, work = std::move(work), finish = std::move(finish)]() mutable {
        yieldToRequests();
        try {
            work();
        } catch (const std::exception &e) {
            qWarning().noquote() << "[SERVICE] hashing failed:" << e.what();
        }
        place.reset();
        QMetaObject::invokeMethod(
            inbox,
            [inbox, finish] {
                finish();
                inbox->deleteLater();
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
