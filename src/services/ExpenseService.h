#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct ServicePage;

// The club's expenses on the service. Ids are the service's ids.
class ExpenseService
{
public:
    static ExpenseService &instance();

    QCoro::Task<QList<QVariantMap>> fetchExpenses();
    // One page of that list from the cursor `since` (none: from the start).
    QCoro::Task<ServicePage> fetchExpensesPage(std::optional<QString> since, int limit);
    // The key makes a repeated create answer with the record already made (none: no header).
    QCoro::Task<qint64> createExpense(QString name, double cost, QString date, QString idempotencyKey = {});
    QCoro::Task<> updateExpense(qint64 serverId, QString name, double cost, QString date);
    QCoro::Task<> deleteExpense(qint64 serverId);

    // "name", "cost" (real), "date" (the date as entered).
    static JsonBody expenseBody(const QString &name, double cost, const QString &date);

private:
    ExpenseService() = default;
};
