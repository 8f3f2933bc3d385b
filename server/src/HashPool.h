#pragma once

#include "Http.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

// argon2id takes a fifth of a second and 64 MiB per hash. Hashes run here, on a few threads
// of their own, so the threads that answer requests keep answering every request that needs
// none; the rest of a handler (database, answer) runs back on the thread that took the
// request once the hash is done.
class HashPool : public QObject
{
    Q_OBJECT
public:
    // At most `threads` hashes at once; beyond `maxWaiting` more, requests are turned away (503).
    HashPool(int threads, int maxWaiting, QObject *parent = nullptr);
    ~HashPool() override;

    // A deferred answer: `work` runs on a hashing thread (it must not touch the database),
    // then `then` turns its result into the answer on the thread that asked. An ApiError
    // thrown by `then` becomes the error answer. Throws ApiError(503) when the queue is full.
    template <typename T>
    Reply run(std::function<T()> work, std::function<Reply(T)> then)
    {
        std::shared_ptr<Place> place = take();
        Reply reply;
        reply.deferred = [this, place, work = std::move(work),
                          then = std::move(then)](std::function<void(Reply)> done) {
            auto result = std::make_shared<T>();
            submit(
                place, [work, result] { *result = work(); },
                [then, result, done] { done(guarded([&] { return then(std::move(*result)); })); });
        };
        return reply;
    }

    // Hashes running or waiting.
    int waiting() const { return m_pending.load(); }

    // Drops the hashes still waiting and waits for the running ones. Before the threads
    // that asked for them end: a running hash hands its answer to the thread that asked.
    void stop();

    // Keeps a place in the queue for the request this thread is answering, or throws
    // ApiError(503) when there is none. Handlers that count an attempt before hashing ask
    // first, so a request the service was too busy to judge is never counted as a wrong
    // guess, even when requests on other threads fill the queue meanwhile. run() takes the
    // place kept; releaseUnused() gives back one the request did not use.
    void admit();
    void releaseUnused();

private:
    // One place in the queue, given back when the last holder lets go of it.
    struct Place
    {
        explicit Place(HashPool *pool)
            : pool(pool)
        {}
        ~Place() { pool->m_pending.fetch_sub(1); }
        HashPool *pool;
    };

    std::shared_ptr<Place> take();
    std::shared_ptr<Place> reserve();
    void submit(std::shared_ptr<Place> place, std::function<void()> work, std::function<void()> finish);
    static Reply guarded(const std::function<Reply()> &make);

    QThreadPool m_pool;
    int m_maxPending;
    std::atomic<int> m_pending = 0;
};
