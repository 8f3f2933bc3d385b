#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

class JsonBody;

// The club's members and their credit accounts on the service. Ids are the
// service's ids.
class MemberService
{
public:
    static MemberService &instance();

    QCoro::Task<QList<QVariantMap>> fetchMembers();
    // "number" is left out when it is empty.
    QCoro::Task<qint64> createMember(QString name, QString number);
    QCoro::Task<> updateMember(qint64 serverId, QString name, QString number, double currentBalance);
    QCoro::Task<> deleteMember(qint64 serverId);
    // "data" of the answer, which must be an object.
    QCoro::Task<QVariantMap> fetchMember(qint64 serverId);
    // The member's balance after the payment: "new_balance" read as a number
    // (its text parsed; 0 when that fails).
    QCoro::Task<double> addPayment(qint64 serverId, double amount);

    static JsonBody createBody(const QString &name, const QString &number);
    static JsonBody updateBody(const QString &name, const QString &number, double currentBalance);

private:
    MemberService() = default;
};
