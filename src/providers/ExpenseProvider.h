#pragma once

#include "core/models/ExpenseModel.h"
#include "providers/CatalogueProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The club's expenses, newest date first, loaded from ExpenseRepository. Failed
// loads keep the old list; failed changes leave it as it was. Nothing is thrown.
class ExpenseProvider : public CatalogueProvider
{
    Q_OBJECT
public:
    explicit ExpenseProvider(QObject *parent = nullptr);

    QList<ExpenseModel> expenses() const { return m_list.items(); }
    int unsyncedCount() const { return m_list.unsyncedCount(); }

    QCoro::Task<> loadExpenses();
    // A new expense goes to the front of the list.
    std::optional<ExpenseModel> addExpense(const QString &date, const QString &name, double cost);
    std::optional<ExpenseModel> editExpense(const ExpenseModel &expense);
    bool removeExpense(const ExpenseModel &expense);
    QCoro::Task<> syncNow();

private:
    QString logName() const override;
    RecordList<ExpenseModel> m_list;
};
