#pragma once

#include <QString>

class ServiceContext;

// Counts failed guesses (passwords, PINs) and requests that must stay rare (reset links), per
// account and per client address, in the database so that a restart forgets nothing. After a
// few free failures each further one makes the next attempt wait longer (1 s, 2 s, 4 s, ...);
// at `lockAfter` failures the key is locked for `lockSeconds`, and every failure after that
// locks it again, until a success resets it or `forgetAfter` passes without a failure.
class AttemptLimiter
{
public:
    struct Policy
    {
        int freeFailures;
        int lockAfter;
        int lockSeconds;
        int forgetAfter;
        int firstDelay = 1;
    };

    explicit AttemptLimiter(ServiceContext &ctx)
        : m_ctx(ctx)
    {}

    // Seconds until the key may try again; 0 when it may now.
    int waitSeconds(const QString &scope, const QString &key) const;
    // Counts one failure and answers the seconds the key must now wait.
    int recordFailure(const QString &scope, const QString &key, const Policy &policy);
    void reset(const QString &scope, const QString &key);
    // Takes back one failure counted ahead of a check that then succeeded; any wait already
    // set stays.
    void forgive(const QString &scope, const QString &key);

    // Throws ApiError(429) with `message` (its %1: "N seconds" / "N minutes") while the key waits.
    void check(const QString &scope, const QString &key, const QString &message) const;

    static QString waitText(int seconds);

private:
    ServiceContext &m_ctx;
};

// The limits the service applies.
namespace limits {
// Wrong passwords of one account from one client address: only that address waits.
inline const AttemptLimiter::Policy kPasswordPerClient{5, 10, 15 * 60, 24 * 3600};
// Wrong passwords of one account from anywhere: guesses spread over many addresses slow down
// (never beyond 15 minutes between tries), except from an address the account signed in
// from lately, so a guesser cannot keep the club out.
inline const AttemptLimiter::Policy kPasswordPerAccount{10, 20, 15 * 60, 24 * 3600};
inline const AttemptLimiter::Policy kLoginPerAddress{20, 50, 15 * 60, 3600};
// Asking whether an account exists tells who has one: as rare as sign-ins.
inline const AttemptLimiter::Policy kAccountCheckPerAddress{20, 50, 15 * 60, 3600};
inline const AttemptLimiter::Policy kPinPerAccount{3, 10, 60 * 60, 24 * 3600};
inline const AttemptLimiter::Policy kResetPerEmail{3, 3, 60 * 60, 60 * 60, 0};
inline const AttemptLimiter::Policy kResetPerAddress{10, 10, 60 * 60, 60 * 60, 0};
} // namespace limits
