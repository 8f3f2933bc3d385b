#pragma once

#include "Http.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

// argon2id takes a fifth of a second and 64 MiB per hash. Hashes run here, on a few worker
// threads, so the event loop keeps answering every request that needs none; the rest of a
// handler (database, answer) runs back on the event loop once the hash is done.
class HashPool : public QObject
{
    Q_OBJECT
public:
    // At most `threads` hashes at once; beyond `maxWaiting` more, requests are turned away (503).
    HashPool(int threads, int maxWaiting, QObject *parent = nullptr);
    ~HashPool() override;

    // A deferred answer: `work` runs on a worker thread (it must not touch the database),
    // then `then` turns its result into the answer on the event loop. An ApiError thrown by
    // `then` becomes the error answer.
    template <typename T>
    Reply run(std::function<T()> work, std::function<Reply(T)> then)
    {
        admit();
        Reply reply;
        reply.deferred = [this, work = std::move(work), then = std::move(then)](std::function<void(Reply)> done) {
            auto result = std::make_shared<T>();
            submit([work, result] { *result = work(); },
                   [then, result, done] { done(guarded([&] { return then(std::move(*result)); })); });
        };
        return reply;
    }

    int waiting() const { return m_pending; }

    // Throws ApiError(503) when a hash would be turned away now. Handlers that count an
    // attempt before hashing ask first, so a request the service was too busy to judge
    // is never counted as a wrong guess.
    void admit() const;

private:
    void submit(std::function<void()> work, std::function<void()> finish);
    static Reply guarded(const std::function<Reply()> &make);

    QThreadPool m_pool;
    int m_maxPending;
    int m_pending = 0;
};
