#pragma once

#include "core/format/ExactSum.h"
#include "providers/GameHistoryIndex.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The game history's list without the screen: which ticket rows are shown for the
// search, the table and the period, and their total; and the texts the rows show.
//
// A row is shown when
//   search  the search, lower-cased, is empty or in its game type, player mode or
//           start time text, each lower-cased;
//   table   the table filter is "All Tables" or the row's table name;
//   period  judged on the row's creation time with "now" from the caller:
//           All Time always; Today the same day; This Week after the moment
//           exactly 7 × 24 hours before now; This Month the same year and month.
//           A row without a readable creation time passes every period.
// The ticket rows keep their order.
class HistoryFilter
{
public:
    enum class Period { AllTime, Today, ThisWeek, ThisMonth };
    using TicketPtr = GameHistoryIndex::TicketPtr;

    // "All Time", "Today", "This Week", "This Month", in that order.
    static const QStringList &periodNames();
    static Period periodFromName(const QString &name);
    static QString allTables();

    // The name of a table from the club's tables; "Table #4" for one not among them.
    static QString tableName(qint64 tableId, const QHash<qint64, QString> &names);
    // "All Tables" and the name of every table id given (ascending ids).
    static QStringList tableOptions(const QList<qint64> &tableIds, const QHash<qint64, QString> &names);

    static bool inPeriod(const GameHistoryIndex::Ticket &ticket, Period period, const QDateTime &now);

    // "5 Mar, 2025" from the creation time, else the start time; "--" without
    // either; the first 10 characters of a text that does not read.
    static QString displayDate(const GameModel &row);
    // "2:05 PM"; "--" when absent. An unreadable text shows its hour and minute
    // characters in the list, and itself in the ticket details.
    static QString listTime(const std::optional<QString> &text);
    static QString detailTime(const std::optional<QString> &text);
    // A whole amount: "750".
    static QString whole(double amount);

    // What a change of the ticket rows did to the shown rows, in the order done.
    struct Edit
    {
        enum class Kind { Insert, Remove, Replace };
        Kind kind = Kind::Replace;
        int row = 0;
        TicketPtr ticket; // the new row of an insert or a replacement
    };

    void setTickets(const QList<TicketPtr> &tickets);
    void setSearch(const QString &search);
    // The table filter as shown in the drop-down, and the names to judge rows by.
    void setTable(const QString &table, const QHash<qint64, QString> &names);
    void setPeriod(Period period);
    // Works out the shown rows again; "now" decides the periods.
    void refilter(const QDateTime &now);
    // Takes the ticket rows that went and came since the last filtering into the
    // shown rows without looking at the others, and says what it did: possible
    // while the period would judge every other row as it did then. False (and
    // nothing done) when it is not: then set the tickets and filter again.
    bool update(const QList<TicketPtr> &tickets, const QList<GameHistoryIndex::Change> &changes, const QDateTime &now,
                QList<Edit> &edits);

    QString search() const { return m_search; }
    QString table() const { return m_table; }
    Period period() const { return m_period; }
    const QList<TicketPtr> &visible() const { return m_visible; }
    double total() const { return m_total.total(); }

private:
    // What the period asks of a row, worked out once per filtering.
    struct Bounds
    {
        Period period = Period::AllTime;
        qint64 today = 0; // Julian days
        qint64 monthFirst = 0;
        qint64 monthLast = 0;
        qint64 weekWall = 0; // the week's boundary as wall-clock seconds
        QDateTime week;
    };
    static Bounds boundsOf(Period period, const QDateTime &now);
    static bool inBounds(const GameHistoryIndex::Ticket &ticket, const Bounds &bounds);
    bool shows(const GameHistoryIndex::Ticket &ticket, const Bounds &bounds, QHash<qint64, bool> &tableMatches) const;

    QList<TicketPtr> m_tickets;
    // The day the shown rows were judged on.
    QDate m_judgedOn;
    QString m_search;
    QString m_lowerSearch;
    QString m_table = allTables();
    QHash<qint64, QString> m_names;
    Period m_period = Period::AllTime;
    QList<TicketPtr> m_visible;
    // Moved by a row's amount as rows come and go; added up again in list order
    // when that would not be exact.
    ExactSum m_total;
    void addUpTotal();
};
