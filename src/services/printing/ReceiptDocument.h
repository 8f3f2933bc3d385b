#pragma once

#include "services/printing/SessionReceiptInput.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One line of a session receipt, as the receipt document lays it out. What it
// says is decided here once; the paper, the on-screen preview and the session
// summary only draw it (in their own widths, fonts and widgets).
struct ReceiptLine
{
    enum class Kind {
        Centred, // text across the middle; a "\n" in it starts another centred line
        Left, // text from the left edge
        Row, // text at the left, value at the right (the value may be empty)
        Rule, // a divider; text is the drawn line, as wide as the document asks
        Blank, // an empty line (the paper's spacing)
    };

    // What the line is, for a view that picks lines rather than drawing them all.
    enum class Role {
        Other,
        Greeting,
        ClubName,
        ClubDetail, // the address under the club's name (or the name again)
        ClubPhone,
        Motto,
        Title,
        PrintedAt,
        Customer,
        Table,
        Game, // cells: type, mode, cost
        SessionTotal,
        GamesCount, // cells: the count
        CanteenHeading,
        CanteenItem, // cells: name, quantity, amount
        CanteenTotal,
        SubTotal,
        Total,
        Payment,
        StartedAt,
        FinishedAt,
        Duration,
        Notice,
        Thanks,
        PoweredBy,
        SupportPhone,
        SupportEmail,
    };

    Kind kind = Kind::Blank;
    Role role = Role::Other;
    QString text;
    QString value;
    bool strong = false; // drawn in bold where the view has bold type
    QStringList cells; // the line's parts, for a view that shows them in columns

    bool operator==(const ReceiptLine &) const = default;
};

// The typed lines of a session receipt: header, games, canteen, totals, payment,
// times and footer, built from what the printer is given. The printed receipt
// and its preview differ in a few ways the staff are used to; each is an option
// here, so that both are built by the same rows.
//
// A new receipt line is one row in build() (and a Role when a view must find it).
class ReceiptDocument
{
public:
    enum class Amounts {
        Decimals, // "800.00 PKR"
        WholeRupees, // "PKR 800"
    };

    struct Options
    {
        int ruleWidth = 48; // characters of a divider
        Amounts amounts = Amounts::Decimals;
        bool spacing = true; // blank lines between the paper's blocks
        bool addressUnderName = true; // false: the club's name again, in plain type
        bool tableHeading = true; // the table's name above the games
        bool sessionSummary = true; // "Session Total" and the games' count after the games
        bool closeCanteen = true; // a divider after the canteen total
        bool khataSaysUdhaar = false; // "ADDED TO KHATA (UDHAAR)" rather than "ADDED TO KHATA"
        bool emailOnItsOwnLine = false; // "Email us:" above the address rather than before it

        // The receipt as it goes to paper, 48 columns.
        static Options printed();
        // The receipt as the preview shows it on its 36-column paper.
        static Options preview();
        // The session summary's figures: whole rupees.
        static Options summary();
    };

    // "Now" (the printed-at line) comes from Clock, the support lines from AppConfig.
    static ReceiptDocument build(const SessionReceiptInput &input, const Options &options);

    const QList<ReceiptLine> &lines() const { return m_lines; }
    // The lines of one role, in order.
    QList<ReceiptLine> lines(ReceiptLine::Role role) const;
    // The first line of a role, if the receipt has one.
    std::optional<ReceiptLine> line(ReceiptLine::Role role) const;

private:
    QList<ReceiptLine> m_lines;
};
