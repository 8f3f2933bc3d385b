#pragma once

#include "core/format/ExactSum.h"
#include "core/models/GameModel.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <limits>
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
//
// A long history has tens of thousands of tickets, so a ticket keeps only its
// games (shared with the list) and the few figures the filters read; the row that
// stands for it is made when it is asked for.
class GameHistoryIndex
{
public:
    struct Ticket
    {
        // The ticket's games in list order.
        QList<GameModel> games;
        // Where the ticket stands: the list position of its first game, as a number
        // that only grows down the list.
        qint64 order = 0;
        // The total of its games (absent as 0), added in list order.
        double total = 0;
        // The first game's table.
        qint64 tableId = 0;
        // Lower-cased texts the search looks in; type and mode are shared by every
        // ticket that has the same text.
        QString lowerType;
        QString lowerMode;
        QString lowerStart;
        // The first game's creation time as local wall-clock seconds (days × 86400
        // + seconds of the day); kNoTime when it is absent or unreadable.
        qint64 createdWall = kNoTime;
        // The games whose start and end the row shows; no end (-1) while one runs.
        qint32 startFrom = 0;
        qint32 endFrom = 0;
        // Every game is paid.
        bool paid = false;

        static constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

        bool hasCreated() const { return createdWall != kNoTime; }
        qint64 createdDay() const { return createdWall / 86400; }
        const GameModel &first() const { return games.first(); }
        // A copy of the first game with the ticket's total, earliest start, last
        // end (none while a game runs) and status ("paid" only when every game is);
        // the game itself for a ticket of one game.
        GameModel row() const;
    };
    using TicketPtr = std::shared_ptr<const Ticket>;

    // Ticket rows that one change of the list replaced: those that went and those
    // that came in their place (a game that ends replaces its ticket's row).
    struct Change
    {
        QList<TicketPtr> gone;
        QList<TicketPtr> came;
    };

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
    const QList<TicketPtr> &tickets() const { return m_tickets; }
    // Counts every change of the ticket rows, so a view knows when to filter again.
    quint64 ticketsVersion() const { return m_ticketsVersion; }
    // The changes that led from that version to this one, oldest first; none when
    // they are no longer known (after a reload, or too long ago): filter again.
    std::optional<QList<Change>> changesSince(quint64 version) const;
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
        QList<qint64> orders; // ascending, parallel to the ticket's games
        TicketPtr ticket;
    };
    struct Table
    {
        // Moved by each game's amount; added up again in list order when that
        // would not be exact.
        ExactSum sum;
        qint64 firstOrder = 0;
    };

    static Key keyOf(const GameModel &game);
    static Entry entryOf(const GameModel &game, qint64 order);
    TicketPtr makeTicket(QList<GameModel> games, qint64 order);
    QString lowered(const QString &text);
    // Puts the game into its group and the group's new row in place of its old one.
    void addToGroup(const Entry &entry, const GameModel &game, Change &change);
    void removeFromGroup(const Entry &entry, Change &change);
    // The ticket list with `gone` (if any) taken out and `came` (if any) put in.
    void placeTicket(const TicketPtr &gone, const TicketPtr &came);
    void addToTable(const Entry &entry);
    void removeFromTable(const Entry &entry);
    // Sums the table again from the list, in list order.
    void retotal(qint64 tableId);
    void record(Change change);

    QList<Entry> m_entries;
    qint64 m_nextFront = -1;
    QHash<Key, Group> m_groups;
    QHash<qint64, Table> m_tables;
    QList<TicketPtr> m_tickets;
    QHash<QString, QString> m_lowered;
    quint64 m_ticketsVersion = 0;
    // The latest changes, each with the version it led to.
    QList<QPair<quint64, Change>> m_log;
};
