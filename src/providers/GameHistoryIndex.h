#pragma once

#include "core/models/GameModel.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <map>
#include <memory>
#include <optional>

// What the game history and the overview show of the whole game list, kept
// current as the list changes instead of worked out again at every redraw: one
// ticket row per ticket (games settled together share a ticket id; a game without
// one is a ticket of its own), the distinct table ids, and the takings per table.
//
// Like GameIndex it mirrors GameProvider's game list position by position; the
// provider reports every change of that list here, in the same order. The answers
// are exactly those of a scan of the list (sums are added in list order).
class GameHistoryIndex
{
public:
    // One ticket: its games in list order and the row that stands for it.
    struct Ticket
    {
        // A copy of the first game with the ticket's total, earliest start, last
        // end (none while a game runs) and status ("paid" only when every game is).
        GameModel row;
        QList<GameModel> games;
        // Lower-cased texts the search looks in.
        QString lowerType;
        QString lowerMode;
        QString lowerStart;
        // The first game's creation time as local wall-clock seconds (days × 86400
        // + seconds of the day) and its day; none when it is absent or unreadable.
        std::optional<qint64> createdWall;
        qint64 createdDay = 0;
        int createdYear = 0;
        int createdMonth = 0;
    };
    using TicketPtr = std::shared_ptr<const Ticket>;

    struct TableTakings
    {
        qint64 tableId = 0;
        double total = 0;
    };

    void reset(const QList<GameModel> &games);
    void prepend(const GameModel &game);
    void replace(qsizetype position, const GameModel &game);
    void removeAt(qsizetype position);

    // The ticket rows in the order their first games take in the list.
    const QList<TicketPtr> &tickets() const;
    // Counts every change of the ticket rows, so a view knows when to filter again.
    quint64 ticketsVersion() const { return m_ticketsVersion; }
    // Every table id some game has, ascending.
    QList<qint64> tableIds() const;
    // The tables by takings (total price, absent as 0), highest first; equal sums
    // in the order the tables first occur in the list. At most `count` of them.
    QList<TableTakings> topTables(int count) const;

    // Reads a game time or record timestamp as local wall-clock seconds (see
    // Ticket::createdWall); none when it does not read.
    static std::optional<qint64> wallSeconds(const QString &text);
    // The ticket row of games given in list order (the plain rule, for one ticket).
    static GameModel ticketRow(const QList<GameModel> &games);

private:
    using Key = QPair<int, qint64>; // (0, ticket id) or (1, local id of a lone game)
    struct Entry
    {
        qint64 order = 0; // ascending in list order
        Key key;
        qint64 tableId = 0;
        double total = 0;
    };
    struct Group
    {
        QList<qint64> orders; // ascending, parallel to games
        QList<GameModel> games;
        TicketPtr ticket;
    };
    struct Table
    {
        double total = 0;
        qint64 firstOrder = 0;
    };

    static Key keyOf(const GameModel &game);
    static Entry entryOf(const GameModel &game, qint64 order);
    void addToGroup(const Entry &entry, const GameModel &game);
    void removeFromGroup(const Entry &entry);
    void rebuildTicket(const Key &key, Group &group);
    // Sums the table again from the list, in list order.
    void retotal(qint64 tableId);
    void changed()
    {
        m_ticketsDirty = true;
        ++m_ticketsVersion;
    }

    QList<Entry> m_entries;
    qint64 m_nextFront = -1;
    QHash<Key, Group> m_groups;
    std::map<qint64, Key> m_groupOrder; // first order of a group → group
    QHash<qint64, Table> m_tables;
    mutable QList<TicketPtr> m_tickets;
    mutable bool m_ticketsDirty = true;
    quint64 m_ticketsVersion = 0;
};
