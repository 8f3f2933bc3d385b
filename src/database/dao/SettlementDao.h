#pragma once

#include <QList>
#include <QString>

#include <optional>

// A ticket settled on this counter, as "settlements" keeps it until the service has
// taken it (or refused it: settled at another counter first).
struct Settlement
{
    qint64 ticketId = 0;
    QString paymentMode; // "cash" or "khata"
    std::optional<qint64> memberId; // local id, khata only
    qint64 amountPaisa = 0;
    QString idempotencyKey;
    QString state; // "pending", "sent", "refused"
};

// SQL of "settlements".
class SettlementDao
{
public:
    static SettlementDao &instance();

    // Inside the caller's transaction. Throws when the ticket has a settlement already.
    void add(const Settlement &settlement) const;
    std::optional<Settlement> byTicket(qint64 ticketId) const;
    QList<Settlement> pending() const; // oldest first
    int pendingCount() const;
    void markSent(qint64 ticketId) const;
    void markRefused(qint64 ticketId, const QString &reason) const;

private:
    SettlementDao() = default;
};
