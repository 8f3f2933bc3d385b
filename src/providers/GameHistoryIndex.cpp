#include "providers/GameHistoryIndex.h"

#include "core/Clock.h"
#include "core/format/Format.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace {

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
    if ((n == 19 || (n == 23 && text.at(19) == u'.')) && text.at(4) == u'-' && text.at(7) == u'-'
        && (text.at(10) == u' ' || text.at(10) == u'T') && text.at(13) == u':' && text.at(16) == u':'
        && (n == 19 || digits(text.constData() + 20, 3) >= 0)) {
        const QChar *c = text.constData();
        const int year = digits(c, 4);
        const QDate date(year, digits(c + 5, 2), digits(c + 8, 2));
        const QTime time(digits(c + 11, 2), digits(c + 14, 2), digits(c + 17, 2));
        if (year > 0 && date.isValid() && time.isValid())
            return date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
    }
    QString iso = text;
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (const auto parsed = format::parseIsoTimestamp(iso); parsed && parsed->isValid())
        return wallOf(parsed->timeSpec() == Qt::LocalTime ? *parsed : parsed->toLocalTime());
    return std::nullopt;
}

GameModel GameHistoryIndex::ticketRow(const QList<GameModel> &games)
{
    if (games.isEmpty())
        return {};
    if (games.size() == 1)
        return games.first();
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
        if (i == 0 || start < earliestWall) {
            earliest = i;
            earliestWall = start;
        }
        if (!game.endTime()) {
            running = true;
            continue;
        }
        const qint64 end = wallOrNow(game.endTime(), now);
        if (i == 0 || end > latestWall) {
            latest = i;
            latestWall = end;
        }
    }
    // A running game ends "now", after every other: the ticket has no end yet.
    const std::optional<QString> end = running ? std::nullopt : games.at(latest).endTime();
    return rowWith(games.first(), total, games.at(earliest).startTime(), end,
                   allPaid ? QStringLiteral("paid") : QStringLiteral("unpaid"));
}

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

void GameHistoryIndex::addToGroup(const Entry &entry, const GameModel &game)
{
    Group &group = m_groups[entry.key];
    const auto at = std::lower_bound(group.orders.begin(), group.orders.end(), entry.order);
    const qsizetype i = at - group.orders.begin();
    if (!group.orders.isEmpty())
        m_groupOrder.erase(group.orders.first());
    group.orders.insert(i, entry.order);
    group.games.insert(i, game);
    m_groupOrder[group.orders.first()] = entry.key;
}

void GameHistoryIndex::removeFromGroup(const Entry &entry)
{
    auto found = m_groups.find(entry.key);
    if (found == m_groups.end())
        return;
    Group &group = *found;
    const qsizetype i = group.orders.indexOf(entry.order);
    if (i < 0)
        return;
    m_groupOrder.erase(group.orders.first());
    group.orders.removeAt(i);
    group.games.removeAt(i);
    if (group.orders.isEmpty())
        m_groups.erase(found);
    else
        m_groupOrder[group.orders.first()] = entry.key;
}

void GameHistoryIndex::rebuildTicket(const Key &key, Group &group)
{
    Q_UNUSED(key);
    auto ticket = std::make_shared<Ticket>();
    ticket->row = ticketRow(group.games);
    ticket->games = group.games;
    ticket->lowerType = ticket->row.gameType().toLower();
    ticket->lowerMode = ticket->row.playerMode().toLower();
    ticket->lowerStart = ticket->row.startTime().value_or(QString()).toLower();
    if (const auto created = ticket->row.createdAt()) {
        if (const auto wall = wallSeconds(*created)) {
            ticket->createdWall = wall;
            ticket->createdDay = *wall / 86400;
            const QDate day = QDate::fromJulianDay(ticket->createdDay);
            ticket->createdYear = day.year();
            ticket->createdMonth = day.month();
        }
    }
    group.ticket = std::move(ticket);
}

void GameHistoryIndex::retotal(qint64 tableId)
{
    Table table;
    bool any = false;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.tableId != tableId)
            continue;
        if (!any)
            table.firstOrder = entry.order;
        any = true;
        table.total += entry.total;
    }
    if (any)
        m_tables.insert(tableId, table);
    else
        m_tables.remove(tableId);
}

void GameHistoryIndex::reset(const QList<GameModel> &games)
{
    m_entries.clear();
    m_entries.reserve(games.size());
    m_groups.clear();
    m_groupOrder.clear();
    m_tables.clear();
    m_nextFront = -1;
    for (qsizetype i = 0; i < games.size(); ++i) {
        const GameModel &game = games.at(i);
        const Entry entry = entryOf(game, i);
        m_entries.append(entry);
        Group &group = m_groups[entry.key];
        if (group.orders.isEmpty())
            m_groupOrder.emplace_hint(m_groupOrder.end(), entry.order, entry.key);
        group.orders.append(entry.order);
        group.games.append(game);
        // Adding in list order is what a scan of the list does.
        auto table = m_tables.find(entry.tableId);
        if (table == m_tables.end())
            m_tables.insert(entry.tableId, {entry.total, entry.order});
        else
            table->total += entry.total;
    }
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it)
        rebuildTicket(it.key(), *it);
    changed();
}

void GameHistoryIndex::prepend(const GameModel &game)
{
    const Entry entry = entryOf(game, m_nextFront--);
    m_entries.prepend(entry);
    addToGroup(entry, game);
    rebuildTicket(entry.key, m_groups[entry.key]);
    retotal(entry.tableId);
    changed();
}

void GameHistoryIndex::replace(qsizetype position, const GameModel &game)
{
    const Entry before = m_entries.at(position);
    const Entry after = entryOf(game, before.order);
    m_entries[position] = after;
    removeFromGroup(before);
    if (m_groups.contains(before.key))
        rebuildTicket(before.key, m_groups[before.key]);
    addToGroup(after, game);
    rebuildTicket(after.key, m_groups[after.key]);
    retotal(before.tableId);
    if (after.tableId != before.tableId)
        retotal(after.tableId);
    changed();
}

void GameHistoryIndex::removeAt(qsizetype position)
{
    const Entry before = m_entries.takeAt(position);
    removeFromGroup(before);
    if (m_groups.contains(before.key))
        rebuildTicket(before.key, m_groups[before.key]);
    retotal(before.tableId);
    changed();
}

const QList<GameHistoryIndex::TicketPtr> &GameHistoryIndex::tickets() const
{
    if (m_ticketsDirty) {
        m_tickets.clear();
        m_tickets.reserve(qsizetype(m_groupOrder.size()));
        for (const auto &[order, key] : m_groupOrder)
            m_tickets.append(m_groups.constFind(key)->ticket);
        m_ticketsDirty = false;
    }
    return m_tickets;
}

QList<qint64> GameHistoryIndex::tableIds() const
{
    QList<qint64> ids = m_tables.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<GameHistoryIndex::TableTakings> GameHistoryIndex::topTables(int count) const
{
    QList<QPair<qint64, Table>> all;
    all.reserve(m_tables.size());
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it)
        all.append({it.key(), it.value()});
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        if (a.second.total != b.second.total)
            return a.second.total > b.second.total;
        return a.second.firstOrder < b.second.firstOrder;
    });
    QList<TableTakings> top;
    for (qsizetype i = 0; i < all.size() && i < count; ++i)
        top.append({all.at(i).first, all.at(i).second.total});
    return top;
}
