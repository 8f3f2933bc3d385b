#pragma once

#include "core/models/ExpenseModel.h"

#include <QAbstractListModel>

// The expenses shown by the expense tab, one row each, for the table and the cards.
class ExpensesListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setExpenses(QList<ExpenseModel> expenses);
    const ExpenseModel &expense(int row) const { return m_expenses[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // The name for Qt::DisplayRole (accessibility, keyboard search).
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ExpenseModel> m_expenses;
};
