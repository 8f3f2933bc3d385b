#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct ServicePage;

// The club's members and their credit accounts on the service. Ids are the
// service's ids.
class MemberService
{
public:
    static MemberService &instance();

    QCoro::Task<QList<QVariantMap>> fetchMembers();
    // One page of that list from the cursor `since` (none: from the start).
    QCoro::Task<ServicePage> fetchMembersPage(std::optional<QString> since, int limit);
    // "number" is left out when it is empty.
    // The key makes a repeated create answer with the record already made (none: no header).
    QCoro::Task<qint64> createMember(QString name, QString number, QString idempotencyKey = {});
    // Name and number only: the balance moves by changes (postChange).
    QCoro::Task<> updateMember(qint64 serverId, QString name, QString number);
    QCoro::Task<> deleteMember(qint64 serverId);
    // "data" of the answer, which must be an object.
    QCoro::Task<QVariantMap> fetchMember(qint64 serverId);
    // The member's balance after the payment: "new_balance" read as a number
    // (its text parsed; 0 when that fails).
    QCoro::Task<double> addPayment(qint64 serverId, double amount);
    // The payment answer as it came: "new_balance" and, from a service that sends
    // it, the member record ("data"). With a key, a repeated payment is answered
    // with the first one's outcome instead of being booked again.
    QCoro::Task<QVariantMap> recordPayment(qint64 serverId, double amount, QString idempotencyKey);

    // One move of the member's balance, booked once per key: "kind" and "amount" (the
    // signed move; a payment's amount is the positive sum taken off), "description"
    // when given. The answer as it came ("new_balance", "data": the member).
    QCoro::Task<QVariantMap> postChange(qint64 serverId, QString kind, double amount, QString description,
                                        QString idempotencyKey);

    static JsonBody createBody(const QString &name, const QString &number);
    static JsonBody updateBody(const QString &name, const QString &number);

private:
    MemberService() = default;
};
