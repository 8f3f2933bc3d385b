#include "core/session/KeychainSecretStore.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Jobs are deleted by us, after the result is read: a job that deletes itself on
// finish would be gone by the time the coroutine looks at its error.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobT>
QCoro::Task<SecretResult> runJob(JobT *rawJob, bool isRead)
{
    std::unique_ptr<JobT, JobDeleter> job(rawJob);
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);

    SecretResult r;
    switch (job->error()) {
    case QKeychain::NoError:
        r.found = isRead;
        if constexpr (std::is_same_v<JobT, QKeychain::ReadPasswordJob>)
            r.value = job->textData();
        break;
    case QKeychain::EntryNotFound:
        r.found = false; // a missing entry is an answer, not a failure
        break;
    default:
        r.ok = false;
        r.error = job->errorString();
        break;
    }
    co_return r;
}

} // namespace

std::unique_ptr<SecretStore> SecretStore::createPlatformStore()
{
    return std::make_unique<KeychainSecretStore>();
}

KeychainSecretStore::KeychainSecretStore(QString serviceName)
    : m_service(std::move(serviceName))
{}

QCoro::Task<SecretResult> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    co_return co_await runJob(job, true);
}

QCoro::Task<SecretResult> KeychainSecretStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await runJob(job, false);
}

QCoro::Task<SecretResult> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_return co_await runJob(job, false);
}
