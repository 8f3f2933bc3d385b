#pragma once

#include "core/models/MemberModel.h"
#include "screens/monitoring/model/SelectedCanteenItem.h"

#include <QHash>
#include <QList>

#include <optional>

// What a running table card holds that the database does not yet: the member and
// the canteen items attached to the running game (they are written into the game
// when it stops). The monitoring screen keeps them here, by table, so that a card
// built again (the window crossing the desktop width swaps every card) picks up
// what its predecessor had, and no sold item drops off a bill.
class TableCardMemory
{
public:
    struct Entry
    {
        qint64 gameId = 0;
        std::optional<MemberModel> member;
        QList<SelectedCanteenItem> canteenItems;
    };

    // The entry of the table, only when it belongs to that game.
    std::optional<Entry> take(qint64 tableId, qint64 gameId) const
    {
        const auto found = m_entries.constFind(tableId);
        if (found == m_entries.cend() || found->gameId != gameId)
            return std::nullopt;
        return *found;
    }
    void put(qint64 tableId, const Entry &entry) { m_entries.insert(tableId, entry); }
    void forget(qint64 tableId) { m_entries.remove(tableId); }

private:
    QHash<qint64, Entry> m_entries;
};
