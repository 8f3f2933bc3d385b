#pragma once

#include "core/session/SecretStore.h"

#include <QHash>

// Secrets kept in memory only: unit tests, and a stand-in that can play an
// unreachable store.
class MemorySecretStore : public SecretStore
{
public:
    QCoro::Task<SecretResult> read(QString key) override;
    QCoro::Task<SecretResult> write(QString key, QString value) override;
    QCoro::Task<SecretResult> remove(QString key) override;

    void setReachable(bool reachable) { m_reachable = reachable; }
    QHash<QString, QString> &entries() { return m_entries; }

private:
    QHash<QString, QString> m_entries;
    bool m_reachable = true;
};
