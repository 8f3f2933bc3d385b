/*
 * Writes settlements as pending and moves them to sent or refused, with the ticket id as the key
 * for lookups and updates alike. Rows read back go through one mapper over a shared column list,
 * which leaves out the refusal reason and the creation time. The idempotency key comes ready-made
 * from the caller, so a single insert is enough.
 */
#include "database/dao/SettlementDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/dao/DaoSql.h"

namespace {

const QString kColumns = QStringLiteral("ticket_id, payment_mode, member_id, amount_paisa, idempotency_key, state");

// Values are taken by column name, so a field added here needs its column in kColumns as well;
// without it the field would read as 0 or empty text.
Settlement settlementOf(const QVariantMap &row)
{
    Settlement s;
    s.ticketId = row.value(QStringLiteral("ticket_id")).toLongLong();
    s.paymentMode = row.value(QStringLiteral("payment_mode")).toString();
    // Without this test a settlement with no member would come back as one of member 0.
    if (!row.value(QStringLiteral("member_id")).isNull())
        s.memberId = row.value(QStringLiteral("member_id")).toLongLong();
    s.amountPaisa = row.value(QStringLiteral("amount_paisa")).toLongLong();
    s.idempotencyKey = row.value(QStringLiteral("idempotency_key")).toString();
    s.state = row.value(QStringLiteral("state")).toString();
    return s;
}

} // namespace

SettlementDao &SettlementDao::instance()
{
    static SettlementDao dao;
    return dao;
}

// The state inside s is ignored: the row starts as pending whatever the struct says. A missing
// member is bound as NULL.
void SettlementDao::add(const Settlement &s) const
{
    daosql::run(QStringLiteral("INSERT INTO settlements (ticket_id, payment_mode, member_id, amount_paisa, "
                               "idempotency_key, state, created_at) VALUES (?, ?, ?, ?, ?, 'pending', ?)"),
                {s.ticketId, s.paymentMode, s.memberId ? QVariant(*s.memberId) : QVariant(), s.amountPaisa,
                 s.idempotencyKey, format::isoTimestamp(Clock::now())});
}

std::optional<Settlement> SettlementDao::byTicket(qint64 ticketId) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT %1 FROM settlements WHERE ticket_id = ?").arg(kColumns),
                              {ticketId});
    const QList<QVariantMap> rows = daosql::rows(q);
    if (rows.isEmpty())
        return std::nullopt;
    return settlementOf(rows.first());
}

// The ticket id breaks ties between equal timestamps, so the order stays the same from one call to
// the next.
QList<Settlement> SettlementDao::pending() const
{
    QSqlQuery q = daosql::run(
        QStringLiteral("SELECT %1 FROM settlements WHERE state = 'pending' ORDER BY created_at ASC, ticket_id ASC")
            .arg(kColumns));
    QList<Settlement> list;
    for (const QVariantMap &row : daosql::rows(q))
        list.append(settlementOf(row));
    return list;
}

int SettlementDao::pendingCount() const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE state = 'pending'"));
    return q.next() ? q.value(0).toInt() : 0;
}

void SettlementDao::markSent(qint64 ticketId) const
{
    daosql::run(QStringLiteral("UPDATE settlements SET state = 'sent', reason = NULL WHERE ticket_id = ?"), {ticketId});
}

// A refused row drops out of pending and pendingCount, while byTicket still returns it with its
// new state.
void SettlementDao::markRefused(qint64 ticketId, const QString &reason) const
{
    daosql::run(QStringLiteral("UPDATE settlements SET state = 'refused', reason = ? WHERE ticket_id = ?"),
                {reason, ticketId});
}
