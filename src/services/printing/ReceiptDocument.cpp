/*
 * Turns a session's data into an ordered list of receipt lines, each tagged with a role. build()
 * adds up the canteen in paisa, then goes from header through games, canteen, totals and times to
 * the footer, appending through Writer. The options change wording, spacing, money format and
 * which optional lines appear, while the order of the blocks stays the same. lines() and line()
 * look up finished lines by role.
 */
#include "services/printing/ReceiptDocument.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/format/Money.h"
#include "core/models/ParseHelpers.h"
#include "services/printing/ReceiptFormat.h"

namespace {

using Kind = ReceiptLine::Kind;
using Role = ReceiptLine::Role;

// A missing (or null) value reads as the fallback; anything else as its text.
QString textOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return fallback;
    return value.toString();
}

// Appends lines in the document's own words; each call is one line of the receipt.
class Writer
{
public:
    Writer(QList<ReceiptLine> &lines, const ReceiptDocument::Options &options)
        : m_lines(lines)
        , m_options(options)
    {
    }

    void centred(Role role, const QString &text, bool strong = false)
    {
        m_lines << ReceiptLine{Kind::Centred, role, text, {}, strong, {}};
    }
    // The cells repeat the line's variable parts separately, so a reader need not take the joined
    // text apart.
    void left(Role role, const QString &text, bool strong = false, QStringList cells = {})
    {
        m_lines << ReceiptLine{Kind::Left, role, text, {}, strong, std::move(cells)};
    }
    void row(Role role, const QString &text, const QString &value, bool strong = false, QStringList cells = {})
    {
        m_lines << ReceiptLine{Kind::Row, role, text, value, strong, std::move(cells)};
    }
    void rule(QChar ch = QChar(0x2500))
    {
        m_lines << ReceiptLine{Kind::Rule, Role::Other, QString(m_options.ruleWidth, ch), {}, false, {}};
    }
    // The paper's breathing space; views that space their own blocks leave it out.
    void blank()
    {
        if (m_options.spacing)
            m_lines << ReceiptLine{};
    }

    // Amounts stay in whole paisa until this point, so sums and differences are made on integers
    // and turned into rupees just for display.
    QString money(qint64 paisa) const
    {
        const double rupees = money::toRupees(paisa);
        return m_options.amounts == ReceiptDocument::Amounts::WholeRupees ? ReceiptFormat::wholeRupees(rupees)
                                                                          : ReceiptFormat::amount(rupees);
    }

private:
    // Both members are references, so a Writer must not outlive the document and options given to
    // build().
    QList<ReceiptLine> &m_lines;
    const ReceiptDocument::Options &m_options;
};

} // namespace

// Uses the defaults of Options, which preview() and summary() also start from; changing a default
// therefore affects them wherever they do not override it.
ReceiptDocument::Options ReceiptDocument::Options::printed()
{
    return Options{};
}

// A narrower form for a view that spaces its own blocks: rules shrink to 36 characters, and blank
// lines, the table heading and the session summary are left out.
ReceiptDocument::Options ReceiptDocument::Options::preview()
{
    Options options;
    options.ruleWidth = 36;
    options.spacing = false;
    options.addressUnderName = false;
    options.tableHeading = false;
    options.sessionSummary = false;
    options.closeCanteen = false;
    options.khataSaysUdhaar = true;
    options.emailOnItsOwnLine = true;
    return options;
}

// The printed layout with amounts in whole rupees.
ReceiptDocument::Options ReceiptDocument::Options::summary()
{
    Options options;
    options.amounts = Amounts::WholeRupees;
    return options;
}

ReceiptDocument ReceiptDocument::build(const SessionReceiptInput &in, const Options &options)
{
    ReceiptDocument document;
    Writer w(document.m_lines, options);
    const QChar dash = QLatin1Char('-');

    // Summed before any line is written, because the session total stands above the canteen block
    // and needs this figure.
    qint64 canteenPaisa = 0;
    for (const SelectedCanteenItem &item : in.canteenItems)
        canteenPaisa += money::linePaisa(item.product.cost(), item.quantity);
    // The charged amount covers games and canteen together.
    const qint64 chargedPaisa = money::toPaisa(in.chargedAmount);

    // Header.
    w.centred(Role::Greeting, QStringLiteral("We're here to help"));
    w.blank();
    w.centred(Role::ClubName, in.clubName.toUpper(), true);
    // Without the address option this line repeats the club name in its original case. With the
    // option, an empty address drops the line.
    if (!options.addressUnderName)
        w.centred(Role::ClubDetail, in.clubName);
    else if (!in.clubAddress.isEmpty())
        w.centred(Role::ClubDetail, in.clubAddress);
    if (!in.clubPhone.isEmpty())
        w.centred(Role::ClubPhone, QStringLiteral("Phone: ") + in.clubPhone);
    w.blank();
    w.centred(Role::Motto, QStringLiteral("We proudly support local businesses"));
    w.rule();
    w.centred(Role::Title, QStringLiteral("Tax Invoice / Receipt"));
    // The time is that of building the document, so building it again later shows a later time.
    w.centred(Role::PrintedAt, ReceiptFormat::dateTime(Clock::now()));
    w.centred(Role::Customer, QStringLiteral("Customer: ") + in.customerName);
    w.rule();

    // Games.
    if (options.tableHeading) {
        w.left(Role::Table, in.tableName, false, {in.tableName});
        w.rule(dash);
    }
    for (const QVariantMap &game : in.games) {
        // A game with neither type nor mode reads "- (Single)".
        const QString type = textOr(game, QStringLiteral("type"), QStringLiteral("-"));
        const QString mode = textOr(game, QStringLiteral("mode"), QStringLiteral("Single"));
        const QString cost = w.money(money::toPaisa(parseDouble(game.value(QStringLiteral("cost")))));
        w.row(Role::Game, type + QStringLiteral(" (") + mode + QLatin1Char(')'), cost, false, {type, mode, cost});
    }
    if (options.sessionSummary) {
        w.rule(dash);
        // Worked out as the charge less the canteen, not by adding the game rows: 500 rupees
        // charged with 120 of canteen gives 50000 - 12000 = 38000 paisa, or 380 rupees.
        w.row(Role::SessionTotal, QStringLiteral("Session Total"), w.money(chargedPaisa - canteenPaisa));
        w.blank();
        // The count comes from the input's own field, not from the number of game rows above.
        w.left(Role::GamesCount, QStringLiteral("  Games: ") + QString::number(in.gamesCount), false,
               {QString::number(in.gamesCount)});
        w.blank();
    }

    // Canteen.
    if (!in.canteenItems.isEmpty()) {
        w.rule(dash);
        w.left(Role::CanteenHeading, QStringLiteral("CANTEEN ITEMS"), true);
        w.rule(dash);
        for (const SelectedCanteenItem &item : in.canteenItems) {
            const QString quantity = QString::number(item.quantity);
            // Uses the same line calculation as the sum at the top, so the rows and the canteen
            // total agree in paisa.
            const QString amount = w.money(money::linePaisa(item.product.cost(), item.quantity));
            w.row(Role::CanteenItem, QStringLiteral("  ") + item.product.name() + QStringLiteral(" x") + quantity,
                  amount, false, {item.product.name(), quantity, amount});
        }
        w.row(Role::CanteenTotal, QStringLiteral("Canteen Total"), w.money(canteenPaisa));
        if (options.closeCanteen)
            w.rule(dash);
    }

    // Totals and payment.
    w.rule();
    // Both rows show the charged amount, which already includes the canteen; adding canteenPaisa
    // here would count it twice.
    w.row(Role::SubTotal, QStringLiteral("Sub Total"), w.money(chargedPaisa));
    w.row(Role::Total, QStringLiteral("Total"), w.money(chargedPaisa), true);
    w.blank();
    // Whatever is not khata prints as cash received, so a payment mode added later would read as
    // cash until it gets its own wording. The row's value stays empty.
    const bool khata = in.paymentMode == ReceiptPaymentMode::khata;
    w.row(Role::Payment,
          khata ? (options.khataSaysUdhaar ? QStringLiteral("ADDED TO KHATA (UDHAAR)") : QStringLiteral("ADDED TO KHATA"))
                : QStringLiteral("CASH RECEIVED"),
          QString());

    // Times.
    w.rule();
    w.row(Role::StartedAt, QStringLiteral("Started At"), ReceiptFormat::clockTime(in.startTime));
    w.row(Role::FinishedAt, QStringLiteral("Finished At"), ReceiptFormat::clockTime(in.endTime));
    w.row(Role::Duration, QStringLiteral("Duration"), ReceiptFormat::duration(in.startTime.msecsTo(in.endTime)));
    w.rule();

    // Footer.
    w.blank();
    // One entry holds two lines of text, so whoever renders it must handle the newline inside.
    w.centred(Role::Notice, QStringLiteral("A receipt or proof of purchase\nmust accompany returns."));
    w.centred(Role::Thanks, QStringLiteral("Thank you for shopping with us!"));
    w.blank();
    w.rule();
    w.blank();
    w.centred(Role::PoweredBy, QStringLiteral("Powered by KESTRAN"));
    w.centred(Role::SupportPhone, AppConfig::current().supportPhone);
    if (options.emailOnItsOwnLine) {
        // Two entries share this role here: line() would return just the "Email us:" label, while
        // lines() gives the address as well.
        w.centred(Role::SupportEmail, QStringLiteral("Email us:"));
        w.centred(Role::SupportEmail, AppConfig::current().supportEmail);
    } else {
        w.centred(Role::SupportEmail, QStringLiteral("Email us: ") + AppConfig::current().supportEmail);
    }
    return document;
}

// Returns copies in receipt order, or an empty list when the options or the data left the role
// out.
QList<ReceiptLine> ReceiptDocument::lines(ReceiptLine::Role role) const
{
    QList<ReceiptLine> found;
    for (const ReceiptLine &line : m_lines)
        if (line.role == role)
            found << line;
    return found;
}

// Gives the first match, which suits roles that occur once; for repeated ones such as Game or
// CanteenItem, lines() is needed.
std::optional<ReceiptLine> ReceiptDocument::line(ReceiptLine::Role role) const
{
    for (const ReceiptLine &line : m_lines)
        if (line.role == role)
            return line;
    return std::nullopt;
}
