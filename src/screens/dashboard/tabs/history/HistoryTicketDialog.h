#pragma once

#include "core/models/GameModel.h"
#include "widgets/DarkDialog.h"

#include <QCoroTask>

#include <QHash>

// "Ticket Details" of the game history: one card per game of the ticket (table
// and paid state, type, mode, times, duration, price, canteen lines), in a
// scrolling area, and the ticket's total on a green strip. Read only.
class HistoryTicketDialog : public DarkDialog
{
    Q_OBJECT
public:
    // `tableNames`: the club's tables by id (a gone table shows "Table #" and its id).
    HistoryTicketDialog(QWidget *parent, const QList<GameModel> &games, const QHash<qint64, QString> &tableNames);

    static QCoro::Task<> present(QWidget *parent, QList<GameModel> games, QHash<qint64, QString> tableNames);
};
