#pragma once

#include "core/models/TableModel.h"
#include "providers/CatalogueProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The club's tables as the screens see them, loaded from TableRepository. Failed
// loads keep the old list; failed changes leave it as it was. Nothing is thrown.
class TableProvider : public CatalogueProvider
{
    Q_OBJECT
public:
    explicit TableProvider(QObject *parent = nullptr);

    QList<TableModel> tables() const { return m_list.items(); }
    // Tables gone from the club (deleted at another counter) while a game of this
    // counter still runs on them: in no list, but their cards stay on the live screen
    // until the game has ended. As of the last load.
    QList<TableModel> keptTables() const { return m_kept; }
    int unsyncedCount() const { return m_list.unsyncedCount(); }

    QCoro::Task<> loadTables();
    // The stored table, or none when the store refused.
    std::optional<TableModel> addTable(const QString &tableName, std::optional<int> defaultMinutes);
    std::optional<TableModel> editTable(const TableModel &table);
    // False when the store refused; the list is then unchanged.
    bool removeTable(const TableModel &table);
    // Asks the service to delete the table first: its refusal as its message (a game
    // runs on the table at some counter), none when removeTable may go ahead.
    QCoro::Task<std::optional<QString>> refusalToRemove(const TableModel &table);
    // Synchronises tables with the service and reloads; ignored while one runs.
    QCoro::Task<> syncNow();

private:
    QString logName() const override;
    void loadKept();

    RecordList<TableModel> m_list;
    QList<TableModel> m_kept;
};
