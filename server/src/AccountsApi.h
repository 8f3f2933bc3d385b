#pragma once

#include "Http.h"

class AccountStore;
class AttemptLimiter;
class HashPool;
class Router;
class ServiceContext;
class Storage;

// Sign-in, password recovery and the club profile: login, logout, account check, forgot and
// reset password, user data, password, PIN and club updates.
class AccountsApi
{
public:
    AccountsApi(ServiceContext &ctx, AccountStore &accounts, Storage &storage, HashPool &hashes, AttemptLimiter &limits)
        : m_ctx(ctx)
        , m_accounts(accounts)
        , m_storage(storage)
        , m_hashes(hashes)
        , m_limits(limits)
    {}
    void registerRoutes(Router &router);

private:
    Reply login(Request &r);
    Reply logout(Request &r);
    Reply accountExists(Request &r);
    Reply forgotPassword(Request &r);
    Reply resetPasswordForm(Request &r);
    Reply resetPassword(Request &r);
    Reply userData(Request &r);
    Reply sessions(Request &r);
    Reply endSession(Request &r);
    Reply updatePassword(Request &r);
    Reply updatePin(Request &r);
    Reply updateClub(Request &r);

    void writeOutbox(const QString &to, const QString &subject, const QString &text);
    // Tells the account's address that its password was changed, whoever changed it.
    void notifyPasswordChange(qint64 accountId);

    // Password guesses are limited per account and client address, and per account from
    // anywhere unless the client signed in to the account lately (so guesses from elsewhere
    // never keep the club's own counters out). checkGuess throws 429 while the client waits;
    // countGuess counts a try before its check; rightGuess takes it back once it proved right.
    void checkGuess(const QString &key, const QString &client, qint64 accountId, const QString &message);
    void countGuess(const QString &key, const QString &client);
    void rightGuess(const QString &key, const QString &client, qint64 accountId);

    ServiceContext &m_ctx;
    AccountStore &m_accounts;
    Storage &m_storage;
    HashPool &m_hashes;
    AttemptLimiter &m_limits;
};
