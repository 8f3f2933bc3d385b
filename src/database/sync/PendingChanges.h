#pragma once

#include <QStringList>

// How much of the club's data waits for the service: every row the next
// synchronisation would send (new or changed rows of games, members, products,
// tables, price lists and expenses, and deletions the service still has to hear
// of). Counted from the database, again only after something was written.
namespace pendingChanges {

int count();
// Rows the service refused, waiting for an edit (not counted above).
int refused();

// What the synchronisation told the staff that they have not seen yet, oldest first;
// seen from then on.
QStringList takeNewNotices();
// The latest notices, newest first.
QStringList recentNotices(int count);

} // namespace pendingChanges
