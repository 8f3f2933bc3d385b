// The game history's ticket rows, distinct tables and takings per table, kept
// current as the game list changes, against the plain rules worked out from the
// whole list; and the history list's filters and texts.
#include "core/Clock.h"
#include "core/format/Format.h"
#include "providers/GameHistoryIndex.h"
#include "screens/dashboard/tabs/history/HistoryFilter.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The moment most checks are judged from, a Thursday afternoon in local time. It decides the
// period limits: the last 7 × 24 hours begin on 13 March at 15:30, and the month is March 2025.
const QDateTime kNow(QDate(2025, 3, 20), QTime(15, 30), Qt::LocalTime);

// The reference answer the index is compared with. Both lists run in parallel: rows[i] is the one
// row shown for the games in games[i], so they must always be appended together.
struct Plain
{
    QList<GameModel> rows;
    QList<QList<GameModel>> games;
};

// Reads a game time and falls back to the present moment when the text is missing or unreadable. A
// game without a usable start therefore sorts as starting now, and the result is always a valid
// time to compare with.
QDateTime timeOrNow(const std::optional<QString> &text)
{
    if (text)
        if (const auto parsed = format::parseGameTime(*text); parsed && parsed->isValid())
            return *parsed;
    return Clock::now();
}

// The rules as written: group by ticket id ("single_" and the id without one),
// groups in the order of their first game, one row per group.
Plain groupByTicket(const QList<GameModel> &games)
{
    // The order of the groups is kept apart from the hash, because QHash iterates in no useful
    // order and the rows must follow the first game of each ticket.
    QStringList order;
    QHash<QString, QList<GameModel>> groups;
    for (const GameModel &game : games) {
        // The prefix keeps a game without a ticket from sharing a key with a ticket whose number
        // equals the game's id. Games with neither ticket nor id would all fall under "single_-1",
        // so the tests give every game an id.
        const QString key = game.ticketId() ? QString::number(*game.ticketId())
                                            : u"single_"_s + QString::number(game.id().value_or(-1));
        if (!groups.contains(key))
            order << key;
        groups[key].append(game);
    }
    Plain plain;
    for (const QString &key : order) {
        const QList<GameModel> group = groups.value(key);
        plain.games << group;
        // A group of one is shown as the game itself. A missing total stays missing here, while a
        // group of several gets a total of at least 0 by adding up.
        if (group.size() == 1) {
            plain.rows << group.first();
            continue;
        }
        double total = 0;
        bool paid = true;
        // The text is carried along with the parsed time, so the row shows the start exactly as it
        // was stored and not a reformatted one.
        std::optional<QString> start = group.first().startTime();
        QDateTime earliest = timeOrNow(start);
        std::optional<QString> end = group.first().endTime();
        // A game without an end counts as ending a hundred years from now, so it outlasts any real
        // end time in the group. The fixed clock keeps this value the same on every pass through
        // the loop.
        QDateTime latest = group.first().endTime() ? timeOrNow(end) : Clock::now().addYears(100);
        for (const GameModel &g : group) {
            total += g.totalPrice().value_or(0);
            // One game with any status other than "paid" makes the whole ticket unpaid, wherever
            // it stands in the group.
            paid = paid && g.status() == u"paid"_s;
            // The comparison is strict, so of two games with the same start the earlier one in the
            // list provides the text.
            if (timeOrNow(g.startTime()) < earliest) {
                earliest = timeOrNow(g.startTime());
                start = g.startTime();
            }
            const QDateTime e = g.endTime() ? timeOrNow(g.endTime()) : Clock::now().addYears(100);
            if (e > latest) {
                latest = e;
                end = g.endTime();
            }
        }
        if (latest > Clock::now().addYears(50))
            end.reset();
        const GameModel &f = group.first();
        // Only start, end, total and status are worked out over the group; every other field comes
        // from its first game. With totals of 300, 450 and none, the row has 750 and the first
        // game's id and table.
        plain.rows << GameModel({.id = f.id(),
                                 .serverId = f.serverId(),
                                 .tableId = f.tableId(),
                                 .snookerClubId = f.snookerClubId(),
                                 .memberIdsRaw = f.memberIdsRaw(),
                                 .productsRaw = f.productsRaw(),
                                 .gameType = f.gameType(),
                                 .playerMode = f.playerMode(),
                                 .startTime = start,
                                 .endTime = end,
                                 .pricePerMinute = f.pricePerMinute(),
                                 .totalPrice = total,
                                 .createdAt = f.createdAt(),
                                 .updatedAt = f.updatedAt(),
                                 .isSynced = f.isSynced(),
                                 .status = paid ? u"paid"_s : u"unpaid"_s,
                                 .paymentMode = f.paymentMode(),
                                 .ticketId = f.ticketId()});
    }
    return plain;
}

// Each table once, in ascending order of id, whatever the order of the games.
QList<qint64> plainTableIds(const QList<GameModel> &games)
{
    QList<qint64> ids;
    for (const GameModel &g : games)
        if (!ids.contains(g.tableId()))
            ids << g.tableId();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<QPair<qint64, double>> plainTopTables(const QList<GameModel> &games)
{
    // A list and not a hash, so that tables stand in the order of their first game. The amounts
    // are added in list order too, because the sums are later compared to the last bit.
    QList<QPair<qint64, double>> sums;
    for (const GameModel &g : games) {
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto &s) { return s.first == g.tableId(); });
        if (it == sums.end())
            sums.append({g.tableId(), g.totalPrice().value_or(0)});
        else
            it->second += g.totalPrice().value_or(0);
    }
    // A stable sort leaves tables with equal sums in the order of their first game, which settles
    // ties in one definite way.
    std::stable_sort(sums.begin(), sums.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // With fewer than three tables, mid returns what there is, so the result may be shorter than
    // three.
    return sums.mid(0, 3);
}

// The period rule as written, on the creation time read in full.
bool plainInPeriod(const GameModel &row, HistoryFilter::Period period, const QDateTime &now)
{
    // A row that cannot be dated is shown in every period and not hidden, here for a missing time
    // and below for an unreadable one.
    if (!row.createdAt())
        return true;
    // A copy, since replace changes the text in place. With the blank turned into "T", "2025-03-20
    // 15:00:00" is read like the ISO form.
    QString text = *row.createdAt();
    const auto created = format::parseIsoTimestamp(text.replace(u' ', u'T'));
    if (!created || !created->isValid())
        return true;
    // The calendar rules compare dates, so a time given in another zone has to be brought to local
    // time before its date is taken.
    const QDateTime local = created->toLocalTime();
    switch (period) {
    case HistoryFilter::Period::AllTime:
        return true;
    case HistoryFilter::Period::Today:
        return local.date() == now.date();
    case HistoryFilter::Period::ThisWeek:
        // Strictly later than the limit: a row created exactly 604,800 seconds ago no longer
        // belongs to the week. There is no upper limit, so a later time than now passes as well.
        return local > now.addSecs(-7 * 24 * 3600);
    case HistoryFilter::Period::ThisMonth:
        // The year is compared along with the month, otherwise March of last year would pass in
        // this March.
        return local.date().year() == now.date().year() && local.date().month() == now.date().month();
    }
    return true;
}

QString gameTimeOf(const QDateTime &t)
{
    return format::gameTime(t);
}

const QStringList kTypes{u"Century"_s, u"Frame"_s, u"8 Ball"_s, u"Pool 9"_s};

// Makes random games from a fixed start value. The same start value gives the same history only
// while the draws are made in the same order; the test takes its own choices from m_random too, so
// one added draw changes everything after it.
class History
{
public:
    explicit History(quint32 start)
        : m_random(start)
    {}

    GameModel randomGame(qint64 id)
    {
        // Up to 40 days back from 20 March reaches 8 February, so the games spread over today, the
        // last week, this month and the month before.
        const QDateTime begin = kNow.addSecs(-qint64(m_random.bounded(40 * 24 * 3600)));
        // About one game in twenty has no end and one in ten no total, so groups with running
        // games and with missing amounts both turn up.
        const bool running = m_random.bounded(20) == 0;
        const bool priced = m_random.bounded(10) != 0;
        std::optional<qint64> ticket;
        // Two games in three get one of m_tickets ids. Of 1500 games about 1000 share 150 tickets,
        // six or seven to each, and the members of one ticket lie scattered through the list.
        if (m_random.bounded(3) != 0)
            ticket = 1'700'000'000'000 + m_random.bounded(m_tickets);
        std::optional<QString> created = format::isoTimestamp(begin);
        // Three values in forty give the creation time an unusual form: missing, unreadable, or
        // with a blank. The other 37 leave the ISO form as it is.
        const int odd = m_random.bounded(40);
        if (odd == 0)
            created.reset();
        else if (odd == 1)
            created = u"not a date"_s;
        else if (odd == 2)
            created = gameTimeOf(begin); // a blank instead of "T"
        // Inside braces the initialisers are evaluated from left to right, so the draws in them
        // happen in a fixed order. Moving a field or adding a draw gives another history for the
        // same start value.
        return GameModel(
            {.id = id,
             .serverId = m_random.bounded(2) ? std::optional<qint64>(id + 5000) : std::nullopt,
             .tableId = qint64(1 + m_random.bounded(12)),
             .gameType = kTypes.at(m_random.bounded(kTypes.size())),
             .playerMode = m_random.bounded(2) ? u"Single"_s : u"Double"_s,
             .startTime = gameTimeOf(begin),
             .endTime = running ? std::nullopt
                                : std::optional<QString>(gameTimeOf(begin.addSecs(60 + m_random.bounded(3 * 3600)))),
             .totalPrice = priced ? std::optional<double>(amount()) : std::nullopt,
             .createdAt = created,
             .status = m_random.bounded(3) ? u"paid"_s : u"unpaid"_s,
             .ticketId = ticket});
    }

    // Quarter rupees add up exactly in any order; thirds and amounts near the
    // limit of a double's precision round, so their order of adding shows.
    enum class Amounts { Quarters, Thirds, Huge };
    // Draws one amount of the chosen kind: 0 to 499.75 in quarters, 0 to about 666.33 in thirds,
    // or a quarter amount on top of 9e12.
    double amount()
    {
        switch (m_amounts) {
        case Amounts::Quarters:
            return m_random.bounded(2000) / 4.0;
        case Amounts::Thirds:
            return m_random.bounded(2000) / 3.0;
        case Amounts::Huge:
            return 9e12 + m_random.bounded(2000) / 4.0;
        }
        return 0;
    }

    QRandomGenerator m_random;
    // The number of different ticket ids to draw from; a smaller number makes larger groups.
    int m_tickets = 150;
    Amounts m_amounts = Amounts::Quarters;
};

using TicketList = QList<GameHistoryIndex::TicketPtr>;

// What a view holding the rows of an earlier version does with the changes since.
void replay(TicketList &rows, const QList<GameHistoryIndex::Change> &changes)
{
    // Compares a ticket with a bare order number, as lower_bound needs to search for the place of
    // a ticket that is not yet in the list.
    const auto byOrder = [](const GameHistoryIndex::TicketPtr &t, qint64 order) { return t->order < order; };
    for (const GameHistoryIndex::Change &change : changes) {
        // Within one change the removals come first. The rows then hold no outdated ticket when
        // the search below looks for the place of a new one.
        for (const auto &gone : change.gone)
            rows.removeOne(gone);
        // The binary search is right only while the rows ascend by their order value, which
        // inserting at the found place preserves. The changes have to be replayed from the oldest
        // to the newest.
        for (const auto &came : change.came)
            rows.insert(std::lower_bound(rows.cbegin(), rows.cend(), came->order, byOrder) - rows.cbegin(), came);
    }
}

// Each edit's row number refers to the list as the edits before it have left it, so they must be
// applied one by one in the given order. An edit that neither inserts nor removes puts a new
// ticket in an existing row.
void applyEdits(TicketList &rows, const QList<HistoryFilter::Edit> &edits)
{
    for (const HistoryFilter::Edit &edit : edits) {
        if (edit.kind == HistoryFilter::Edit::Kind::Insert)
            rows.insert(edit.row, edit.ticket);
        else if (edit.kind == HistoryFilter::Edit::Kind::Remove)
            rows.removeAt(edit.row);
        else
            rows[edit.row] = edit.ticket;
    }
}

// Checks everything the index answers against the plain rules for the same list. A failed check
// leaves only this function: the test counts as failed, but its caller runs on.
void compare(const GameHistoryIndex &index, const QList<GameModel> &games)
{
    const Plain plain = groupByTicket(games);
    const auto &tickets = index.tickets();
    // The sizes are compared first, so that the loop can use one position for both lists.
    QCOMPARE(tickets.size(), plain.rows.size());
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        // Fails with the row number and the game's id, which lead to the differing ticket in a
        // list of hundreds.
        if (!(tickets.at(i)->row() == plain.rows.at(i)))
            QFAIL(qPrintable(u"ticket row %1 differs (game %2)"_s.arg(i).arg(plain.rows.at(i).id().value_or(-1))));
        QCOMPARE(tickets.at(i)->games, plain.games.at(i));
    }
    QCOMPARE(index.tableIds(), plainTableIds(games));
    // Three, because plainTopTables cuts its answer at three.
    const auto top = index.topTables(3);
    const auto plainTop = plainTopTables(games);
    QCOMPARE(top.size(), plainTop.size());
    for (qsizetype i = 0; i < top.size(); ++i) {
        QCOMPARE(top.at(i).tableId, plainTop.at(i).first);
        // To the last bit: the sums are added in list order as the plain rule does.
        QVERIFY2(
            top.at(i).total == plainTop.at(i).second,
            qPrintable(u"%1 against %2"_s.arg(top.at(i).total, 0, 'g', 17).arg(plainTop.at(i).second, 0, 'g', 17)));
    }
}

// Builds a game from readable texts. The start must have the form "2025-03-07 18:00:00": the
// creation time is cut from it at fixed positions and becomes "2025-03-07T18:00:00.000".
GameModel game(qint64 id, std::optional<qint64> ticket, double total, const QString &start, std::optional<QString> end,
               const QString &status = u"unpaid"_s, qint64 table = 1)
{
    return GameModel({.id = id,
                      .tableId = table,
                      .gameType = u"Century"_s,
                      .playerMode = u"Single"_s,
                      .startTime = start,
                      .endTime = end,
                      .totalPrice = total,
                      .createdAt = start.left(10) + u"T"_s + start.mid(11) + u".000"_s,
                      .status = status,
                      .ticketId = ticket});
}

} // namespace

// Every test builds its own index and filters, so the tests share nothing but the clock, which is
// fixed before each one and released after it.
class TestGameHistoryIndex : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test and every data row. Missing times count as the present
    // moment, so with a moving clock the index and the plain rules could disagree by a few
    // milliseconds.
    void init() { Clock::set(kNow); }
    void cleanup() { Clock::reset(); }

    void followsThePlainRulesOnARandomHistory_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<int>("amounts");
        QTest::newRow("quarter rupees") << quint32(20251215) << int(History::Amounts::Quarters);
        QTest::newRow("thirds of a rupee") << quint32(20251216) << int(History::Amounts::Thirds);
        QTest::newRow("amounts near a double's precision") << quint32(20251217) << int(History::Amounts::Huge);
    }

    // A random history kept in step through prepends, changes and removals
    // always answers what the plain rules give for the whole list; a view that
    // takes in only the changes shows what filtering the whole list shows.
    void followsThePlainRulesOnARandomHistory()
    {
        QFETCH(quint32, start);
        QFETCH(int, amounts);
        qInfo("random start value: %u", start);
        History history(start);
        // Has to be set before the first game is drawn, since amount() reads it at each draw.
        history.m_amounts = History::Amounts(amounts);
        QList<GameModel> games;
        // The ids descend from 1500, so the newest game stands first, and games prepended later go
        // on from 1501.
        for (qint64 id = 1500; id >= 1; --id)
            games << history.randomGame(id);
        GameHistoryIndex index;
        index.reset(games);
        compare(index, games);

        // The copy of the rows and the version are taken at the same moment: the changes asked for
        // later must begin exactly where this copy stands.
        TicketList mirror = index.tickets();
        quint64 version = index.ticketsVersion();
        const QHash<qint64, QString> viewNames{{1, u"Table 1"_s}, {4, u"Table 4"_s}};
        HistoryFilter view;
        // This view combines a search with a period and the second one below filters by table, so
        // all three kinds of filter are carried through the changes.
        view.setSearch(u"century"_s);
        view.setPeriod(HistoryFilter::Period::ThisMonth);
        view.setTickets(index.tickets());
        view.refilter(kNow);
        TicketList viewRows = view.visible();
        HistoryFilter tableView;
        tableView.setTable(u"Table 4"_s, viewNames);
        tableView.setTickets(index.tickets());
        tableView.refilter(kNow);
        TicketList tableRows = tableView.visible();

        qint64 nextId = 1501;
        // A quarter of the steps prepend, a quarter remove and half replace, so the list stays
        // near 1500 games while its tickets grow, shrink and vanish.
        for (int step = 0; step < 400; ++step) {
            const int what = history.m_random.bounded(4);
            if (what == 0 || games.isEmpty()) {
                const GameModel added = history.randomGame(nextId++);
                games.prepend(added);
                // The index addresses games by their position in the list, so every change has to
                // be made to the list and to the index at the same position.
                index.prepend(added);
            } else if (what == 1) {
                const qsizetype at = history.m_random.bounded(int(games.size()));
                games.removeAt(at);
                index.removeAt(at);
            } else {
                // A game ends, is settled onto a ticket, or changes its total.
                const qsizetype at = history.m_random.bounded(int(games.size()));
                const GameModel old = games.at(at);
                // A freshly drawn game under the old id may have another ticket, table and start.
                // This moves the game from one group to another, or in and out of being single.
                GameModel changed = history.randomGame(*old.id());
                if (history.m_random.bounded(2))
                    changed = old.copyWith({.endTime = gameTimeOf(kNow), .totalPrice = 99.5, .status = u"paid"_s});
                games[at] = changed;
                index.replace(at, changed);
            }

            const auto changes = index.changesSince(version);
            QVERIFY(changes);
            // Moved on at each step, so the next question covers only the changes of one step.
            version = index.ticketsVersion();
            replay(mirror, *changes);
            QVERIFY(mirror == index.tickets());
            // Each view is followed twice: in the filter's own visible() and in a list kept
            // outside, which sees nothing but the edits. Both must equal a new filter that is
            // given the same settings and the whole list.
            for (auto [filter, rows] : {std::pair{&view, &viewRows}, std::pair{&tableView, &tableRows}}) {
                QList<HistoryFilter::Edit> edits;
                QVERIFY(filter->update(index.tickets(), *changes, kNow, edits));
                applyEdits(*rows, edits);
                HistoryFilter fresh;
                fresh.setSearch(filter->search());
                fresh.setTable(filter->table(), viewNames);
                fresh.setPeriod(filter->period());
                fresh.setTickets(index.tickets());
                fresh.refilter(kNow);
                QVERIFY(filter->visible() == fresh.visible());
                QVERIFY(*rows == fresh.visible());
                // Compared exactly, so the total kept up through the changes must carry the same
                // rounding as one added up afresh.
                QVERIFY(filter->total() == fresh.total());
            }
            // Working out the plain rules goes through the whole list, so it is done at 20 of the
            // 400 steps and once more after the loop.
            if (step % 20 == 0)
                compare(index, games);
        }
        compare(index, games);
        // Too far back, or across a reload, the changes are not known.
        QVERIFY(!index.changesSince(version - 100));
        index.reset(games);
        QVERIFY(!index.changesSince(version));
        QVERIFY(index.changesSince(index.ticketsVersion()));
        // Asking from the current version gives an empty list of changes, which is a different
        // answer from none at all: nothing has changed, as against not known.
        QVERIFY(index.changesSince(index.ticketsVersion())->isEmpty());
        // The week's boundary moves every second: a view of the week filters again.
        HistoryFilter week;
        week.setPeriod(HistoryFilter::Period::ThisWeek);
        week.setTickets(index.tickets());
        week.refilter(kNow);
        QList<HistoryFilter::Edit> edits;
        // False tells the caller that edits cannot describe the result and that refilter has to
        // run, even when no ticket has changed.
        QVERIFY(!week.update(index.tickets(), {}, kNow, edits));
        // Today's rows are judged again on another day.
        HistoryFilter today;
        today.setPeriod(HistoryFilter::Period::Today);
        today.refilter(kNow);
        QVERIFY(today.update(index.tickets(), {}, kNow.addSecs(60), edits));
        // One minute later is the same day and can be updated; a day later every row's answer may
        // differ, so the update is refused and leaves no edits behind.
        QVERIFY(!today.update(index.tickets(), {}, kNow.addDays(1), edits));
        QVERIFY(edits.isEmpty());

        // The filters against the rules as written, on the same history.
        const QHash<qint64, QString> names{{1, u"Table 1"_s}, {2, u"Table 2"_s}, {3, u"VIP"_s}};
        HistoryFilter filter;
        filter.setTickets(index.tickets());
        const Plain plain = groupByTicket(games);
        // The searches cover no text, both cases of letters, and parts of the start time: "03-1"
        // finds starts such as 2025-03-14. With three tables and four periods this makes 60
        // combinations.
        for (const QString &search : {u""_s, u"DOUBLE"_s, u"century"_s, u"2025-03"_s, u"03-1"_s}) {
            for (const QString &table : {HistoryFilter::allTables(), u"VIP"_s, u"Table #7"_s}) {
                for (int p = 0; p < 4; ++p) {
                    const auto period = HistoryFilter::Period(p);
                    filter.setSearch(search);
                    filter.setTable(table, names);
                    filter.setPeriod(period);
                    filter.refilter(kNow);
                    QList<qint64> expected;
                    double total = 0;
                    for (const GameModel &row : plain.rows) {
                        const QString s = search.toLower();
                        // The search looks in the game type, the player mode and the stored text
                        // of the start, without regard to case.
                        const bool found = s.isEmpty() || row.gameType().toLower().contains(s)
                                           || row.playerMode().toLower().contains(s)
                                           || row.startTime().value_or(QString()).toLower().contains(s);
                        if (found
                            && (table == HistoryFilter::allTables()
                                || HistoryFilter::tableName(row.tableId(), names) == table)
                            && plainInPeriod(row, period, kNow)) {
                            expected << *row.id();
                            // Added in the order of the rows, so that the exact comparison with
                            // the filter's total holds for amounts that round as well.
                            total += row.totalPrice().value_or(0);
                        }
                    }
                    QList<qint64> shown;
                    for (const auto &ticket : filter.visible())
                        shown << *ticket->row().id();
                    QCOMPARE(shown, expected);
                    QVERIFY(filter.total() == total);
                }
            }
        }
    }

    // Three games settled together: one row with their total, the first game's
    // table and type, the earliest start, the latest end; unpaid when one is.
    void groupsATicket()
    {
        // The first game is neither the earliest to start nor the last to end, and it is paid, so
        // a row that merely copied it would fail on total, start, end and status.
        const QList<GameModel> games{
            game(3, 77, 300, u"2025-03-07 18:00:00"_s, u"2025-03-07 18:40:00"_s, u"paid"_s, 4),
            game(2, 77, 450, u"2025-03-07 16:00:00"_s, u"2025-03-07 19:10:00"_s, u"unpaid"_s, 2),
            game(1, 77, 0, u"2025-03-07 17:00:00"_s, u"2025-03-07 17:30:00"_s, u"paid"_s, 2),
        };
        GameHistoryIndex index;
        index.reset(games);
        QCOMPARE(index.tickets().size(), 1);
        const GameModel row = index.tickets().first()->row();
        QCOMPARE(row.id(), 3);
        QCOMPARE(row.tableId(), 4);
        QCOMPARE(row.totalPrice(), 750.0);
        QCOMPARE(row.startTime(), u"2025-03-07 16:00:00"_s);
        QCOMPARE(row.endTime(), u"2025-03-07 19:10:00"_s);
        QCOMPARE(row.status(), u"unpaid"_s);
        QCOMPARE(index.tickets().first()->games.size(), 3);

        // A game of the ticket still running: the ticket has no end.
        index.replace(1, games.at(1).copyWith({}));
        // This version of game 2 has no end time. The 1 in the next call is its position in the
        // list, not its id.
        GameModel running = GameModel({.id = 2, .tableId = 2, .startTime = u"2025-03-07 16:00:00"_s, .ticketId = 77});
        index.replace(1, running);
        QVERIFY(!index.tickets().first()->row().endTime());
    }

    void displayTexts_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("listTime");
        QTest::addColumn<QString>("detailTime");
        QTest::newRow("stored forms") << u"2025-03-05T14:22:10.123"_s << u"2025-03-05 14:05:00"_s << u"5 Mar, 2025"_s
                                      << u"2:05 PM"_s << u"2:05 PM"_s;
        QTest::newRow("midnight") << u"2025-12-25 00:05:00"_s << u"2025-12-25 00:05:00"_s << u"25 Dec, 2025"_s
                                  << u"12:05 AM"_s << u"12:05 AM"_s;
        QTest::newRow("noon") << u"2025-01-01T12:00:00"_s << u"2025-01-01 12:09:59"_s << u"1 Jan, 2025"_s
                              << u"12:09 PM"_s << u"12:09 PM"_s;
        QTest::newRow("no creation time: the start's date")
            << u""_s << u"2024-02-29 23:59:00"_s << u"29 Feb, 2024"_s << u"11:59 PM"_s << u"11:59 PM"_s;
        // Text that cannot be read is cut, not dropped: the date shows its first ten characters,
        // the list the five where hours and minutes would stand, "25:61", and the detail view the
        // whole text.
        QTest::newRow("unreadable, long") << u"yesterday evening"_s << u"2025-13-45 25:61:00"_s << u"yesterday "_s
                                          << u"25:61"_s << u"2025-13-45 25:61:00"_s;
        QTest::newRow("unreadable, short") << u"soon"_s << u"later"_s << u"soon"_s << u"later"_s << u"later"_s;
        QTest::newRow("nothing") << u""_s << u""_s << u"--"_s << u""_s << u""_s;
    }

    void displayTexts()
    {
        QFETCH(QString, created);
        QFETCH(QString, start);
        QFETCH(QString, date);
        QFETCH(QString, listTime);
        QFETCH(QString, detailTime);
        const GameModel row({.id = 1, .startTime = start, .createdAt = created});
        QCOMPARE(HistoryFilter::displayDate(row), date);
        QCOMPARE(HistoryFilter::listTime(start), listTime);
        QCOMPARE(HistoryFilter::detailTime(start), detailTime);
        // A missing start shows dashes, whereas the empty text in the last data row shows nothing.
        QCOMPARE(HistoryFilter::listTime(std::nullopt), u"--"_s);
    }

    // The week is the last 7 × 24 hours, not the calendar week; today and the
    // month follow the calendar; an unreadable creation time passes every period.
    void periods_data()
    {
        QTest::addColumn<QString>("created");
        // The letters stand in the order of the Period values, since the test uses the period's
        // number as the position in this text.
        QTest::addColumn<QString>("passes"); // one letter per period: All, Today, Week, Month
        QTest::newRow("now") << u"2025-03-20T15:00:00.000"_s << u"YYYY"_s;
        QTest::newRow("yesterday") << u"2025-03-19T23:59:59.000"_s << u"YNYY"_s;
        QTest::newRow("6 days 23 hours ago") << u"2025-03-13T16:30:00.000"_s << u"YNYY"_s;
        // One hour after the limit still passes in the row above; exactly on the limit the week
        // says no, while the month still says yes.
        QTest::newRow("exactly 7 × 24 hours ago") << u"2025-03-13T15:30:00.000"_s << u"YNNY"_s;
        QTest::newRow("last month, within the week") << u"2025-02-28T12:00:00.000"_s << u"YNNN"_s;
        QTest::newRow("unreadable") << u"garbage"_s << u"YYYY"_s;
    }

    void periods()
    {
        QFETCH(QString, created);
        QFETCH(QString, passes);
        GameHistoryIndex index;
        // The start is 1 March in every row, so only the creation time can decide. The unreadable
        // one passes even for today, which shows that the start does not take its place.
        index.reset({GameModel({.id = 1, .startTime = u"2025-03-01 10:00:00"_s, .createdAt = created})});
        for (int p = 0; p < 4; ++p)
            QCOMPARE(HistoryFilter::inPeriod(*index.tickets().first(), HistoryFilter::Period(p), kNow),
                     passes.at(p) == u'Y');
    }

    void tableNames()
    {
        const QHash<qint64, QString> names{{2, u"Snooker A"_s}};
        // The option for all tables comes first, then one for each id given; table 4 has no name
        // and is shown by its number.
        QCOMPARE(HistoryFilter::tableOptions({2, 4}, names),
                 (QStringList{u"All Tables"_s, u"Snooker A"_s, u"Table #4"_s}));
    }
};

QTEST_GUILESS_MAIN(TestGameHistoryIndex)
#include "tst_game_history_index.moc"
