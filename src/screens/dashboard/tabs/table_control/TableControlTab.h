#pragma once

#include "core/models/TableModel.h"
#include "screens/dashboard/tabs/table_control/AddTableDialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class GameProvider;
class QTimer;
class RecordHeader;
class RecordTabPage;
class RecordTable;
class TableProvider;
template <typename Record>
class RecordListModel;

// "Club Tables": the club's tables with their default duration and sync state,
// add, rename, change the duration, delete (moving the table's games to another
// table first) and the sync button, all through TableProvider. A table with a
// running game can be neither edited nor deleted. The list is reloaded from the
// local store every 30 seconds while the tab exists.
class TableControlTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReloadMs = 30000;

    TableControlTab(TableProvider *tables, GameProvider *games, QWidget *parent = nullptr);

    RecordHeader *header() const;
    RecordTable *desktopTable() const { return m_table; }
    RecordTable *mobileList() const { return m_cards; }
    RecordTable *currentList() const;
    QTimer *reloadTimer() const { return m_reload; }
    QList<TableModel> shownTables() const;

    // What the add button and the row buttons do.
    QCoro::Task<> openAdd();
    QCoro::Task<> openEdit(TableModel table);
    QCoro::Task<> requestDelete(TableModel table);
    // The dialog's save handler: the duplicate-name rule, then add or edit.
    QCoro::Task<> addOrUpdateTable(QString name, int minutes, std::optional<TableModel> existing);

private:
    void refresh();
    void reload();
    void onAction(int row, const QString &action);
    bool isActive(const TableModel &table) const;
    QCoro::Task<> handleDeleteTable(TableModel table);
    QCoro::Task<> syncAndReload();
    AddTableDialog::Save saveHandler();

    QPointer<TableProvider> m_tables;
    QPointer<GameProvider> m_games;
    RecordTabPage *m_page;
    RecordListModel<TableModel> *m_model;
    RecordTable *m_table;
    RecordTable *m_cards;
    QTimer *m_reload;
    QString m_search;
};
