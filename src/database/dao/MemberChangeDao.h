#pragma once

#include <QList>
#include <QString>

#include <optional>

// One move of a member's khata made on this counter, as the "member_changes" table
// keeps it until the service has booked it.
struct MemberChange
{
    qint64 id = 0;
    qint64 memberId = 0; // local id
    QString kind; // "debit", "payment", "correction", "opening"
    qint64 amountPaisa = 0; // the signed move of the balance: a debit +, a payment −
    QString description;
    std::optional<qint64> ticketId; // a settlement's debit travels with the settlement
    QString idempotencyKey;
    QString state; // "pending", "sent", "refused"
};

// SQL of "member_changes". The shown balance (members.current_balance) is the service's
// last balance plus the pending changes of the member: whoever writes a change writes the
// balance in the same transaction.
class MemberChangeDao
{
public:
    static MemberChangeDao &instance();

    // A new pending change; its key is made from its row id. Inside the caller's transaction.
    MemberChange add(qint64 memberId, const QString &kind, qint64 amountPaisa, const QString &description = {},
                     std::optional<qint64> ticketId = std::nullopt) const;
    // The changes that go out on their own (not a settlement's debit), oldest first.
    QList<MemberChange> pendingToSend() const;
    // Every pending change of the member, a settlement's debit included.
    qint64 pendingPaisa(qint64 memberId) const;
    // Whether the member has any change the service has not booked yet.
    bool hasPending(qint64 memberId) const;
    // Sum of the member's changes ever made here that the service did not refuse.
    qint64 acceptedPaisa(qint64 memberId) const;
    std::optional<MemberChange> debitOfTicket(qint64 ticketId) const;
    int pendingCount() const;
    void markSent(qint64 id) const;
    void markRefused(qint64 id, const QString &reason) const;

private:
    MemberChangeDao() = default;
};
