/*
 * Keeps the club's members and their balances on the service by way of ApiClient, one request per
 * call. Details and money travel apart: create and update send only name and number, while
 * postChange, addPayment and recordPayment carry amounts. No exceptions are caught here.
 */
#include "services/MemberService.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "services/ServiceAnswers.h"
#include "services/ServicePage.h"

#include <cmath>

MemberService &MemberService::instance()
{
    static MemberService service;
    return service;
}

JsonBody MemberService::createBody(const QString &name, const QString &number)
{
    JsonBody body;
    body.add(QStringLiteral("name"), name);
    // An empty number is not sent as an empty text: the body then holds the name alone, for create
    // and update alike.
    if (!number.isEmpty())
        body.add(QStringLiteral("number"), number);
    return body;
}

JsonBody MemberService::updateBody(const QString &name, const QString &number)
{
    // No balance: sent as a total it would undo whatever another counter booked since.
    return createBody(name, number);
}

QCoro::Task<QList<QVariantMap>> MemberService::fetchMembers()
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::allMembers);
    co_return ServiceAnswers::listOfObjects(answer);
}

QCoro::Task<qint64> MemberService::createMember(QString name, QString number, QString idempotencyKey)
{
    const QVariantMap answer = co_await ApiClient::instance().post(ApiConstants::createMember, createBody(name, number),
                                                                   std::move(idempotencyKey));
    co_return ServiceAnswers::createdId(answer, QStringLiteral("create member"));
}

QCoro::Task<> MemberService::updateMember(qint64 serverId, QString name, QString number)
{
    co_await ApiClient::instance().put(ApiConstants::updateMemberById(serverId), updateBody(name, number));
}

QCoro::Task<QVariantMap> MemberService::postChange(qint64 serverId, QString kind, double amount, QString description,
                                                   QString idempotencyKey)
{
    JsonBody body;
    body.add(QStringLiteral("kind"), kind);
    body.add(QStringLiteral("amount"), amount);
    // Only the description may be left out; kind and amount are sent even when empty or 0.
    if (!description.isEmpty())
        body.add(QStringLiteral("description"), description);
    co_return co_await ApiClient::instance().post(ApiConstants::memberChangesById(serverId), body,
                                                  std::move(idempotencyKey));
}

QCoro::Task<> MemberService::deleteMember(qint64 serverId)
{
    co_await ApiClient::instance().deleteResource(ApiConstants::deleteMemberById(serverId));
}

QCoro::Task<QVariantMap> MemberService::fetchMember(qint64 serverId)
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::memberById(serverId));
    co_return ServiceAnswers::dataObject(answer, QStringLiteral("fetch member"));
}

QCoro::Task<double> MemberService::addPayment(qint64 serverId, double amount)
{
    JsonBody body;
    body.add(QStringLiteral("amount"), amount);
    // A caller that may repeat a payment needs recordPayment, which posts the same body to the
    // same address with an idempotency key.
    const QVariantMap answer = co_await ApiClient::instance().post(ApiConstants::memberPaymentById(serverId), body);
    bool ok = false;
    // Going through text accepts both a JSON number and a string: 120.5 and " 120.5 " give the
    // same balance. A missing key gives empty text, which does not parse.
    const double balance = answer.value(QStringLiteral("new_balance")).toString().trimmed().toDouble(&ok);
    co_return ok &&std::isfinite(balance) ? balance : 0.0;
}

QCoro::Task<QVariantMap> MemberService::recordPayment(qint64 serverId, double amount, QString idempotencyKey)
{
    JsonBody body;
    body.add(QStringLiteral("amount"), amount);
    co_return co_await ApiClient::instance().post(ApiConstants::memberPaymentById(serverId), body,
                                                  std::move(idempotencyKey));
}

QCoro::Task<ServicePage> MemberService::fetchMembersPage(std::optional<QString> since, int limit)
{
    // Returns the task from ServicePage::fetch as it is; a co_await in this body would mean
    // switching to co_return.
    return ServicePage::fetch(QString::fromLatin1(ApiConstants::allMembers), std::move(since), limit,
                              QStringLiteral("member list"));
}
