#pragma once

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>

// One first-load fetch at a time. A store whose local list is empty fills it from
// the service; a second caller that comes while that fetch runs waits for it and
// shares its outcome (its error too) instead of inserting the service's rows again.
// The fetch is forgotten when it ends, so the next empty list tries again.
class FirstLoadGuard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isRunning() const { return static_cast<bool>(m_current); }

    // Starts fetch() when none is running, otherwise joins the running one.
    // Rethrows the fetch's error to every caller.
    QCoro::Task<> runOrJoin(std::function<QCoro::Task<>()> fetch);

signals:
    void finished();

private:
    struct Round
    {
        bool done = false;
        std::exception_ptr error;
    };

    QCoro::Task<> run(QCoro::Task<> fetch, std::shared_ptr<Round> round);

    std::shared_ptr<Round> m_current;
};
