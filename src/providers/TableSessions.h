#pragma once

#include "core/models/GameModel.h"
#include "core/models/MemberModel.h"
#include "core/models/SelectedCanteenItem.h"
#include "providers/TableSession.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The session of every table (the games played on it since its first start) and
// what the table's running game has gathered for its bill, held in memory and
// written through to the preferences after every change, so that a running
// session survives a restart. GameProvider answers for them and notifies; this
// class only keeps, saves and reads back.
class TableSessions
{
public:
    // What a running game has gathered that its record receives only at the stop:
    // the member. Canteen items are read here only as an older version kept them
    // (their stock already out); the lines of a running game now live in the store.
    struct RunningExtras
    {
        qint64 gameId = 0;
        std::optional<MemberModel> member;
        QList<SelectedCanteenItem> canteenItems;
    };

    // The table's running game in the local store, none when no game runs there;
    // it may throw when the store cannot be read.
    using RunningGame = std::function<std::optional<GameModel>(qint64 tableId)>;

    explicit TableSessions(RunningGame runningGame);

    // Names of the preferences that keep a table's session and its extras.
    static QString sessionKey(qint64 tableId);
    static QString extrasKey(qint64 tableId);

    const TableSession *find(qint64 tableId) const;

    // A new one-game session begun at `at`, replacing any earlier one of the table.
    void start(qint64 tableId, const QString &gameType, double rate, const QString &mode, const QString &at);
    // Closes the game still open (the last without an end time) at `at` and opens
    // the new one; a table without a session gets a one-game session.
    void add(qint64 tableId, const QString &gameType, double rate, const QString &mode, const QString &at);
    // Gives every open game of the session the end time `at`.
    void finalize(qint64 tableId, const QString &at);
    // Forgets the session and the extras, and their saved copies.
    void clear(qint64 tableId);
    // Writes the session's saved form and flushes it to disk.
    void save(qint64 tableId) const;

    enum class Loaded {
        Nothing, // no saved session, or an unreadable one
        Restored,
        Dropped, // saved, but no game runs on the table
    };
    // Brings back the saved session (read leniently) and the extras of the table.
    Loaded load(qint64 tableId);

    void keepExtras(qint64 tableId, const RunningExtras &extras);
    // The extras kept for the table, only when they belong to that game.
    std::optional<RunningExtras> extras(qint64 tableId, qint64 gameId) const;

private:
    void loadExtras(qint64 tableId);

    RunningGame m_runningGame;
    QHash<qint64, TableSession> m_sessions;
    QHash<qint64, RunningExtras> m_extras;
};
