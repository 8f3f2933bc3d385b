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
    Reply updatePassword(Request &r);
    Reply updatePin(Request &r);
    Reply updateClub(Request &r);

    void writeOutbox(const QString &to, const QString &subject, const QString &text);

    ServiceContext &m_ctx;
    AccountStore &m_accounts;
    Storage &m_storage;
    HashPool &m_hashes;
    AttemptLimiter &m_limits;
};
