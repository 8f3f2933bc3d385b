/*
 * Offers a flat list of expenses to Qt's views, replaced as a whole between the reset calls so
 * that views drop their old indexes.
 */
#include "screens/dashboard/tabs/expenses/ExpensesListModel.h"

void ExpensesListModel::setExpenses(QList<ExpenseModel> expenses)
{
    beginResetModel();
    m_expenses = std::move(expenses);
    endResetModel();
}

int ExpensesListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children in a flat list.
    return parent.isValid() ? 0 : int(m_expenses.size());
}

QVariant ExpensesListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_expenses.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_expenses[index.row()].name();
    return {};
}
