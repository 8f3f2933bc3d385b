#pragma once

#include "providers/GameHistoryIndex.h"
#include "screens/dashboard/tabs/history/HistoryFilter.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class AppDropdown;
class GameProvider;
class QLabel;
class RecordHeader;
class RecordTabPage;
class RecordTable;
class TableProvider;
template <typename Record>
class RecordListModel;

// "Session Histories": every game of this device, one row per ticket, with the
// search, the table and period drop-downs, the total of what is listed, the
// ticket details and deletion (desktop), and the mobile cards. The rows come
// from GameProvider's ticket index, so a long history opens and filters at once.
class GameHistoryTab : public QWidget
{
    Q_OBJECT
public:
    GameHistoryTab(GameProvider *games, TableProvider *tables, QWidget *parent = nullptr);
    ~GameHistoryTab() override;

    RecordHeader *header() const;
    RecordTable *desktopTable() const { return m_table; }
    RecordTable *mobileList() const { return m_cards; }
    RecordTable *currentList() const;
    AppDropdown *tableField() const { return m_tableField; }
    AppDropdown *periodField() const { return m_periodField; }
    QWidget *errorBanner() const { return m_banner; }
    const HistoryFilter &filter() const { return m_filter; }
    // The total badge of the list on screen.
    QLabel *totalBadge() const;
    QString tableNameOf(qint64 tableId) const { return HistoryFilter::tableName(tableId, m_names); }

    QCoro::Task<> showDetails(GameHistoryIndex::TicketPtr ticket);
    // Deletes every game of the ticket the row stands for, after the question.
    QCoro::Task<> confirmDelete(GameHistoryIndex::TicketPtr ticket);

private:
    void refresh();
    void applySearch(const QString &text);
    void chooseTable(const QString &table);
    void showVisible();
    // Shows only what changed since that version of the ticket rows; false when
    // the list must be filtered again.
    bool showChanges(quint64 since);
    void showTotal();
    void onAction(int row, const QString &action);
    // The ticket's games as the list holds them now.
    QList<GameModel> currentGamesOf(const GameHistoryIndex::Ticket &ticket) const;

    QPointer<GameProvider> m_games;
    QPointer<TableProvider> m_tables;
    HistoryFilter m_filter;
    QHash<qint64, QString> m_names;
    quint64 m_version = 0;
    bool m_everFiltered = false;
    RecordTabPage *m_page;
    RecordListModel<GameHistoryIndex::TicketPtr> *m_model;
    RecordTable *m_table;
    RecordTable *m_cards;
    AppDropdown *m_tableField;
    AppDropdown *m_periodField;
    QLabel *m_tableTotal;
    QLabel *m_cardsTotal;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QStringList m_tableOptions;
};
