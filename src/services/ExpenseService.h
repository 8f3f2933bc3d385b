#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

class JsonBody;

// The club's expenses on the service. Ids are the service's ids.
class ExpenseService
{
public:
    static ExpenseService &instance();

    QCoro::Task<QList<QVariantMap>> fetchExpenses();
    // The key makes a repeated create answer with the record already made (none: no header).
    QCoro::Task<qint64> createExpense(QString name, double cost, QString date, QString idempotencyKey = {});
    QCoro::Task<> updateExpense(qint64 serverId, QString name, double cost, QString date);
    QCoro::Task<> deleteExpense(qint64 serverId);

    // "name", "cost" (real), "date" (the date as entered).
    static JsonBody expenseBody(const QString &name, double cost, const QString &date);

private:
    ExpenseService() = default;
};
