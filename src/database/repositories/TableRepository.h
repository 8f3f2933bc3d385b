#pragma once

#include "core/models/TableModel.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <optional>

class ConnectivityService;
class TableDao;
class TableService;

// The club's tables, local first: every change is written to the database at once
// and the caller gets the local result; the change then goes to the service in
// the background (only when online; a failure leaves the row unsynced for the
// synchronisation). Database errors reach the caller.
class TableRepository
{
public:
    static TableRepository &instance();

    // The local tables; when there are none, the service's list is fetched and
    // stored first. Overlapping calls share one fetch; its error reaches them all.
    QCoro::Task<QList<TableModel>> getTables();
    TableModel createTable(const QString &tableName, std::optional<int> defaultMinutes);
    TableModel updateTable(const TableModel &table);
    void deleteTable(const TableModel &table);
    // Asks the service to delete the table before anything changes here. Its refusal
    // (a game runs on the table at some counter) as the service's message; none when
    // it was deleted there or could not be asked (offline, no answer, never sent):
    // deleteTable then deletes it the usual way.
    QCoro::Task<std::optional<QString>> refusalToDelete(const TableModel &table);
    // Tables gone from the service that stay here while a game runs on them: in no
    // list, but their cards stay until the game has ended.
    QList<TableModel> getKeptTables();
    // The full synchronisation of tables with the service.
    QCoro::Task<> syncWithServer();

    // A service list item as the first load stores it (synced, the signed-in
    // club's). Throws RecordReadError when "table_name" is missing or not a text.
    static TableModel tableFromServer(const QVariantMap &item);

    // Returns once every background step started so far has ended.
    QCoro::Task<> waitForBackground() { return m_background.waitForIdle(); }

    TableRepository(const TableRepository &) = delete;
    TableRepository &operator=(const TableRepository &) = delete;

private:
    TableRepository();

    QCoro::Task<> fetchFromServerAndSave();
    // The service's deletion of a table; a refusal brings the row deleted here back.
    QCoro::Task<> removeOnService(qint64 serverId);
    entitysync::Steps<TableModel> steps();

    TableDao &m_dao;
    TableService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
};
