#include "MembersApi.h"

#include "ChangeLog.h"
#include "Database.h"
#include "Idempotency.h"
#include "Router.h"
#include "Schema.h"
#include "ServiceContext.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Money is kept to the paisa; smaller differences are rounding noise of the client's doubles.
double roundMoney(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Sums of money are made in whole paisa, so that a hundred moves add up exactly.
double addMoney(double a, double b)
{
    return double(std::llround(a * 100.0) + std::llround(b * 100.0)) / 100.0;
}

const QStringList kChangeKinds{QStringLiteral("debit"), QStringLiteral("payment"), QStringLiteral("correction"),
                               QStringLiteral("opening")};

QString describeChange(const QString &kind, double move)
{
    if (kind == QLatin1String("payment"))
        return QStringLiteral("Cash payment received");
    if (kind == QLatin1String("opening"))
        return QStringLiteral("Opening balance");
    if (kind == QLatin1String("correction"))
        return QStringLiteral("Balance corrected");
    return move >= 0 ? QStringLiteral("Khata debit") : QStringLiteral("Khata credit");
}

// A key found taken at the insert names a line booked before, which is there to be read.
Reply answerRepeat(std::optional<Reply> first)
{
    if (!first)
        throw ApiError(500, QStringLiteral("Server error"));
    return std::move(*first);
}

const QString kMemberColumns = QStringLiteral(
    "id, club_id, name, number, current_balance, created_at, updated_at, idempotency_key");

QJsonObject memberJson(const QSqlQuery &q, const QJsonArray &history)
{
    return QJsonObject{
        {QStringLiteral("id"), q.value(0).toLongLong()},
        {QStringLiteral("snooker_club_id"), q.value(1).toLongLong()},
        {QStringLiteral("name"), q.value(2).toString()},
        {QStringLiteral("number"), q.value(3).isNull() ? QJsonValue() : QJsonValue(q.value(3).toString())},
        {QStringLiteral("current_balance"), q.value(4).toDouble()},
        {QStringLiteral("history_log"), history},
        {QStringLiteral("created_at"), q.value(5).toString()},
        {QStringLiteral("updated_at"), q.value(6).toString()},
        // The key of the create that made the member (see Idempotency.h).
        {QStringLiteral("idempotency_key"), q.value(7).isNull() ? QJsonValue() : QJsonValue(q.value(7).toString())}};
}

QJsonObject entryJson(const QSqlQuery &q)
{
    return QJsonObject{{QStringLiteral("date"), q.value(1).toString()},
                       {QStringLiteral("type"), q.value(2).toString()},
                       {QStringLiteral("amount"), q.value(3).toDouble()},
                       {QStringLiteral("description"), q.value(4).toString()},
                       {QStringLiteral("balance_after"), q.value(5).toDouble()}};
}

// Newest first: the program lists the entries as received, under "Recent Transactions".
const QString kLedgerOrder = QStringLiteral(" ORDER BY id DESC");

} // namespace

void MembersApi::registerRoutes(Router &router)
{
    const auto bind = [this](Reply (MembersApi::*fn)(Request &)) {
        return [this, fn](Request &r) { return (this->*fn)(r); };
    };
    router.add(QStringLiteral("GET"), QStringLiteral("/api/allmembers"), Access::Account, Body::None,
               bind(&MembersApi::list));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/singlemember/{id}"), Access::Account, Body::None,
               bind(&MembersApi::show));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/memcreate"), Access::Account, Body::Json,
               bind(&MembersApi::create));
    router.add(QStringLiteral("PUT"), QStringLiteral("/api/updatemem/{id}"), Access::Account, Body::Json,
               bind(&MembersApi::update));
    router.add(QStringLiteral("DELETE"), QStringLiteral("/api/deletemember/{id}"), Access::Account, Body::None,
               bind(&MembersApi::remove));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/paymentmem/{id}"), Access::Account, Body::Json,
               bind(&MembersApi::payment));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/members/{id}/changes"), Access::Account, Body::Json,
               bind(&MembersApi::change));
}

QJsonObject MembersApi::fetch(qint64 clubId, qint64 id) const
{
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT %1 FROM members WHERE id = ? AND club_id = ?").arg(kMemberColumns), {id, clubId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Member not found."));
    return memberJson(q, ledgerOf(clubId, id));
}

QJsonArray MembersApi::ledgerOf(qint64 clubId, qint64 id) const
{
    QSqlQuery h = m_ctx.db.exec(QStringLiteral("SELECT member_id, date, type, amount, description, balance_after "
                                               "FROM member_ledger WHERE member_id = ? AND club_id = ?")
                                    + kLedgerOrder,
                                {id, clubId});
    QJsonArray history;
    while (h.next())
        history.append(entryJson(h));
    return history;
}

std::optional<QJsonObject> MembersApi::book(qint64 clubId, qint64 memberId, const QString &type, double amount,
                                            const QString &description, double newBalance,
                                            const std::optional<QString> &key, bool answer)
{
    if (!addEntry(clubId, memberId, type, amount, description, newBalance, key))
        return std::nullopt;
    // The balance, its change number and (when asked) the member as it now stands, in one
    // statement.
    QJsonObject member = changelog::stamp(m_ctx.db, QStringLiteral("members"), clubId, memberId,
                                          QStringLiteral("current_balance = ?, updated_at = ?"),
                                          {newBalance, m_ctx.timestamp()}, answer ? kMemberColumns : QString(),
                                          [](const QSqlQuery &q) { return memberJson(q, {}); });
    if (answer)
        member.insert(QStringLiteral("history_log"), ledgerOf(clubId, memberId));
    return member;
}

double MembersApi::balanceOf(qint64 clubId, qint64 id) const
{
    const QVariant balance = m_ctx.db.scalar(
        QStringLiteral("SELECT current_balance FROM members WHERE id = ? AND club_id = ?")
            + m_ctx.db.dialect().lockRows(),
        {id, clubId});
    if (!balance.isValid())
        throw ApiError(404, QStringLiteral("Member not found."));
    return balance.toDouble();
}

bool MembersApi::addEntry(qint64 clubId, qint64 memberId, const QString &type, double amount,
                          const QString &description, double balanceAfter, const std::optional<QString> &key)
{
    const QString insert = QStringLiteral(
        "INSERT INTO member_ledger (member_id, club_id, date, type, amount, "
        "description, balance_after, idempotency_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariantList values{
        memberId, clubId,      m_ctx.localTime(), type,
        amount,   description, balanceAfter,      key ? QVariant(*key) : QVariant(QMetaType::fromType<QString>())};
    if (key)
        return m_ctx.db.insertUnlessKeyTaken(insert, values).has_value();
    m_ctx.db.exec(insert, values);
    return true;
}

std::optional<Reply> MembersApi::bookedBefore(qint64 clubId, qint64 memberId, const std::optional<QString> &key,
                                              const QString &message, const QString &othersKey) const
{
    if (!key)
        return std::nullopt;
    QSqlQuery booked = m_ctx.db.exec(QStringLiteral("SELECT member_id, balance_after FROM member_ledger "
                                                    "WHERE club_id = ? AND idempotency_key = ?"),
                                     {clubId, *key});
    if (!booked.next())
        return std::nullopt;
    if (booked.value(0).toLongLong() != memberId)
        throw ApiError(422, othersKey);
    const double balanceAfter = booked.value(1).toDouble();
    booked.finish();
    return http::ok({{QStringLiteral("message"), message},
                     {QStringLiteral("new_balance"), balanceAfter},
                     {QStringLiteral("data"), fetch(clubId, memberId)}});
}

Reply MembersApi::list(Request &r)
{
    // A page carries the members without their ledgers: a ledger is read with its member
    // (/api/singlemember), so a changed balance costs one member, not every line of it.
    if (const auto page = changelog::pageRequest(m_ctx.db, r, r.accountId))
        return changelog::page(m_ctx.db, QStringLiteral("members"), kMemberColumns, r.accountId, *page,
                               [](const QSqlQuery &q) {
                                   QJsonObject member = memberJson(q, {});
                                   member.remove(QStringLiteral("history_log"));
                                   return member;
                               });
    QHash<qint64, QJsonArray> histories;
    QSqlQuery h = m_ctx.db.exec(QStringLiteral("SELECT member_id, date, type, amount, description, balance_after "
                                               "FROM member_ledger WHERE club_id = ?")
                                    + kLedgerOrder,
                                {r.accountId});
    while (h.next())
        histories[h.value(0).toLongLong()].append(entryJson(h));
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT %1 FROM members WHERE club_id = ? ORDER BY id ASC").arg(kMemberColumns), {r.accountId});
    QJsonArray data;
    while (q.next())
        data.append(memberJson(q, histories.value(q.value(0).toLongLong())));
    return http::ok({{QStringLiteral("data"), data}});
}

Reply MembersApi::show(Request &r)
{
    return http::ok({{QStringLiteral("data"), fetch(r.accountId, r.idParam())}});
}

Reply MembersApi::create(Request &r)
{
    const std::optional<QString> key = idempotency::keyOf(r);
    const JsonInput in(r.json);
    const QString name = in.requiredText(QStringLiteral("name"));
    const std::optional<QString> number = in.optionalText(QStringLiteral("number"), 64);
    const QString now = m_ctx.timestamp();
    const QVariant numberValue = number && !number->isEmpty() ? QVariant(*number) : QVariant();
    // A repeat of a create whose answer was lost: the member made then, named as the
    // repeat says; the balance and ledger are left alone.
    const auto repeat = [&](qint64 made) {
        Transaction tx(m_ctx.db);
        m_ctx.db.exec(
            QStringLiteral("UPDATE members SET name = ?, number = ?, updated_at = ? WHERE id = ? AND club_id = ?"),
            {name, numberValue, now, made, r.accountId});
        changelog::touch(m_ctx.db, QStringLiteral("members"), r.accountId, made);
        tx.commit();
        return http::created({{QStringLiteral("message"), QStringLiteral("Member created")},
                              {QStringLiteral("data"), fetch(r.accountId, made)}});
    };
    if (key) {
        if (const auto made = idempotency::recordWithKey(m_ctx.db, QStringLiteral("members"), r.accountId, *key))
            return repeat(*made);
    }
    const QString insert = QStringLiteral("INSERT INTO members (club_id, name, number, current_balance, created_at, "
                                          "updated_at, idempotency_key) VALUES (?, ?, ?, 0, ?, ?, ?)");
    const QVariantList values{r.accountId, name, numberValue,
                              now,         now,  key ? QVariant(*key) : QVariant(QMetaType::fromType<QString>())};
    qint64 id = 0;
    if (key) {
        // Another service process may have made the member with this key since we looked.
        std::optional<qint64> made;
        {
            Transaction tx(m_ctx.db);
            made = m_ctx.db.insertUnlessKeyTaken(insert, values);
            if (made) {
                changelog::touch(m_ctx.db, QStringLiteral("members"), r.accountId, *made);
                tx.commit();
            }
        }
        if (!made)
            return repeat(
                idempotency::recordWithKey(m_ctx.db, QStringLiteral("members"), r.accountId, *key).value_or(0));
        id = *made;
    } else {
        Transaction tx(m_ctx.db);
        id = m_ctx.db.insert(insert, values);
        changelog::touch(m_ctx.db, QStringLiteral("members"), r.accountId, id);
        tx.commit();
    }
    return http::created({{QStringLiteral("message"), QStringLiteral("Member created")},
                          {QStringLiteral("data"), fetch(r.accountId, id)}});
}

Reply MembersApi::update(Request &r)
{
    const qint64 id = r.idParam();
    balanceOf(r.accountId, id); // 404 before any check of the body says whether the id exists
    const JsonInput in(r.json);
    const QString name = in.requiredText(QStringLiteral("name"));
    // The program leaves "number" out when the field is empty: that clears the number.
    const std::optional<QString> number = in.optionalText(QStringLiteral("number"), 64);
    const std::optional<double> balance = in.optionalNumber(QStringLiteral("current_balance"), -kMaxMoney, kMaxMoney);

    // The balance is read again under the row's lock: a payment booked meanwhile by another
    // service process is part of the difference the ledger shows.
    Transaction tx(m_ctx.db);
    const double oldBalance = balanceOf(r.accountId, id);
    const double newBalance = balance ? roundMoney(*balance) : oldBalance;
    const double difference = roundMoney(newBalance - oldBalance);
    m_ctx.db.exec(QStringLiteral("UPDATE members SET name = ?, number = ?, current_balance = ?, updated_at = ? "
                                 "WHERE id = ? AND club_id = ?"),
                  {name, number && !number->isEmpty() ? QVariant(*number) : QVariant(), newBalance, m_ctx.timestamp(),
                   id, r.accountId});
    // The program raises a balance when games are settled on khata and sends only the new
    // balance; the ledger shows the difference so every rupee owed has its line.
    if (difference > 0)
        addEntry(r.accountId, id, QStringLiteral("khata"), difference, QStringLiteral("Khata debit"), newBalance);
    else if (difference < 0)
        // Only "payment" lines are shown as money off the dues; a lowered balance is one.
        addEntry(r.accountId, id, QStringLiteral("payment"), -difference, QStringLiteral("Balance adjusted"),
                 newBalance);
    changelog::touch(m_ctx.db, QStringLiteral("members"), r.accountId, id);
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Member updated")},
                     {QStringLiteral("data"), fetch(r.accountId, id)}});
}

Reply MembersApi::remove(Request &r)
{
    const qint64 id = r.idParam();
    balanceOf(r.accountId, id);
    Transaction tx(m_ctx.db);
    // Deleting the member would take its dues with it: the money is settled first.
    if (std::llround(balanceOf(r.accountId, id) * 100.0) != 0)
        throw ApiError(409, QStringLiteral("This member has khata pending."));
    if (namedByUnpaidGame(r.accountId, id))
        throw ApiError(409, QStringLiteral("This member has unsettled games."));
    m_ctx.db.exec(QStringLiteral("DELETE FROM member_ledger WHERE member_id = ? AND club_id = ?"), {id, r.accountId});
    m_ctx.db.exec(QStringLiteral("DELETE FROM members WHERE id = ? AND club_id = ?"), {id, r.accountId});
    changelog::markDeleted(m_ctx.db, QStringLiteral("members"), r.accountId, id, m_ctx.now().toSecsSinceEpoch());
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Member deleted")}});
}

Reply MembersApi::payment(Request &r)
{
    const qint64 id = r.idParam();
    const std::optional<QString> key = idempotency::keyOf(r);
    // The member's row stays ours until the payment is booked: two payments at once, through
    // one service process or two, each lower the balance the other left.
    Transaction tx(m_ctx.db);
    const double oldBalance = balanceOf(r.accountId, id);
    // A repeat of a payment whose answer was lost: booked once, answered as then.
    const auto repeat = [&] {
        return bookedBefore(r.accountId, id, key, QStringLiteral("Payment recorded"),
                            QStringLiteral("The idempotency key belongs to another payment."));
    };
    double amount = 0;
    try {
        const JsonInput in(r.json);
        amount = roundMoney(in.requiredNumber(QStringLiteral("amount"), 0, kMaxMoney));
        if (amount <= 0)
            throw ApiError(422, QStringLiteral("The amount must be greater than 0."), QStringLiteral("amount"));
    } catch (const ApiError &) {
        // A repeat is answered as the first time, whatever it says now.
        if (std::optional<Reply> first = repeat())
            return std::move(*first);
        throw;
    }
    const double newBalance = addMoney(oldBalance, -amount);
    // The key is tried with the ledger line itself, which saves a look-up on every first
    // send: taken, it is a repeat, and nothing has been written.
    const std::optional<QJsonObject> member = book(r.accountId, id, QStringLiteral("payment"), amount,
                                                   QStringLiteral("Cash payment received"), newBalance, key, true);
    if (!member)
        return answerRepeat(repeat());
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Payment recorded")},
                     {QStringLiteral("new_balance"), newBalance},
                     {QStringLiteral("data"), *member}});
}

bool MembersApi::namedByUnpaidGame(qint64 clubId, qint64 memberId) const
{
    // Games of counters that send the service's ids ("refs") name members by our ids;
    // an older counter's games carry its own ids and say nothing about ours.
    const bool refsKept = std::any_of(schema::tables().cbegin(), schema::tables().cend(), [](const schema::Table &t) {
        return t.name == QLatin1String("games")
               && std::any_of(t.columns.cbegin(), t.columns.cend(),
                              [](const schema::Column &c) { return c.name == QLatin1String("refs"); });
    });
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT member_ids FROM games WHERE club_id = ? AND status = 'unpaid'")
                                    + (refsKept ? QStringLiteral(" AND refs = 'service'") : QString()),
                                {clubId});
    while (q.next()) {
        const QJsonArray ids = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array();
        for (const QJsonValue &v : ids)
            if (v.toInteger() == memberId)
                return true;
    }
    return false;
}

Reply MembersApi::change(Request &r)
{
    const qint64 id = r.idParam();
    const std::optional<QString> key = idempotency::keyOf(r);
    if (!key)
        throw ApiError(422, QStringLiteral("The Idempotency-Key header is required."));
    // The member's row stays ours until the change is booked: changes sent at once,
    // through one service process or several, each move the balance the other left.
    Transaction tx(m_ctx.db);
    const double oldBalance = balanceOf(r.accountId, id);
    // A change whose answer was lost, sent again: booked once, answered as then.
    const auto repeat = [&] {
        return bookedBefore(r.accountId, id, key, QStringLiteral("Change recorded"),
                            QStringLiteral("The idempotency key belongs to another change."));
    };
    QString kind, description;
    double amount = 0;
    try {
        const JsonInput in(r.json);
        kind = in.requiredText(QStringLiteral("kind"), 20);
        if (!kChangeKinds.contains(kind))
            throw ApiError(
                422, QStringLiteral("The kind field must be one of: %1.").arg(kChangeKinds.join(QStringLiteral(", "))),
                QStringLiteral("kind"));
        amount = roundMoney(in.requiredNumber(QStringLiteral("amount"), -kMaxMoney, kMaxMoney));
        if (kind == QLatin1String("payment") ? amount <= 0 : amount == 0)
            throw ApiError(422,
                           kind == QLatin1String("payment") ? QStringLiteral("The amount must be greater than 0.")
                                                            : QStringLiteral("The amount must not be 0."),
                           QStringLiteral("amount"));
        description = in.optionalText(QStringLiteral("description"), 255).value_or(QString());
    } catch (const ApiError &) {
        // A repeat is answered as the first time, whatever it says now.
        if (std::optional<Reply> first = repeat())
            return std::move(*first);
        throw;
    }
    // A payment is a positive amount taken off the dues; every other kind is the move itself.
    const double move = kind == QLatin1String("payment") ? -amount : amount;
    const double newBalance = addMoney(oldBalance, move);
    // The key is tried with the ledger line itself: taken, it is a repeat, and nothing has
    // been written.
    const std::optional<QJsonObject> member = book(
        r.accountId, id, move > 0 ? QStringLiteral("khata") : QStringLiteral("payment"), std::fabs(move),
        description.isEmpty() ? describeChange(kind, move) : description, newBalance, key, true);
    if (!member)
        return answerRepeat(repeat());
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Change recorded")},
                     {QStringLiteral("new_balance"), newBalance},
                     {QStringLiteral("data"), *member}});
}

void MembersApi::charge(qint64 clubId, qint64 memberId, double amount, const QString &description, const QString &key)
{
    const double newBalance = addMoney(balanceOf(clubId, memberId), amount);
    // The settlement's own key was checked before: a ledger line with it is not ours to answer.
    if (!book(clubId, memberId, QStringLiteral("khata"), amount, description, newBalance, key, false)) {
        qWarning().noquote() << "[DB] a settlement's key is on a ledger line already";
        throw ApiError(500, QStringLiteral("Server error"));
    }
}
