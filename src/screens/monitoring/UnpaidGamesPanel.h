#pragma once

#include "core/models/GameModel.h"
#include "screens/monitoring/model/MonitoringProviders.h"
#include "screens/monitoring/model/SessionReceipt.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SettingsProvider;
class Spinner;

// The right-hand column of the wide monitoring screen: the finished games that
// wait for payment, one card per ticket. Tickets can be merged (one group of
// players on several tables pays once) and each is settled from its card: the
// staff confirm the amount and choose cash or khata, the games are marked paid,
// and the session receipt opens.
class UnpaidGamesPanel : public QWidget
{
    Q_OBJECT
public:
    UnpaidGamesPanel(const MonitoringProviders &providers, SettingsProvider *settings, QWidget *parent = nullptr);

    QList<QList<GameModel>> groups() const { return m_groups; }
    QSet<qint64> selection() const { return m_selected; }
    bool isMergeAllowed() const;
    QPushButton *mergeButton() const { return m_merge; }
    // Turning while a confirmed payment is being written.
    QWidget *busyIndicator() const;
    // The card of the group at `index` (object name "unpaidGroup_<index>").
    QWidget *groupCard(int index) const;

    // Selects or unselects every game of the group at `index`, as its checkbox does.
    void setGroupSelected(int index, bool selected);
    // "Merge into Ticket": puts the selected games on one new ticket.
    void mergeSelected();
    // "Print" on a group card: confirm the amount, mark the games paid, show the
    // receipt. Resumes when the receipt has been closed (or nothing was paid).
    QCoro::Task<> settle(int index);
    QCoro::Task<> openDetails(int index);

    // What the last settlement handed to the receipt (for checking a settlement
    // end to end without reading the receipt's labels).
    std::optional<SessionReceipt> lastReceipt() const { return m_lastReceipt; }

private:
    void refresh();
    void rebuild();
    QWidget *buildCard(int index, const QList<GameModel> &group);
    void updateSelectionViews();
    void setSettling(bool settling);

    MonitoringProviders m_providers;
    QPointer<SettingsProvider> m_settings;
    QList<GameModel> m_unpaid;
    QList<QList<GameModel>> m_groups;
    QSet<qint64> m_selected;
    bool m_settling = false;
    std::optional<SessionReceipt> m_lastReceipt;

    QLabel *m_selectedCount;
    Spinner *m_busy;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QLabel *m_empty;
    QPushButton *m_merge;
    QList<QWidget *> m_cards;
};
