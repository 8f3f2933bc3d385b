/*
 * Runs coroutines nobody awaits, counting each in before its first step and out once it has ended
 * or failed, so that a waiter can sleep until the count is back at zero.
 */
#include "database/repositories/BackgroundTasks.h"

#include "core/network/ApiException.h"

#include <QCoroSignal>
#include <QtDebug>

void BackgroundTasks::start(QCoro::Task<> step, QString what)
{
    // The returned task is dropped on purpose: the coroutine runs on by itself.
    guarded(std::move(step), std::move(what));
}

QCoro::Task<> BackgroundTasks::guarded(QCoro::Task<> step, QString what)
{
    ++m_running;
    try {
        co_await std::move(step);
    } catch (const ApiException &e) {
        qDebug().noquote() << QStringLiteral("[SYNC] %1 not sent: %2").arg(what, e.message());
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[SYNC ERROR] %1: %2").arg(what, QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[SYNC ERROR] %1: unknown failure").arg(what);
    }
    if (--m_running == 0)
        emit idle();
}

QCoro::Task<> BackgroundTasks::waitForIdle()
{
    // Checked again after each wake, since another step may have started between the signal and
    // this resumption.
    while (m_running > 0)
        co_await qCoro(this, &BackgroundTasks::idle);
}
