/*
 * Keeps the club's expenses in the local store and carries them to and from the service. A create,
 * update or delete writes the row first and then starts its send through m_background, so the
 * caller gets its result without waiting for the network. Reads come from the store, which is
 * first filled from the service's list when it is empty. The sends and the full synchronisation
 * work through the callbacks that steps() builds, and service items become models in
 * expenseFromServer() on either path.
 */
#include "database/repositories/ExpenseRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/ConnectivityService.h"
#include "database/sync/EntitySync.h"
#include "database/dao/ExpenseDao.h"
#include "database/repositories/ServerItem.h"
#include "services/ExpenseService.h"
#include "services/ServicePage.h"

ExpenseRepository &ExpenseRepository::instance()
{
    static ExpenseRepository repository;
    return repository;
}

ExpenseRepository::ExpenseRepository()
    : m_dao(ExpenseDao::instance())
    , m_service(ExpenseService::instance())
    , m_connectivity(ConnectivityService::instance())
{}

QCoro::Task<QList<ExpenseModel>> ExpenseRepository::getExpenses()
{
    QList<ExpenseModel> expenses = m_dao.getAll();
    if (!expenses.isEmpty())
        co_return expenses;
    // A failed fetch is rethrown here, so the caller sees the error rather than an empty list. The
    // store is read again afterwards because runOrJoin() hands back no rows.
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    co_return m_dao.getAll();
}

ExpenseModel ExpenseRepository::expenseFromServer(const QVariantMap &item)
{
    // The club id is not taken from the item, and is_synced is 1 because the service already holds
    // the row. An id that yields no integer becomes server_id 0.
    QVariantMap map{
        {QStringLiteral("server_id"), serveritem::integerFromText(item.value(QStringLiteral("id"))).value_or(0)},
        {QStringLiteral("snooker_club_id"), serveritem::clubId()},
        {QStringLiteral("name"), item.value(QStringLiteral("name"))},
        {QStringLiteral("cost"), serveritem::requiredNumber(item, QStringLiteral("cost"))},
        {QStringLiteral("date"), item.value(QStringLiteral("date"))},
        {QStringLiteral("created_at"), item.value(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), item.value(QStringLiteral("updated_at"))},
        {QStringLiteral("is_synced"), 1},
    };
    return ExpenseModel::fromJson(map);
}

QCoro::Task<> ExpenseRepository::fetchFromServerAndSave()
{
    const QList<QVariantMap> items = co_await m_service.fetchExpenses();
    entitysync::saveFirstLoad(m_dao, QStringLiteral("expense"), items,
                              [](const QVariantMap &item) { return expenseFromServer(item); });
}

ExpenseModel ExpenseRepository::createExpense(const QString &date, const QString &name, double cost)
{
    const QString now = format::isoTimestamp(Clock::now());
    ExpenseModel expense({.snookerClubId = serveritem::clubId(),
                          .name = name,
                          .cost = cost,
                          .date = date,
                          .createdAt = now,
                          .updatedAt = now,
                          .isSynced = 0});
    const qint64 id = m_dao.insert(expense);
    // The send is given only the id, so the row must be inserted first. The model returned says
    // isSynced 0 whatever the send achieves later.
    m_background.start(entitysync::sendCreate(m_dao, m_connectivity, steps(), id), QStringLiteral("Expense create"));
    return expense.copyWith({.id = id});
}

ExpenseModel ExpenseRepository::updateExpense(const ExpenseModel &expense)
{
    // Clearing the synced mark in the same write as the change leaves the row waiting for the next
    // synchronisation if the send fails.
    const ExpenseModel changed = expense.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), *changed.id()),
                           QStringLiteral("Expense update"));
    return changed;
}

void ExpenseRepository::deleteExpense(const ExpenseModel &expense)
{
    if (!expense.id())
        return;
    m_dao.softDelete(*expense.id());
    m_background.start(entitysync::sendDelete(m_dao, m_connectivity, steps(), *expense.id()),
                       QStringLiteral("Expense delete"));
}

QCoro::Task<> ExpenseRepository::syncWithServer()
{
    co_await entitysync::run(m_dao, m_connectivity, steps());
}

// How this store's rows travel to and from the service.
entitysync::Steps<ExpenseModel> ExpenseRepository::steps()
{
    // The callbacks hold this and may run long after the call that built them; that works because
    // the one instance is a function-local static that lives until the program exits.
    return entitysync::Steps<ExpenseModel>{
        .noun = QStringLiteral("expense"),
        .keyEntity = QStringLiteral("expense"),
        .label = [](const ExpenseModel &e) { return QStringLiteral("expense “%1”").arg(e.name()); },
        .create =
            [this](const ExpenseModel &e) {
                return m_service.createExpense(e.name(), e.cost(), e.date(),
                                               m_dao.recordKeyOf(e.id().value_or(0), QStringLiteral("expense")));
            },
        .update =
            [this](qint64 serverId, const ExpenseModel &e) {
                return m_service.updateExpense(serverId, e.name(), e.cost(), e.date());
            },
        .remove = [this](qint64 serverId) { return m_service.deleteExpense(serverId); },
        .fetch = [this] { return m_service.fetchExpenses(); },
        .fetchPage = [this](std::optional<QString> since,
                            int limit) { return m_service.fetchExpensesPage(std::move(since), limit); },
        .cursorEntity = QStringLiteral("expenses"),
        .fromItem =
            [](const QVariantMap &item, std::optional<qint64> localId) {
                const ExpenseModel expense = expenseFromServer(item);
                // A known row keeps its local id: service item 57 with localId 12 gives a model
                // with id 12 and server_id 57. Without a localId the model has no id yet.
                return localId ? expense.copyWith({.id = localId}) : expense;
            },
    };
}
