/*
 * Turns each expense operation into one ApiClient request and reduces the answer to what the
 * caller needs: a list, a page, a new id or nothing. Create and update share expenseBody, so both
 * send the full record. There is no catch here, so a failed request reaches the caller as an
 * exception.
 */
#include "services/ExpenseService.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "services/ServiceAnswers.h"
#include "services/ServicePage.h"

ExpenseService &ExpenseService::instance()
{
    static ExpenseService service;
    return service;
}

JsonBody ExpenseService::expenseBody(const QString &name, double cost, const QString &date)
{
    JsonBody body;
    body.add(QStringLiteral("name"), name);
    body.add(QStringLiteral("cost"), cost);
    body.add(QStringLiteral("date"), date);
    return body;
}

QCoro::Task<QList<QVariantMap>> ExpenseService::fetchExpenses()
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::allExpenses);
    co_return ServiceAnswers::listOfObjects(answer);
}

QCoro::Task<qint64> ExpenseService::createExpense(QString name, double cost, QString date, QString idempotencyKey)
{
    const QVariantMap answer = co_await ApiClient::instance().post(
        ApiConstants::expenses, expenseBody(name, cost, date), std::move(idempotencyKey));
    co_return ServiceAnswers::createdId(answer, QStringLiteral("create expense"));
}

QCoro::Task<> ExpenseService::updateExpense(qint64 serverId, QString name, double cost, QString date)
{
    // No idempotency key here: the id in the address names the record, and a repeat sends the same
    // values.
    co_await ApiClient::instance().put(ApiConstants::expenseById(serverId), expenseBody(name, cost, date));
}

QCoro::Task<> ExpenseService::deleteExpense(qint64 serverId)
{
    co_await ApiClient::instance().deleteResource(ApiConstants::deleteExpenseById(serverId));
}

QCoro::Task<ServicePage> ExpenseService::fetchExpensesPage(std::optional<QString> since, int limit)
{
    // A plain return, not co_return: this function is no coroutine and hands on the task that
    // ServicePage::fetch made.
    return ServicePage::fetch(QString::fromLatin1(ApiConstants::allExpenses), std::move(since), limit,
                              QStringLiteral("expense list"));
}
