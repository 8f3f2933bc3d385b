/*
 * Declares the secret store whose read, write and remove each run a QtKeychain job under one
 * service name, held for the object's lifetime.
 */
#pragma once

#include "core/session/SecretStore.h"

// The platform's secret store through QtKeychain.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString serviceName = QStringLiteral("Tavrel"));

    QCoro::Task<SecretResult> read(QString key) override;
    QCoro::Task<SecretResult> write(QString key, QString value) override;
    QCoro::Task<SecretResult> remove(QString key) override;

private:
    QString m_service;
};
