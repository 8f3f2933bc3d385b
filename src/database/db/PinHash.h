#pragma once

#include <QString>

// One-way form of the club PIN kept in users.pin. The stored text is a libsodium
// argon2id string: algorithm, cost parameters and a random salt travel with the
// hash, so a check needs nothing but the stored text.
class PinHash
{
public:
    PinHash() = delete;

    // A new salted hash of the PIN; two calls give different texts. Throws
    // std::runtime_error only when the hash cannot be computed (out of memory).
    static QString hash(const QString &pin);

    // True when the PIN matches the stored hash. A blank, plain-text or damaged
    // stored value never matches.
    static bool verify(const QString &pin, const QString &stored);

    // True when the text is an argon2id hash this program can keep and check as it is: the
    // club service sends the PIN in that form. Costs beyond what a counter PC can afford to
    // check (more than 256 MiB or 16 passes) do not count.
    static bool isHash(const QString &text);
};
