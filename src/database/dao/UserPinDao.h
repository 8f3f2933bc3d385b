#pragma once

#include <QString>

#include <optional>

// The club PIN of each signed-in user, in the "users" table keyed by server_id =
// the user's id. Only ever a hash goes in or comes out: hashing and checking
// belong to the caller (PinHash).
class UserPinDao
{
public:
    static UserPinDao &instance();

    // The stored hash, or none when the user has no row or a blank one.
    std::optional<QString> getPinHash(qint64 userId) const;

    // Writes the hash into the user's row (and the update time); a user without a
    // row gets one with the given name, e-mail and role, "active" and synced.
    void savePinHash(qint64 userId, const QString &pinHash, const QString &username, const QString &email,
                     const QString &role) const;

    UserPinDao(const UserPinDao &) = delete;
    UserPinDao &operator=(const UserPinDao &) = delete;

private:
    UserPinDao() = default;
};
