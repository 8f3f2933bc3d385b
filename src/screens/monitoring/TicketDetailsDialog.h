#pragma once

#include "core/models/GameModel.h"
#include "widgets/DarkDialog.h"

#include <QCoroTask>

class MemberProvider;

// "Ticket Details": every game of one ticket with its table, amount, times,
// members and canteen lines, and the ticket's total. Read only; a tap outside
// closes it.
class TicketDetailsDialog : public DarkDialog
{
    Q_OBJECT
public:
    TicketDetailsDialog(QWidget *parent, const QList<GameModel> &games, const MemberProvider *members);

    static QCoro::Task<> present(QWidget *parent, QList<GameModel> games, const MemberProvider *members);
};
