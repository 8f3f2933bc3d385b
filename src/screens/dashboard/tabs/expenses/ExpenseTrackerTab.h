#pragma once

#include "core/models/ExpenseModel.h"
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"

#include "widgets/records/RecordTab.h"

class AppDropdown;
class ExpenseProvider;
class ExpensesListModel;
class QLabel;
class QTimer;

// "Club Expenses": the club's log of running costs. A table on the desktop and
// cards on the mobile layout over one list model; search (Enter or "SEARCH"),
// the period drop-down, the total of what is listed, add, edit, delete and the
// sync button, all through ExpenseProvider. The list is reloaded quietly every
// 30 seconds while the tab exists.
class ExpenseTrackerTab : public RecordTab
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30'000;

    explicit ExpenseTrackerTab(ExpenseProvider *provider, QWidget *parent = nullptr);

    AppDropdown *periodField() const { return m_period; }
    const ExpenseLedger &ledger() const { return m_ledger; }
    // The "TOTAL: PKR" badge of the list on screen.
    QLabel *totalBadge() const;
    QTimer *refreshTimer() const { return m_timer; }

    QCoro::Task<> openAdd();
    QCoro::Task<> openEdit(ExpenseModel expense);
    QCoro::Task<> confirmDelete(ExpenseModel expense);

private:
    void refresh();
    void applySearch();
    void showVisible();

    QPointer<ExpenseProvider> m_provider;
    ExpenseLedger m_ledger;
    ExpensesListModel *m_model;
    AppDropdown *m_period;
    QLabel *m_tableTotal;
    QLabel *m_cardsTotal;
    QTimer *m_timer;
};
