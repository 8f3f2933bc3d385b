#include "database/repositories/ExpenseRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/ConnectivityService.h"
#include "core/sync/EntitySync.h"
#include "database/dao/ExpenseDao.h"
#include "database/repositories/ServerItem.h"
#include "services/ExpenseService.h"

ExpenseRepository &ExpenseRepository::instance()
{
    static ExpenseRepository repository;
    return repository;
}

ExpenseRepository::ExpenseRepository()
    : m_dao(ExpenseDao::instance())
    , m_service(ExpenseService::instance())
    , m_connectivity(ConnectivityService::instance())
{
}

QCoro::Task<QList<ExpenseModel>> ExpenseRepository::getExpenses()
{
    QList<ExpenseModel> expenses = m_dao.getAll();
    if (!expenses.isEmpty())
        co_return expenses;
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    co_return m_dao.getAll();
}

ExpenseModel ExpenseRepository::expenseFromServer(const QVariantMap &item)
{
    QVariantMap map{
        {QStringLiteral("server_id"), serveritem::integerFromText(item.value(QStringLiteral("id"))).value_or(0)},
        {QStringLiteral("snooker_club_id"), serveritem::clubId()},
        {QStringLiteral("name"), item.value(QStringLiteral("name"))},
        {QStringLiteral("cost"), serveritem::numberFromText(item.value(QStringLiteral("cost"))).value_or(0)},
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
    for (const QVariantMap &item : items)
        m_dao.insert(expenseFromServer(item));
}

ExpenseModel ExpenseRepository::createExpense(const QString &date, const QString &name, double cost)
{
    const QString now = format::isoTimestamp(Clock::now());
    ExpenseModel expense({.snookerClubId = serveritem::clubId(), .name = name, .cost = cost, .date = date,
                          .createdAt = now, .updatedAt = now, .isSynced = 0});
    const qint64 id = m_dao.insert(expense);
    m_background.start(sendCreate(id, name, cost, date), QStringLiteral("Expense create"));
    return expense.copyWith({.id = id});
}

QCoro::Task<> ExpenseRepository::sendCreate(qint64 id, QString name, double cost, QString date)
{
    const auto sent = m_dao.getById(id);
    if (!co_await m_connectivity.isConnected())
        co_return;
    const qint64 serverId = co_await m_service.createExpense(name, cost, date);
    // The row may have been edited or deleted while the create was on its way
    // (the reachability check alone can take seconds).
    const auto now = m_dao.getById(id);
    if (!now) {
        co_await m_service.deleteExpense(serverId);
        co_return;
    }
    if (now == sent) {
        m_dao.markSynced(id, serverId);
        co_return;
    }
    m_dao.recordServerId(id, serverId);
    co_await sendUpdate(id);
}

ExpenseModel ExpenseRepository::updateExpense(const ExpenseModel &expense)
{
    const ExpenseModel changed = expense.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(sendUpdate(*changed.id()), QStringLiteral("Expense update"));
    return changed;
}

// The row, not the caller's copy, says what to send (see TableRepository).
QCoro::Task<> ExpenseRepository::sendUpdate(qint64 id)
{
    // A row deleted meanwhile is the delete's business.
    const auto before = m_dao.getLiveById(id);
    if (!before || !before->serverId())
        co_return;
    if (!co_await m_connectivity.isConnected())
        co_return;
    const auto row = m_dao.getLiveById(id);
    if (!row || !row->serverId())
        co_return;
    co_await m_service.updateExpense(*row->serverId(), row->name(), row->cost(), row->date());
    // A change written while this one was on its way is still unsent.
    if (m_dao.getLiveById(id) == row)
        m_dao.markSynced(id, *row->serverId());
}

void ExpenseRepository::deleteExpense(const ExpenseModel &expense)
{
    if (!expense.id())
        return;
    m_dao.softDelete(*expense.id());
    m_background.start(sendDelete(*expense.id()), QStringLiteral("Expense delete"));
}

QCoro::Task<> ExpenseRepository::sendDelete(qint64 id)
{
    const auto row = m_dao.getById(id);
    if (!row)
        co_return;
    if (!row->serverId()) {
        m_dao.hardDelete(id);
        co_return;
    }
    if (!co_await m_connectivity.isConnected())
        co_return;
    co_await m_service.deleteExpense(*row->serverId());
    m_dao.hardDelete(id);
}

QCoro::Task<> ExpenseRepository::syncWithServer()
{
    co_await entitysync::run(m_dao, m_connectivity, entitysync::Steps<ExpenseModel>{
        .noun = QStringLiteral("expense"),
        .unsentRows = entitysync::UnsentRows::ServiceWinsOverRefused,
        .create = [this](const ExpenseModel &e) { return m_service.createExpense(e.name(), e.cost(), e.date()); },
        .update = [this](qint64 serverId, const ExpenseModel &e) {
            return m_service.updateExpense(serverId, e.name(), e.cost(), e.date());
        },
        .remove = [this](qint64 serverId) { return m_service.deleteExpense(serverId); },
        .fetch = [this] { return m_service.fetchExpenses(); },
        .fromItem = [](const QVariantMap &item, std::optional<qint64> localId) {
            const ExpenseModel expense = expenseFromServer(item);
            return localId ? expense.copyWith({.id = localId}) : expense;
        },
    });
}
