#pragma once

#include "widgets/AppDialog.h"

#include <QPointer>

class GameProvider;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// "Session History": the past games of one table, newest first, with their
// times, duration and amount, and the way on to the dashboard's full history.
// It shows only the games of its own table: until that table's history has been
// loaded, whatever the provider holds from an earlier table is not shown.
class TableHistoryDialog : public AppDialog
{
    Q_OBJECT
public:
    TableHistoryDialog(QWidget *parent, GameProvider *games, const QString &tableName, qint64 tableId);

    qint64 tableId() const { return m_tableId; }
    // Loads the table's games and waits for the dialog to close; "View Full
    // History" then passes the PIN check and opens the dashboard's history tab.
    QCoro::Task<> run();

private:
    void refresh();
    QCoro::Task<> load();

    QPointer<GameProvider> m_games;
    QPointer<QWidget> m_caller; // the navigator to go on from is found through it
    qint64 m_tableId;
    bool m_loaded = false;
    bool m_viewFull = false;
    QStackedLayout *m_states;
    QScrollArea *m_rowsArea;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
};

// Starts loading the table's history and opens the dialog over `parent`.
void showHistoryDialog(QWidget *parent, GameProvider *games, const QString &tableName, qint64 tableId);
