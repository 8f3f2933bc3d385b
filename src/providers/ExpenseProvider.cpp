/*
 * Keeps the expense list in step with the repository, which is reached through one shared
 * instance. A change goes to the repository first and to m_list only after that call returns, so
 * an exception from the store skips the list step. Loading and syncing hand the base class the
 * list and the calls that fill it.
 */
#include "providers/ExpenseProvider.h"

#include "database/repositories/ExpenseRepository.h"

namespace {
ExpenseRepository &repository()
{
    return ExpenseRepository::instance();
}
} // namespace

ExpenseProvider::ExpenseProvider(QObject *parent)
    : CatalogueProvider(parent)
{}

QString ExpenseProvider::logName() const
{
    return QStringLiteral("EXPENSES");
}

QCoro::Task<> ExpenseProvider::loadExpenses()
{
    co_await loadList<ExpenseModel>(m_list, [] { return repository().getExpenses(); });
}

std::optional<ExpenseModel> ExpenseProvider::addExpense(const QString &date, const QString &name, double cost)
{
    return changeUnderLoading<ExpenseModel>([&] {
        ExpenseModel stored = repository().createExpense(date, name, cost);
        m_list.prepend(stored);
        return stored;
    });
}

std::optional<ExpenseModel> ExpenseProvider::editExpense(const ExpenseModel &expense)
{
    return changeUnderLoading<ExpenseModel>([&] {
        // The list takes the record the repository returns, not the caller's copy.
        ExpenseModel stored = repository().updateExpense(expense);
        m_list.replaceById(stored);
        return stored;
    });
}

bool ExpenseProvider::removeExpense(const ExpenseModel &expense)
{
    bool removed = false;
    try {
        repository().deleteExpense(expense);
        m_list.removeMatching(expense, false);
        removed = true;
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[EXPENSES] Delete failed: %1").arg(failureText(std::current_exception()));
    }
    // Reached after success and failure alike, so listeners are notified even when the list did
    // not change.
    emit changed();
    return removed;
}

QCoro::Task<> ExpenseProvider::syncNow()
{
    co_await syncList<ExpenseModel>(
        m_list, [] { return repository().syncWithServer(); }, [] { return repository().getExpenses(); });
}
