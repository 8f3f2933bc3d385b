#pragma once

// How much of the club's data waits for the service: every row the next
// synchronisation would send (new or changed rows of games, members, products,
// tables, price lists and expenses, and deletions the service still has to hear
// of). Counted from the database, again only after something was written.
namespace pendingChanges {

int count();

} // namespace pendingChanges
