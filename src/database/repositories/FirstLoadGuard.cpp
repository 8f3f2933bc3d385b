/*
 * Lets overlapping callers share one fetch: the first runs it, later ones wait on the same round,
 * and a stored error reaches them all.
 */
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroSignal>

QCoro::Task<> FirstLoadGuard::runOrJoin(std::function<QCoro::Task<>()> fetch)
{
    // This copy keeps the round readable after run() has reset m_current.
    std::shared_ptr<Round> round = m_current;
    if (!round) {
        round = std::make_shared<Round>();
        m_current = round;
        co_await run(fetch(), round);
    }
    while (!round->done)
        co_await qCoro(this, &FirstLoadGuard::finished);
    if (round->error)
        std::rethrow_exception(round->error);
}

QCoro::Task<> FirstLoadGuard::run(QCoro::Task<> fetch, std::shared_ptr<Round> round)
{
    try {
        co_await std::move(fetch);
    } catch (...) {
        round->error = std::current_exception();
    }
    round->done = true;
    if (m_current == round)
        m_current.reset();
    emit finished();
}
