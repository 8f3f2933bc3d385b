/*
 * Carries each table change in two moves: the DAO write, which leaves the row marked as unsent or
 * deleted, and a background send that finds the row again by its local id. The sends after an edit
 * and the full run share one description of the traffic, steps(). Service items become models in
 * tableFromServer, both on the first load and in a pull. A service deletion can meet a 409 in two
 * places: refusalToDelete hands it to the caller before anything changes here, while
 * removeOnService meets it after the local deletion and undoes that.
 */
#include "database/repositories/TableRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/ApiException.h"
#include "core/network/ConnectivityService.h"
#include "database/sync/EntitySync.h"
#include "database/dao/TableDao.h"
#include "database/repositories/ServerItem.h"
#include "services/TableService.h"
#include "services/ServicePage.h"

#include <QtDebug>

TableRepository &TableRepository::instance()
{
    static TableRepository repository;
    return repository;
}

TableRepository::TableRepository()
    : m_dao(TableDao::instance())
    , m_service(TableService::instance())
    , m_connectivity(ConnectivityService::instance())
{}

QCoro::Task<QList<TableModel>> TableRepository::getTables()
{
    QList<TableModel> tables = m_dao.getAll();
    if (!tables.isEmpty())
        co_return tables;
    // The load stores rows but returns none, so the list is read once more afterwards, now with
    // local ids.
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    co_return m_dao.getAll();
}

TableModel TableRepository::tableFromServer(const QVariantMap &item)
{
    // No local "id" is set here; steps() adds one when the row is already known. A service id that
    // does not parse becomes server_id 0, as in entitysync::serverIdOf.
    QVariantMap map{
        {QStringLiteral("server_id"), serveritem::integerFromText(item.value(QStringLiteral("id"))).value_or(0)},
        {QStringLiteral("snooker_club_id"), serveritem::clubId()},
        {QStringLiteral("table_name"), item.value(QStringLiteral("table_name"))},
        {QStringLiteral("default_minutes"), item.value(QStringLiteral("default_minutes"))},
        {QStringLiteral("created_at"), item.value(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), item.value(QStringLiteral("updated_at"))},
        {QStringLiteral("is_synced"), 1},
    };
    return TableModel::fromJson(map);
}

QCoro::Task<> TableRepository::fetchFromServerAndSave()
{
    // The whole list is awaited before the first row is saved, so a failed fetch throws with the
    // database untouched.
    const QList<QVariantMap> items = co_await m_service.fetchTables();
    entitysync::saveFirstLoad(m_dao, QStringLiteral("table"), items,
                              [](const QVariantMap &item) { return tableFromServer(item); });
}

TableModel TableRepository::createTable(const QString &tableName, std::optional<int> defaultMinutes)
{
    const QString now = format::isoTimestamp(Clock::now());
    TableModel table({.snookerClubId = serveritem::clubId(),
                      .tableName = tableName,
                      .defaultMinutes = defaultMinutes,
                      .createdAt = now,
                      .updatedAt = now,
                      .isSynced = 0});
    // The insert has to come first: the background send is given only the id, and the record key
    // is looked up by it.
    const qint64 id = m_dao.insert(table);
    m_background.start(entitysync::sendCreate(m_dao, m_connectivity, steps(), id), QStringLiteral("Table create"));
    return table.copyWith({.id = id});
}

TableModel TableRepository::updateTable(const TableModel &table)
{
    const TableModel changed = table.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    // The send finds its row by local id, so a model without one starts no send.
    if (changed.id())
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), *changed.id()),
                           QStringLiteral("Table update"));
    return changed;
}

void TableRepository::deleteTable(const TableModel &table)
{
    if (!table.id())
        return;
    // The row must outlive this call: the send is given only its local id, and removeOnService may
    // have to revive it.
    m_dao.softDelete(*table.id());
    m_background.start(entitysync::sendDelete(m_dao, m_connectivity, steps(), *table.id()),
                       QStringLiteral("Table delete"));
}

QCoro::Task<std::optional<QString>> TableRepository::refusalToDelete(const TableModel &table)
{
    if (!table.serverId() || !co_await m_connectivity.isConnected())
        co_return std::nullopt;
    try {
        co_await m_service.deleteTable(*table.serverId());
    } catch (const ApiException &e) {
        // Only 409 counts as a refusal. Another ApiException, such as a 404 or a time-out, is
        // logged and answered with none, so the deletion can go on here; an exception of a
        // different type reaches the caller.
        if (e.status() == 409)
            co_return e.message();
        qDebug().noquote() << QStringLiteral("[SYNC] table %1: the service's deletion failed (%2); it goes with the "
                                             "next run")
                                  .arg(table.id().value_or(0))
                                  .arg(e.message());
    }
    co_return std::nullopt;
}

QList<TableModel> TableRepository::getKeptTables()
{
    return m_dao.getKeptWithRunningGame();
}

QCoro::Task<> TableRepository::removeOnService(qint64 serverId)
{
    try {
        co_await m_service.deleteTable(serverId);
    } catch (const ApiException &e) {
        // The step knows only the server id, so the local row is looked up before it is revived.
        // Other statuses leave the row marked as deleted.
        if (e.status() == 409) {
            // A game runs on it at another counter: the table is still the club's.
            if (const auto id = m_dao.localIdOf(serverId)) {
                m_dao.revive(*id);
                qDebug().noquote() << QStringLiteral("[SYNC] table %1 not deleted: %2").arg(*id).arg(e.message());
            }
        }
        // Thrown on after a revival too, so that the sender does not take the deletion as done.
        throw;
    }
}

QCoro::Task<> TableRepository::syncWithServer()
{
    co_await entitysync::run(m_dao, m_connectivity, steps());
}

// How this store's rows travel to and from the service.
entitysync::Steps<TableModel> TableRepository::steps()
{
    // The lambdas keep this and run after the starting call has returned; they rely on the
    // repository being the static instance, which outlives them.
    return entitysync::Steps<TableModel>{
        .noun = QStringLiteral("table"),
        .keyEntity = QStringLiteral("table"),
        .label = [](const TableModel &t) { return QStringLiteral("table “%1”").arg(t.tableName()); },
        .create =
            [this](const TableModel &t) {
                return m_service.createTable(t.tableName(), t.defaultMinutes(),
                                             m_dao.recordKeyOf(t.id().value_or(0), QStringLiteral("table")));
            },
        .update =
            [this](qint64 serverId, const TableModel &t) {
                return m_service.updateTable(serverId, t.tableName(), t.defaultMinutes());
            },
        .remove = [this](qint64 serverId) { return removeOnService(serverId); },
        .fetch = [this] { return m_service.fetchTables(); },
        .fetchPage = [this](std::optional<QString> since,
                            int limit) { return m_service.fetchTablesPage(std::move(since), limit); },
        .cursorEntity = QStringLiteral("tables"),
        .fromItem =
            [](const QVariantMap &item, std::optional<qint64> localId) {
                const TableModel table = tableFromServer(item);
                // An item with id 7 that matches local row 3 becomes a model with id 3 and server
                // id 7; without a match the id stays unset.
                return localId ? table.copyWith({.id = localId}) : table;
            },
    };
}
