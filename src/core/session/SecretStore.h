#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

// Result of a secret-store call. `ok` false means the store could not be reached
// or refused; `found` tells a missing entry from an empty one on a read.
struct SecretResult
{
    bool ok = true;
    bool found = false;
    QString value;
    QString error;
};

// The platform's encrypted store for secrets (the access token).
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<SecretResult> read(QString key) = 0;
    virtual QCoro::Task<SecretResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<SecretResult> remove(QString key) = 0;

    // QtKeychain: Credential Manager, Keychain or Secret Service.
    static std::unique_ptr<SecretStore> createPlatformStore();
};
