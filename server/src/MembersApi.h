#pragma once

#include "Http.h"

#include <QJsonArray>

#include <optional>

class Router;
class ServiceContext;

// Members and their khata: the running balance and the ledger the service alone writes.
class MembersApi
{
public:
    explicit MembersApi(ServiceContext &ctx)
        : m_ctx(ctx)
    {}
    void registerRoutes(Router &router);

    QJsonObject fetch(qint64 clubId, qint64 id) const; // 404 when not the club's
    // Raises the member's balance by `amount` with a ledger line under `key`, inside the
    // caller's transaction (the row is locked until it ends).
    void charge(qint64 clubId, qint64 memberId, double amount, const QString &description, const QString &key);

private:
    Reply list(Request &r);
    Reply show(Request &r);
    Reply create(Request &r);
    Reply update(Request &r);
    Reply remove(Request &r);
    Reply payment(Request &r);
    // One move of a member's balance (a debit, a payment, a correction, an opening
    // balance), booked once per key.
    Reply change(Request &r);

    double balanceOf(qint64 clubId, qint64 id) const; // 404 when not the club's
    QJsonArray ledgerOf(qint64 clubId, qint64 id) const; // newest first
    // Books a move: its ledger line, the balance it leaves and the member's change number.
    // The member's row is this transaction's already (balanceOf). With `answer`, the member
    // as it now stands, ledger and all.
    // None, with nothing written, when a ledger line already carries `key`.
    std::optional<QJsonObject> book(qint64 clubId, qint64 memberId, const QString &type, double amount,
                                    const QString &description, double newBalance, const std::optional<QString> &key,
                                    bool answer);
    // The answer to a move sent again with the `key` of one booked before on this member
    // (`message` as then); none when no line carries it; 422 `othersKey` when another
    // member's line does.
    std::optional<Reply> bookedBefore(qint64 clubId, qint64 memberId, const std::optional<QString> &key,
                                      const QString &message, const QString &othersKey) const;
    bool namedByUnpaidGame(qint64 clubId, qint64 memberId) const;
    // False, with nothing written, when a line already carries `key`.
    bool addEntry(qint64 clubId, qint64 memberId, const QString &type, double amount, const QString &description,
                  double balanceAfter, const std::optional<QString> &key = std::nullopt);

    ServiceContext &m_ctx;
};
