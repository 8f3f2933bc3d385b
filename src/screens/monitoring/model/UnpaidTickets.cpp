#include "screens/monitoring/model/UnpaidTickets.h"

#include "core/format/Money.h"

#include "core/Clock.h"
#include "providers/MemberProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "core/format/MonitoringText.h"

#include <QCoreApplication>
#include <QHash>

namespace unpaidTickets {

namespace {
qint64 groupKey(const GameModel &game)
{
    if (game.ticketId())
        return *game.ticketId();
    return game.id().value_or(0);
}

bool finished(const GameModel &game)
{
    return game.endTime() && !game.endTime()->trimmed().isEmpty();
}
} // namespace

QList<QList<GameModel>> group(const QList<GameModel> &games)
{
    // A ticket id is a time in ms and a local id a small counter, so the two kinds
    // of key never meet; still, keep them apart so that a bogus ticket id 5 cannot
    // swallow game 5.
    QHash<QPair<bool, qint64>, qsizetype> index;
    QList<QList<GameModel>> groups;
    for (const GameModel &game : games) {
        const QPair<bool, qint64> key{game.ticketId().has_value(), groupKey(game)};
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, groups.size());
            groups.append({game});
        } else {
            groups[*it].append(game);
        }
    }
    return groups;
}

QList<qint64> gameIds(const QList<GameModel> &group)
{
    QList<qint64> ids;
    for (const GameModel &game : group)
        if (game.id())
            ids.append(*game.id());
    return ids;
}

namespace {
// The canteen sold into a game, at the prices it was sold for, in paisa.
qint64 canteenOf(const GameModel &game)
{
    qint64 canteen = 0;
    for (const GameProduct &line : game.productsList())
        canteen += money::linePaisa(line.unitCost(), line.quantity());
    return canteen;
}

// What a game charged for play, in paisa. Its stored total also holds the canteen
// sold into it, which the receipt lists on lines of its own; the game's line shows
// the rest, so the game lines add up to the receipt's session total.
qint64 playCost(const GameModel &game)
{
    if (!game.totalPrice())
        return 0;
    return qMax<qint64>(0, money::toPaisa(*game.totalPrice()) - canteenOf(game));
}
} // namespace

double groupTotal(const QList<GameModel> &group)
{
    // The game lines plus the canteen lines, which is the sum of the stored totals
    // for every game written by a stop. A record whose total left out the goods
    // sold into it still bills them, so that the summary, the receipt and the
    // amount charged always add up.
    qint64 paisa = 0;
    for (const GameModel &game : group)
        if (game.totalPrice())
            paisa += playCost(game) + canteenOf(game);
    return money::toRupees(paisa);
}

bool mergeAllowed(const QList<QList<GameModel>> &groups, const QSet<qint64> &selected)
{
    int touched = 0;
    for (const QList<GameModel> &g : groups) {
        bool hit = false;
        for (const GameModel &game : g)
            if (game.id() && selected.contains(*game.id()))
                hit = true;
        if (!hit)
            continue;
        ++touched;
        for (const GameModel &game : g)
            if (!finished(game))
                return false;
    }
    return touched >= 2;
}

QDateTime readStoredTime(const std::optional<QString> &text)
{
    if (!text)
        return {};
    QString iso = text->trimmed();
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    return QDateTime::fromString(iso, Qt::ISODate);
}

QString cardTime(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QStringLiteral("--");
    const QDateTime time = readStoredTime(text);
    return time.isValid() ? monitoringText::shortTime(time) : *text;
}

QString tableName(qint64 tableId, const TableProvider *tables)
{
    if (tables)
        for (const TableModel &table : tables->tables())
            if (table.id() == tableId)
                return table.tableName();
    return QCoreApplication::translate("UnpaidTickets", "Table #%1").arg(tableId);
}

TicketBill prepare(const QList<GameModel> &group, const MemberProvider *members, const ProductProvider *products,
                   const TableProvider *tables)
{
    TicketBill t;
    if (group.isEmpty())
        return t;
    t.ticketId = group.first().ticketId();
    t.gameIds = gameIds(group);
    t.bill = groupTotal(group);
    t.tableName = tableName(group.first().tableId(), tables);

    QList<qint64> memberIds;
    // Canteen lines combine by product and the price they were sold at: the
    // receipt bills what the games were charged, not today's price list.
    QList<QPair<qint64, double>> productOrder;
    QHash<QPair<qint64, double>, int> quantities;
    QHash<QPair<qint64, double>, QString> names;
    for (const GameModel &game : group) {
        t.breakdown.append(QVariantMap{
            {QStringLiteral("type"), game.gameType()},
            {QStringLiteral("mode"), game.playerMode()},
            {QStringLiteral("cost"), money::toRupees(playCost(game))},
            {QStringLiteral("start"), game.startTime() ? QVariant(*game.startTime()) : QVariant()},
            {QStringLiteral("end"), game.endTime() ? QVariant(*game.endTime()) : QVariant()},
        });
        for (qint64 id : game.memberIdsList())
            if (!memberIds.contains(id))
                memberIds.append(id);
        // Only games with a stored total are billed (a running game has none), and
        // only their goods are listed.
        if (game.totalPrice()) {
            for (const GameProduct &line : game.productsList()) {
                const QPair<qint64, double> key{line.productId(), line.unitCost()};
                if (!quantities.contains(key)) {
                    productOrder.append(key);
                    names.insert(key, line.name());
                }
                quantities[key] += line.quantity();
            }
        }
        const QDateTime start = readStoredTime(game.startTime());
        if (start.isValid() && (!t.startTime.isValid() || start < t.startTime))
            t.startTime = start;
        const QDateTime end = readStoredTime(game.endTime());
        if (end.isValid() && (!t.endTime.isValid() || end > t.endTime))
            t.endTime = end;
    }
    for (qint64 id : memberIds)
        if (members)
            if (const auto member = members->getById(id))
                t.members.append(*member);
    if (!t.members.isEmpty())
        t.member = t.members.first();
    for (const auto &key : productOrder) {
        // A product since removed from the canteen was still sold: it keeps its line.
        const auto current = products ? products->getById(key.first) : std::nullopt;
        const ProductModel product = current ? current->copyWith({.cost = key.second})
                                             : ProductModel(
                                                 {.id = key.first, .name = names.value(key), .cost = key.second});
        t.canteenItems.append(SelectedCanteenItem{product, quantities.value(key)});
    }
    const QDateTime now = Clock::now();
    if (!t.startTime.isValid())
        t.startTime = now;
    if (!t.endTime.isValid())
        t.endTime = now;
    return t;
}

} // namespace unpaidTickets
