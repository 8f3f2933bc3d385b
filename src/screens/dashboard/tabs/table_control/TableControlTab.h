#pragma once

#include "core/models/TableModel.h"
#include "screens/dashboard/tabs/table_control/AddTableDialog.h"

#include "widgets/records/RecordTab.h"

#include <optional>

class GameProvider;
class QTimer;
class TableProvider;
template <typename Record>
class RecordListModel;

// "Club Tables": the club's tables with their default duration and sync state,
// add, rename, change the duration, delete (moving the table's games to another
// table first) and the sync button, all through TableProvider. A table with a
// running game can be neither edited nor deleted. The list is reloaded from the
// local store every 30 seconds while the tab exists.
class TableControlTab : public RecordTab
{
    Q_OBJECT
public:
    static constexpr int kReloadMs = 30000;

    TableControlTab(TableProvider *tables, GameProvider *games, QWidget *parent = nullptr);

    QTimer *reloadTimer() const { return m_reload; }
    QList<TableModel> shownTables() const;

    // What the add button and the row buttons do.
    QCoro::Task<> openAdd();
    QCoro::Task<> openEdit(TableModel table);
    QCoro::Task<> requestDelete(TableModel table);
    // The dialog's save handler: the duplicate-name rule, then add or edit.
    // Nothing once stored (or refused as a duplicate, which is told apart);
    // otherwise why the table was not stored.
    QCoro::Task<AppDialog::SaveOutcome> addOrUpdateTable(QString name, int minutes, std::optional<TableModel> existing);

private:
    void refresh();
    void reload();
    bool isActive(const TableModel &table) const;
    QCoro::Task<> handleDeleteTable(TableModel table);
    AddTableDialog::Save saveHandler();

    QPointer<TableProvider> m_tables;
    QPointer<GameProvider> m_games;
    RecordListModel<TableModel> *m_model;
    QTimer *m_reload;
    QString m_search;
};
