#pragma once

#include "Http.h"

class AccountStore;
class Router;
class ServiceContext;
class Storage;

// Sign-in, password recovery and the club profile: login, logout, account check, forgot and
// reset password, user data, password, PIN and club updates.
class AccountsApi
{
public:
    AccountsApi(ServiceContext &ctx, AccountStore &accounts, Storage &storage)
        : m_ctx(ctx), m_accounts(accounts), m_storage(storage) {}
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
};
