#pragma once

#include "core/models/ExpenseModel.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

class ConnectivityService;
class ExpenseDao;
class ExpenseService;

// The club's expenses, local first: changes are stored at once
// and sent in the background when online; failures leave the row for the
// synchronisation. Database errors reach the caller.
class ExpenseRepository
{
public:
    static ExpenseRepository &instance();

    // The local expenses, newest date first; when there are none, the service's
    // list is fetched and stored first. Overlapping calls share one fetch, so the
    // service's rows are never inserted twice (expenses are not matched by server
    // id on insert).
    QCoro::Task<QList<ExpenseModel>> getExpenses();
    ExpenseModel createExpense(const QString &date, const QString &name, double cost);
    ExpenseModel updateExpense(const ExpenseModel &expense);
    void deleteExpense(const ExpenseModel &expense);
    // The full synchronisation of expenses with the service.
    QCoro::Task<> syncWithServer();

    // A service list item as the first load stores it. Throws RecordReadError
    // when "name" or "date" is missing or not a text.
    static ExpenseModel expenseFromServer(const QVariantMap &item);

    QCoro::Task<> waitForBackground() { return m_background.waitForIdle(); }

    ExpenseRepository(const ExpenseRepository &) = delete;
    ExpenseRepository &operator=(const ExpenseRepository &) = delete;

private:
    ExpenseRepository();

    QCoro::Task<> fetchFromServerAndSave();
    entitysync::Steps<ExpenseModel> steps();

    ExpenseDao &m_dao;
    ExpenseService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
};
