/*
 * Maintains ticket rows and table takings next to the game list, so that one changed game rebuilds
 * only its own ticket. Each game has an entry with an order number that rises down the list;
 * groups, tickets and tables refer to games by that number. A change updates m_entries first, then
 * the group and the table, and finally logs which tickets went and came under a new version.
 * Tickets are replaced rather than edited, so those held by the log or a view stay as they were.
 * Call reset for a whole new list and the other changes for single games.
 */
#include "providers/GameHistoryIndex.h"

#include "core/Clock.h"
#include "core/format/Format.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Reads exactly n characters, so the caller must have checked the length. One character outside 0
// to 9 makes the result -1; "07" gives 7.
int digits(const QChar *c, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t d = c[i].unicode();
        if (d < u'0' || d > u'9')
            return -1;
        value = value * 10 + (d - u'0');
    }
    return value;
}

// Uses the clock reading without any zone offset and drops the milliseconds: 01:00:30 on Julian
// day D gives D × 86400 + 3630.
qint64 wallOf(const QDateTime &local)
{
    return local.date().toJulianDay() * 86400 + local.time().msecsSinceStartOfDay() / 1000;
}

qint64 nowWall()
{
    return wallOf(Clock::now());
}

// A time that is absent or does not read counts as the current moment.
qint64 wallOrNow(const std::optional<QString> &text, std::optional<qint64> &now)
{
    if (text)
        if (const auto wall = GameHistoryIndex::wallSeconds(*text))
            return *wall;
    // The clock is read at most once per ticket, so games without a readable time compare as equal
    // and the first in the list wins.
    if (!now)
        now = nowWall();
    return *now;
}

GameModel rowWith(const GameModel &first, double total, const std::optional<QString> &start,
                  const std::optional<QString> &end, const QString &status)
{
    GameModel::Fields f;
    f.id = first.id();
    f.serverId = first.serverId();
    f.tableId = first.tableId();
    f.snookerClubId = first.snookerClubId();
    f.memberIdsRaw = first.memberIdsRaw();
    f.productsRaw = first.productsRaw();
    f.gameType = first.gameType();
    f.playerMode = first.playerMode();
    f.startTime = start;
    f.endTime = end;
    f.pricePerMinute = first.pricePerMinute();
    f.totalPrice = total;
    f.createdAt = first.createdAt();
    f.updatedAt = first.updatedAt();
    f.isSynced = first.isSynced();
    f.status = status;
    f.paymentMode = first.paymentMode();
    f.ticketId = first.ticketId();
    return GameModel(std::move(f));
}

} // namespace

std::optional<qint64> GameHistoryIndex::wallSeconds(const QString &text)
{
    // The forms this program writes ("yyyy-MM-dd HH:mm:ss", and with "T" and
    // milliseconds) are read directly: a load reads hundreds of thousands of them.
    const qsizetype n = text.size();
    // The length is tested first, which keeps the fixed positions after it in range.
    if ((n == 19 || (n == 23 && text.at(19) == u'.')) && text.at(4) == u'-' && text.at(7) == u'-'
        && (text.at(10) == u' ' || text.at(10) == u'T') && text.at(13) == u':' && text.at(16) == u':'
        && (n == 19 || digits(text.constData() + 20, 3) >= 0)) {
        const QChar *c = text.constData();
        const int year = digits(c, 4);
        const QDate date(year, digits(c + 5, 2), digits(c + 8, 2));
        const QTime time(digits(c + 11, 2), digits(c + 14, 2), digits(c + 17, 2));
        // An unreadable year comes back as -1, which QDate accepts as 1 BCE, hence the test on
        // year. Bad months, days or times fail isValid and fall through to the slower parser.
        // "2024-03-05 14:05:09.250" passes and adds 50709 seconds to its day.
        if (year > 0 && date.isValid() && time.isValid())
            return date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
    }
    QString iso = text;
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    // A time given in UTC or with an offset is converted to local time first, so that it compares
    // with the directly read ones.
    if (const auto parsed = format::parseIsoTimestamp(iso); parsed && parsed->isValid())
        return wallOf(parsed->timeSpec() == Qt::LocalTime ? *parsed : parsed->toLocalTime());
    return std::nullopt;
}

namespace {

// The ticket's figures from its games in list order: the plain rule, once.
void summarise(GameHistoryIndex::Ticket &ticket)
{
    const QList<GameModel> &games = ticket.games;
    // One game needs no comparison, so neither its times nor the clock are read. Adding to 0.0
    // matches the loop below, which also starts at zero, even for a total of -0.0.
    if (games.size() == 1) {
        const GameModel &game = games.first();
        ticket.total = 0.0 + game.totalPrice().value_or(0);
        ticket.paid = game.status() == QLatin1String("paid");
        ticket.startFrom = 0;
        ticket.endFrom = game.endTime() ? 0 : -1;
        return;
    }
    std::optional<qint64> now;
    double total = 0;
    bool allPaid = true;
    bool running = false;
    qsizetype earliest = 0;
    qsizetype latest = 0;
    qint64 earliestWall = 0;
    qint64 latestWall = 0;
    for (qsizetype i = 0; i < games.size(); ++i) {
        const GameModel &game = games.at(i);
        total += game.totalPrice().value_or(0);
        allPaid = allPaid && game.status() == QLatin1String("paid");
        const qint64 start = wallOrNow(game.startTime(), now);
        // The strict comparison leaves the first game in list order in place when two start at the
        // same second.
        if (i == 0 || start < earliestWall) {
            earliest = i;
            earliestWall = start;
        }
        if (!game.endTime()) {
            // One running game settles the ticket's end as -1, so the latest end found among the
            // others no longer matters.
            running = true;
            continue;
        }
        const qint64 end = wallOrNow(game.endTime(), now);
        if (i == 0 || end > latestWall) {
            latest = i;
            latestWall = end;
        }
    }
    ticket.total = total;
    ticket.paid = allPaid;
    ticket.startFrom = qint32(earliest);
    // A running game ends "now", after every other: the ticket has no end yet.
    ticket.endFrom = running ? -1 : qint32(latest);
}

} // namespace

// Ids, products and prices per minute come from the first game; only total, times and status are
// the ticket's own. A single game keeps its status text unchanged, whereas several are reduced to
// "paid" or "unpaid".
GameModel GameHistoryIndex::Ticket::row() const
{
    if (games.isEmpty())
        return {};
    if (games.size() == 1)
        return games.first();
    return rowWith(games.first(), total, games.at(startFrom).startTime(),
                   endFrom < 0 ? std::nullopt : games.at(endFrom).endTime(),
                   paid ? QStringLiteral("paid") : QStringLiteral("unpaid"));
}

GameModel GameHistoryIndex::ticketRow(const QList<GameModel> &games)
{
    // Only the figures row() reads are filled in; order, table and search texts stay at their
    // defaults.
    Ticket ticket;
    ticket.games = games;
    summarise(ticket);
    return ticket.row();
}

// The leading 0 or 1 keeps the two kinds of id apart: ticket 7 is (0, 7) and a lone game with id 7
// is (1, 7).
GameHistoryIndex::Key GameHistoryIndex::keyOf(const GameModel &game)
{
    if (game.ticketId())
        return {0, *game.ticketId()};
    return {1, game.id().value_or(-1)};
}

GameHistoryIndex::Entry GameHistoryIndex::entryOf(const GameModel &game, qint64 order)
{
    return {order, keyOf(game), game.tableId(), game.totalPrice().value_or(0)};
}

// Lower-cases each distinct text once and hands out the stored copy, whose characters QString
// shares between tickets. The cache outlives a reset.
QString GameHistoryIndex::lowered(const QString &text)
{
    auto found = m_lowered.constFind(text);
    if (found == m_lowered.cend())
        found = m_lowered.insert(text, text.toLower());
    return *found;
}

// Needs at least one game, because the first one supplies the table, type, mode and creation time.
// The order passed in must be that of this first game, since the ticket list is sorted by it.
GameHistoryIndex::TicketPtr GameHistoryIndex::makeTicket(QList<GameModel> games, qint64 order)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->games = std::move(games);
    ticket->order = order;
    summarise(*ticket);
    const GameModel &first = ticket->games.first();
    ticket->tableId = first.tableId();
    ticket->lowerType = lowered(first.gameType());
    ticket->lowerMode = lowered(first.playerMode());
    // Stored times have no capitals, so this mostly shares the game's own text.
    ticket->lowerStart = ticket->games.at(ticket->startFrom).startTime().value_or(QString()).toLower();
    if (const auto created = first.createdAt())
        if (const auto wall = wallSeconds(*created))
            ticket->createdWall = *wall;
    return ticket;
}

// Binary search works because m_tickets is sorted by order and no two tickets in it share one. A
// ticket that keeps its order is swapped in place; otherwise the old one is taken out before the
// new position is looked up.
void GameHistoryIndex::placeTicket(const TicketPtr &gone, const TicketPtr &came)
{
    const auto byOrder = [](const TicketPtr &ticket, qint64 order) { return ticket->order < order; };
    if (gone) {
        const auto at = std::lower_bound(m_tickets.cbegin(), m_tickets.cend(), gone->order, byOrder);
        const qsizetype i = at - m_tickets.cbegin();
        if (came && came->order == gone->order) {
            m_tickets[i] = came;
            return;
        }
        m_tickets.removeAt(i);
    }
    if (came) {
        const auto at = std::lower_bound(m_tickets.cbegin(), m_tickets.cend(), came->order, byOrder);
        m_tickets.insert(at - m_tickets.cbegin(), came);
    }
}

void GameHistoryIndex::addToGroup(const Entry &entry, const GameModel &game, Change &change)
{
    Group &group = m_groups[entry.key];
    // The same index serves orders and games, which must stay parallel. If a group with orders [3,
    // 8] gains a game at -1, the game goes to index 0 and the ticket moves up to order -1.
    const qsizetype i = std::lower_bound(group.orders.cbegin(), group.orders.cend(), entry.order)
                        - group.orders.cbegin();
    group.orders.insert(i, entry.order);
    QList<GameModel> games = group.ticket ? group.ticket->games : QList<GameModel>();
    games.insert(i, game);
    const TicketPtr gone = std::move(group.ticket);
    group.ticket = makeTicket(std::move(games), group.orders.first());
    placeTicket(gone, group.ticket);
    if (gone)
        change.gone.append(gone);
    change.came.append(group.ticket);
}

void GameHistoryIndex::removeFromGroup(const Entry &entry, Change &change)
{
    auto found = m_groups.find(entry.key);
    if (found == m_groups.end())
        return;
    Group &group = *found;
    const qsizetype i = group.orders.indexOf(entry.order);
    if (i < 0)
        return;
    // This copy keeps the old ticket alive after the group that held it is erased below.
    const TicketPtr gone = group.ticket;
    change.gone.append(gone);
    group.orders.removeAt(i);
    if (group.orders.isEmpty()) {
        m_groups.erase(found);
        placeTicket(gone, nullptr);
        return;
    }
    QList<GameModel> games = gone->games;
    games.removeAt(i);
    // Without its first game the ticket moves down to the next one: orders [-1, 4] less -1 give a
    // ticket at 4.
    group.ticket = makeTicket(std::move(games), group.orders.first());
    placeTicket(gone, group.ticket);
    change.came.append(group.ticket);
}

// Scans all entries, so m_entries must already show the change when this is called. The first
// match has the lowest order, and a table with no match left is dropped.
void GameHistoryIndex::retotal(qint64 tableId)
{
    Table table;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.tableId != tableId)
            continue;
        if (table.sum.count() == 0)
            table.firstOrder = entry.order;
        table.sum.add(entry.total);
    }
    if (table.sum.count() > 0)
        m_tables.insert(tableId, table);
    else
        m_tables.remove(tableId);
}

void GameHistoryIndex::addToTable(const Entry &entry)
{
    Table &table = m_tables[entry.tableId];
    // The count is read before the amount is added, because a newly created table has a firstOrder
    // of 0 that must not enter the minimum.
    table.firstOrder = table.sum.count() == 0 ? entry.order : std::min(table.firstOrder, entry.order);
    if (!table.sum.move(entry.total, +1))
        retotal(entry.tableId);
}

void GameHistoryIndex::removeFromTable(const Entry &entry)
{
    auto found = m_tables.find(entry.tableId);
    if (found == m_tables.end())
        return;
    // The table's newest game gone: which comes first now takes a look at the list.
    if (!found->sum.move(entry.total, -1) || entry.order == found->firstOrder)
        retotal(entry.tableId);
    else if (found->sum.count() == 0)
        m_tables.erase(found);
}

void GameHistoryIndex::record(Change change)
{
    ++m_ticketsVersion;
    m_log.append({m_ticketsVersion, std::move(change)});
    // A view more than a few changes behind filters again from the whole list.
    if (m_log.size() > 32)
        m_log.removeFirst();
}

// With versions 6 to 9 in the log, a view at 5 gets all four changes, but one at 4 gets none
// because the step to 6 is lost to it.
std::optional<QList<GameHistoryIndex::Change>> GameHistoryIndex::changesSince(quint64 version) const
{
    if (version > m_ticketsVersion)
        return std::nullopt;
    if (version == m_ticketsVersion)
        return QList<Change>();
    if (m_log.isEmpty() || m_log.first().first > version + 1)
        return std::nullopt;
    QList<Change> changes;
    for (const auto &[logged, change] : m_log)
        if (logged > version)
            changes.append(change);
    return changes;
}

void GameHistoryIndex::reset(const QList<GameModel> &games)
{
    m_entries.clear();
    m_entries.reserve(games.size());
    m_groups.clear();
    m_tables.clear();
    m_tickets.clear();
    m_log.clear();
    // Loaded games take orders 0 upwards, which leaves the negative numbers free for games put in
    // front later.
    m_nextFront = -1;
    // Games are gathered per key first, so each ticket is built once instead of again for every
    // game it holds.
    QHash<Key, QList<GameModel>> grouped;
    QList<Key> firstSeen;
    for (qsizetype i = 0; i < games.size(); ++i) {
        const GameModel &game = games.at(i);
        const Entry entry = entryOf(game, i);
        m_entries.append(entry);
        Group &group = m_groups[entry.key];
        if (group.orders.isEmpty())
            firstSeen.append(entry.key);
        group.orders.append(entry.order);
        grouped[entry.key].append(game);
        // Adding in list order is what a scan of the list does.
        auto table = m_tables.find(entry.tableId);
        if (table == m_tables.end()) {
            table = m_tables.insert(entry.tableId, {});
            table->firstOrder = entry.order;
        }
        table->sum.add(entry.total);
    }
    m_tickets.reserve(firstSeen.size());
    // Keys are in order of first appearance, so appending leaves m_tickets sorted as placeTicket
    // requires.
    for (const Key &key : std::as_const(firstSeen)) {
        Group &group = m_groups[key];
        group.orders.squeeze();
        group.ticket = makeTicket(grouped.take(key), group.orders.first());
        m_tickets.append(group.ticket);
    }
    // The version rises with an empty log, so a view from before the reset is told to filter
    // again.
    ++m_ticketsVersion;
}

void GameHistoryIndex::prepend(const GameModel &game)
{
    // Successive games in front get -1, -2 and so on, so no existing entry has to be renumbered.
    const Entry entry = entryOf(game, m_nextFront--);
    m_entries.prepend(entry);
    Change change;
    addToGroup(entry, game, change);
    addToTable(entry);
    record(std::move(change));
}

void GameHistoryIndex::replace(qsizetype position, const GameModel &game)
{
    const Entry before = m_entries.at(position);
    // The game keeps its order because its place in the list does not change; position must be a
    // valid index.
    const Entry after = entryOf(game, before.order);
    m_entries[position] = after;
    Change change;
    auto group = m_groups.find(before.key);
    const qsizetype i = group != m_groups.end() ? group->orders.indexOf(before.order) : -1;
    if (before.key == after.key && i >= 0) {
        // The game stays in its ticket: one new row in place of the old one.
        QList<GameModel> games = group->ticket->games;
        games[i] = game;
        const TicketPtr gone = std::move(group->ticket);
        group->ticket = makeTicket(std::move(games), gone->order);
        placeTicket(gone, group->ticket);
        change.gone.append(gone);
        change.came.append(group->ticket);
    } else {
        // Removal has to come first. When a lone game at order 3 joins a new ticket, both rows
        // have order 3, and placeTicket could not tell them apart if they stood in the list
        // together.
        removeFromGroup(before, change);
        addToGroup(after, game, change);
    }
    if (before.tableId == after.tableId) {
        // Same table, same place in the list: only the amount moves.
        ExactSum &sum = m_tables[before.tableId].sum;
        // If the first move fails the second is skipped; retotal makes up for both, as m_entries
        // already holds the new amount.
        if (!sum.move(before.total, -1) || !sum.move(after.total, +1))
            retotal(before.tableId);
    } else {
        removeFromTable(before);
        addToTable(after);
    }
    record(std::move(change));
}

void GameHistoryIndex::removeAt(qsizetype position)
{
    // The entry leaves the list before the table is updated, so a retotal no longer counts it.
    const Entry before = m_entries.takeAt(position);
    Change change;
    removeFromGroup(before, change);
    removeFromTable(before);
    record(std::move(change));
}

QList<qint64> GameHistoryIndex::tableIds() const
{
    QList<qint64> ids = m_tables.keys();
    // QHash returns its keys in no fixed order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<GameHistoryIndex::TableTakings> GameHistoryIndex::topTables(int count) const
{
    QList<QPair<qint64, Table>> all;
    all.reserve(m_tables.size());
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it)
        all.append({it.key(), it.value()});
    // A game's order belongs to one table only, so firstOrder settles every tie. With totals 50,
    // 80 and 50 first seen at 0, 1 and 2, the tables come out as 1, 0, 2.
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        if (a.second.sum.total() != b.second.sum.total())
            return a.second.sum.total() > b.second.sum.total();
        return a.second.firstOrder < b.second.firstOrder;
    });
    QList<TableTakings> top;
    // A count of zero or less gives an empty list.
    for (qsizetype i = 0; i < all.size() && i < count; ++i)
        top.append({all.at(i).first, all.at(i).second.sum.total()});
    return top;
}
