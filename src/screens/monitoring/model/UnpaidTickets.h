#pragma once

#include "core/models/GameModel.h"
#include "core/models/MemberModel.h"
#include "core/models/SelectedCanteenItem.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

class MemberProvider;
class ProductProvider;
class TableProvider;

// How the unpaid games fall into tickets, and what settling one ticket bills.
// Kept apart from the panel so the rules can be checked without widgets.
namespace unpaidTickets {

// Games that share a ticket id are one ticket; a game without one is a ticket of
// its own. Groups keep the order in which their first game occurs in `games`.
QList<QList<GameModel>> group(const QList<GameModel> &games);

// Local ids of the group's games (games without one are left out).
QList<qint64> gameIds(const QList<GameModel> &group);

// The sum of the games' totals; a game without a total counts as 0.
double groupTotal(const QList<GameModel> &group);

// Merging needs at least two groups touched by the selection, and every game of
// those groups finished (a non-blank end time).
bool mergeAllowed(const QList<QList<GameModel>> &groups, const QSet<qint64> &selected);

// A stored game time ("yyyy-MM-dd HH:mm:ss"); invalid when absent or unreadable.
QDateTime readStoredTime(const std::optional<QString> &text);

// A stored time as the card shows it: "hh:mm AM"; "--" when missing; the stored
// text itself when it cannot be read.
QString cardTime(const std::optional<QString> &text);

// What settling a ticket needs, worked out from its games and the club's state.
struct TicketBill
{
    std::optional<qint64> ticketId; // of the first game; absent until merged
    QList<qint64> gameIds;
    double bill = 0;
    QList<QVariantMap> breakdown; // "type", "mode", "cost" (play, without its canteen), "start", "end"
    QList<MemberModel> members; // distinct, found ones, in order of appearance
    std::optional<MemberModel> member; // the first of them: whose khata can be charged
    QList<SelectedCanteenItem> canteenItems;
    QDateTime startTime;
    QDateTime endTime;
    QString tableName;

    bool hasMember() const { return member.has_value(); }
};

TicketBill prepare(const QList<GameModel> &group, const MemberProvider *members, const ProductProvider *products,
                   const TableProvider *tables);

// The name of the table, or "Table #<id>" when the table no longer exists.
QString tableName(qint64 tableId, const TableProvider *tables);

} // namespace unpaidTickets
