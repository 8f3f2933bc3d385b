#pragma once

#include <QString>

#include <optional>

// The club PIN kept on this device for each signed-in user, only ever as an
// argon2id hash (in the users table).
class PinRepository
{
public:
    // A PIN as the service sends it can be kept: a plain PIN, or a hash this program
    // can check. A text that looks like a hash of another kind cannot.
    static bool canKeep(const QString &pin);
    // Keeps the PIN for the user: a hash as it is, a plain PIN hashed first. A user
    // without a row gets one with the given name, e-mail and role. Throws when the
    // store or the hashing fails.
    void keep(qint64 userId, const QString &pin, const QString &username, const QString &email,
              const QString &role) const;
    // The kept hash, none when the user has none (a blank one counts as none).
    // Throws when the store cannot be read.
    std::optional<QString> hashOf(qint64 userId) const;
    // True when the PIN matches the kept hash.
    static bool matches(const QString &pin, const QString &hash);
};
