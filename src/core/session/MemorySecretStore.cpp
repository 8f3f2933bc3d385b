/*
 * Answers the secret-store calls from a hash in memory. Each call checks the reachable switch
 * first, so an unreachable store reports failure and leaves its entries untouched.
 */
#include "core/session/MemorySecretStore.h"

namespace {
SecretResult unreachable()
{
    SecretResult r;
    r.ok = false;
    r.error = QStringLiteral("secret store unreachable");
    return r;
}
} // namespace

QCoro::Task<SecretResult> MemorySecretStore::read(QString key)
{
    if (!m_reachable)
        co_return unreachable();
    SecretResult r;
    r.found = m_entries.contains(key);
    // A missing key gives an empty value here, so `found` is what tells it from a stored empty
    // string.
    r.value = m_entries.value(key);
    co_return r;
}

QCoro::Task<SecretResult> MemorySecretStore::write(QString key, QString value)
{
    if (!m_reachable)
        co_return unreachable();
    m_entries.insert(key, value);
    co_return SecretResult{};
}

QCoro::Task<SecretResult> MemorySecretStore::remove(QString key)
{
    if (!m_reachable)
        co_return unreachable();
    m_entries.remove(key);
    co_return SecretResult{};
}
