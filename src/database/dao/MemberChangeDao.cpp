/*
 * Stores khata moves as pending rows and later turns them into sent or refused ones by id. A new
 * row is written in two steps, because its idempotency key is built from the id that the insert
 * hands out. Sums are taken in SQL over the signed amounts, while whole rows come back through one
 * mapper that fits the shared column list. No transaction is opened here, so the two steps of add
 * hold together only inside the caller's.
 */
#include "database/dao/MemberChangeDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/IdempotencyKey.h"
#include "database/dao/DaoSql.h"

#include <QUuid>

namespace {

// Reads by column name, so kColumns may change its order, but a name missing there would read as 0
// or empty text without an error.
MemberChange changeOf(const QVariantMap &row)
{
    MemberChange c;
    c.id = row.value(QStringLiteral("id")).toLongLong();
    c.memberId = row.value(QStringLiteral("member_id")).toLongLong();
    c.kind = row.value(QStringLiteral("kind")).toString();
    c.amountPaisa = row.value(QStringLiteral("amount_paisa")).toLongLong();
    c.description = row.value(QStringLiteral("description")).toString();
    // A NULL converts to 0, which would look like a real ticket id; the test keeps it as no
    // ticket.
    if (!row.value(QStringLiteral("ticket_id")).isNull())
        c.ticketId = row.value(QStringLiteral("ticket_id")).toLongLong();
    c.idempotencyKey = row.value(QStringLiteral("idempotency_key")).toString();
    c.state = row.value(QStringLiteral("state")).toString();
    return c;
}

const QString kColumns = QStringLiteral(
    "id, member_id, kind, amount_paisa, description, ticket_id, idempotency_key, state");

} // namespace

MemberChangeDao &MemberChangeDao::instance()
{
    static MemberChangeDao dao;
    return dao;
}

MemberChange MemberChangeDao::add(qint64 memberId, const QString &kind, qint64 amountPaisa, const QString &description,
                                  std::optional<qint64> ticketId) const
{
    // The key names the row, which has no id until it is inserted: a placeholder
    // that cannot meet another row's key holds its place meanwhile.
    QSqlQuery insert = daosql::run(
        QStringLiteral("INSERT INTO member_changes (member_id, kind, amount_paisa, description, ticket_id, "
                       "idempotency_key, state, created_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?)"),
        {memberId, kind, amountPaisa, description.isEmpty() ? QVariant() : QVariant(description),
         ticketId ? QVariant(*ticketId) : QVariant(), QUuid::createUuid().toString(QUuid::WithoutBraces),
         format::isoTimestamp(Clock::now())});
    // The id is taken from the insert's own query. The key made from it replaces the placeholder,
    // and the returned object carries that final key without reading the row back.
    const qint64 id = insert.lastInsertId().toLongLong();
    const QString key = idempotency::keyFor(QStringLiteral("member_change"), id);
    daosql::run(QStringLiteral("UPDATE member_changes SET idempotency_key = ? WHERE id = ?"), {key, id});
    return MemberChange{id, memberId, kind, amountPaisa, description, ticketId, key, QStringLiteral("pending")};
}

QList<MemberChange> MemberChangeDao::pendingToSend() const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT %1 FROM member_changes WHERE state = 'pending' AND ticket_id IS "
                                             "NULL ORDER BY id ASC")
                                  .arg(kColumns));
    QList<MemberChange> list;
    for (const QVariantMap &row : daosql::rows(q))
        list.append(changeOf(row));
    return list;
}

// SUM over no rows is NULL, hence the COALESCE to 0. The signs do the netting: a pending debit of
// 5000 and a pending payment of -2000 give 3000.
qint64 MemberChangeDao::pendingPaisa(qint64 memberId) const
{
    QSqlQuery q = daosql::run(
        QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM member_changes WHERE member_id = ? AND state = "
                       "'pending'"),
        {memberId});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Asks for rows, not for a sum: pending moves of 500 and -500 add up to 0 in pendingPaisa and
// still count as pending here.
bool MemberChangeDao::hasPending(qint64 memberId) const
{
    QSqlQuery q = daosql::run(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM member_changes WHERE member_id = ? AND state = 'pending')"),
        {memberId});
    return q.next() && q.value(0).toBool();
}

// Pending and sent moves both count: 300 pending, 200 sent and 1000 refused give 500.
qint64 MemberChangeDao::acceptedPaisa(qint64 memberId) const
{
    QSqlQuery q = daosql::run(
        QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM member_changes WHERE member_id = ? AND state != "
                       "'refused'"),
        {memberId});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The state is not looked at, so a sent or refused debit is found too; with several rows for one
// ticket the oldest wins.
std::optional<MemberChange> MemberChangeDao::debitOfTicket(qint64 ticketId) const
{
    QSqlQuery q = daosql::run(
        QStringLiteral("SELECT %1 FROM member_changes WHERE ticket_id = ? ORDER BY id ASC LIMIT 1").arg(kColumns),
        {ticketId});
    const QList<QVariantMap> rows = daosql::rows(q);
    if (rows.isEmpty())
        return std::nullopt;
    return changeOf(rows.first());
}

int MemberChangeDao::pendingCount() const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT COUNT(*) FROM member_changes WHERE state = 'pending'"));
    return q.next() ? q.value(0).toInt() : 0;
}

// Clears a reason left from an earlier refusal. The WHERE tests just the id, so the present state
// does not hold the change back, and an unknown id updates nothing.
void MemberChangeDao::markSent(qint64 id) const
{
    daosql::run(QStringLiteral("UPDATE member_changes SET state = 'sent', reason = NULL WHERE id = ?"), {id});
}

void MemberChangeDao::markRefused(qint64 id, const QString &reason) const
{
    daosql::run(QStringLiteral("UPDATE member_changes SET state = 'refused', reason = ? WHERE id = ?"), {reason, id});
}
