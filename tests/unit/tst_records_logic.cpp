// The canteen and expense tabs' lists without their screens: search rules, the
// low-stock mark, category colours, the expense periods against a set clock,
// the total, and the input rules of the product and expense forms.
#include "core/Clock.h"
#include "screens/dashboard/tabs/canteen/ProductCatalog.h"
#include "screens/dashboard/tabs/canteen/ProductDialog.h"
#include "screens/dashboard/tabs/expenses/ExpenseDialog.h"
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a product with just the fields these tests read. The cost is fixed at 50 and the stock
// defaults to 10, as the search cases look only at name and category. Designated initialisers must
// keep the order in which the model's data struct declares its fields.
ProductModel product(qint64 id, const QString &name, const QString &category, int quantity = 10)
{
    return ProductModel({.id = id, .name = name, .cost = 50, .category = category, .quantity = quantity});
}

// The date stays text, as the ledger gets it, so readable and unreadable dates can both be fed in.
ExpenseModel expense(qint64 id, const QString &name, double cost, const QString &date)
{
    return ExpenseModel({.id = id, .name = name, .cost = cost, .date = date});
}

// Flattens the list to names in list order, so one QCOMPARE checks both which products are shown
// and their order.
QStringList names(const QList<ProductModel> &list)
{
    QStringList out;
    for (const ProductModel &p : list)
        out << p.name();
    return out;
}

QStringList names(const QList<ExpenseModel> &list)
{
    QStringList out;
    for (const ExpenseModel &e : list)
        out << e.name();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row.
class TestRecordsLogic : public QObject
{
    Q_OBJECT

private slots:
    // The clock setting is global, so a time pinned in one test would otherwise still hold in the
    // next. This runs after each data row too.
    void cleanup() { Clock::reset(); }

    void productSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{u"Pepsi"_s, u"Lays Masala"_s, u"Cue Chalk"_s, u"Samosa"_s, u"Gold Leaf"_s};
        // A null search text counts as no search.
        QTest::newRow("empty shows all") << QString() << all;
        // The word occurs in neither name, so both rows are found through the category "Food /
        // Snacks".
        QTest::newRow("category word finds every snack") << u"snacks"_s << QStringList{u"Lays Masala"_s, u"Samosa"_s};
        QTest::newRow("name, any case") << u"PEPSI"_s << QStringList{u"Pepsi"_s};
        QTest::newRow("part of a name") << u"chalk"_s << QStringList{u"Cue Chalk"_s};
        QTest::newRow("older drinks category") << u"drinks"_s << QStringList{u"Pepsi"_s};
        // Pepsi, Lays Masala and Samosa have an "s" in the name; Cue Chalk and Gold Leaf are found
        // only through "Accessories" and "Smoking Items". The result keeps the order given to
        // setProducts().
        QTest::newRow("name or category, provider order") << u"s"_s << all;
        // A search without a hit falls back to the whole catalogue instead of an empty list. The
        // expense ledger behaves differently, see totalFollowsSearchAndPeriod().
        QTest::newRow("nothing matches shows all") << u"zzz"_s << all;
    }
    void productSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        ProductCatalog catalog;
        catalog.setProducts({product(1, u"Pepsi"_s, u"Drinks"_s), product(2, u"Lays Masala"_s, u"Food / Snacks"_s),
                             product(3, u"Cue Chalk"_s, u"Accessories"_s), product(4, u"Samosa"_s, u"Food / Snacks"_s),
                             product(5, u"Gold Leaf"_s, u"Smoking Items"_s)});
        // The search is set after the products, so visible() has to apply it to a list that is
        // already loaded.
        catalog.setSearch(search);
        QCOMPARE(names(catalog.visible()), shown);
    }

    // With no products the fallback to the whole catalogue is itself empty, so a search must not
    // produce rows from nothing.
    void emptyCatalogueStaysEmpty()
    {
        ProductCatalog catalog;
        catalog.setSearch(u"tea"_s);
        QVERIFY(catalog.visible().isEmpty());
    }

    void productTexts()
    {
        // Row codes are positions in the visible list.
        QCOMPARE(ProductCatalog::rowCode(0), u"SKU: #PRD-1"_s);
        // Codes count from one and the position from zero: 11 gives 12. The number is not padded,
        // as 0 gives plain 1.
        QCOMPARE(ProductCatalog::rowCode(11), u"SKU: #PRD-12"_s);
        // Prices are written with two decimals even when they are whole.
        QCOMPARE(ProductCatalog::priceText(150), u"PKR 150.00"_s);
        QCOMPARE(ProductCatalog::countText(12), u"12 ITEMS IN STOCK"_s);
    }

    // Pins the edge of the low-stock mark: 5 is the highest quantity that is low and 6 the lowest
    // that is not. An empty stock of 0 counts as low too.
    void lowStock_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("low");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("five is low") << 5 << true;
        QTest::newRow("six is not") << 6 << false;
        QTest::newRow("plenty") << 999999 << false;
    }
    void lowStock()
    {
        QFETCH(int, quantity);
        QFETCH(bool, low);
        QCOMPARE(ProductCatalog::isLowStock(quantity), low);
    }

    // Both drinks names share one colour, so products stored under the shorter category look the
    // same. "Other Items", an unknown category and an empty one share another, which is the
    // fallback. QColor built from a plain RGB number is opaque, so the alpha value is part of the
    // comparison as well.
    void categoryColors_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QColor>("color");
        QTest::newRow("drinks") << u"Drinks & Beverages"_s << QColor(0x3B82F6);
        QTest::newRow("older drinks") << u"Drinks"_s << QColor(0x3B82F6);
        QTest::newRow("snacks") << u"Food / Snacks"_s << QColor(0x10B981);
        QTest::newRow("smoking") << u"Smoking Items"_s << QColor(0x6366F1);
        QTest::newRow("equipment") << u"Equipment"_s << QColor(0xF59E0B);
        QTest::newRow("accessories") << u"Accessories"_s << QColor(0x8B5CF6);
        QTest::newRow("other") << u"Other Items"_s << QColor(0x64748B);
        QTest::newRow("unknown") << u"Tobacco"_s << QColor(0x64748B);
        QTest::newRow("empty") << QString() << QColor(0x64748B);
    }
    void categoryColors()
    {
        QFETCH(QString, category);
        QFETCH(QColor, color);
        QCOMPARE(ProductCatalog::categoryColor(category), color);
    }

    // The periods with "now" pinned: across a month start, a Monday, a Sunday
    // and a new year.
    void periods_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("date");
        // The period travels through the table as an int and is cast back in periods().
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("passes");
        using P = ExpenseLedger::Period;
        // These moments are the "now" of the rows below; the date in each row is the expense's
        // own.
        const QDateTime friday(QDate(2025, 3, 7), QTime(21, 5));
        const QDateTime monthStart(QDate(2025, 3, 1), QTime(9, 0)); // a Saturday
        const QDateTime monday(QDate(2025, 3, 3), QTime(10, 0));
        const QDateTime sunday(QDate(2025, 3, 9), QTime(18, 30));
        const QDateTime newYear(QDate(2025, 1, 1), QTime(0, 30));

        // 23:59 lies after the pinned 21:05, yet passes: today is decided by the calendar day, not
        // by whether the moment has come.
        QTest::newRow("today: same day, late hour") << friday << u"2025-03-07T23:59:00.000"_s << int(P::Today) << true;
        QTest::newRow("today: date alone") << friday << u"2025-03-07"_s << int(P::Today) << true;
        QTest::newRow("today: yesterday is out") << friday << u"2025-03-06"_s << int(P::Today) << false;
        QTest::newRow("yesterday: day before") << friday << u"2025-03-06"_s << int(P::Yesterday) << true;
        QTest::newRow("yesterday: today is out") << friday << u"2025-03-07"_s << int(P::Yesterday) << false;
        QTest::newRow("month start: yesterday is last of February")
            << monthStart << u"2025-02-28"_s << int(P::Yesterday) << true;
        QTest::newRow("month start: this month leaves February")
            << monthStart << u"2025-02-28"_s << int(P::ThisMonth) << false;
        QTest::newRow("month start: this month has the first")
            << monthStart << u"2025-03-01"_s << int(P::ThisMonth) << true;
        // This month has no upper limit at now, so an expense dated 30 days ahead in the same
        // month passes.
        QTest::newRow("month start: this month, later day")
            << monthStart << u"2025-03-31"_s << int(P::ThisMonth) << true;
        QTest::newRow("new year: yesterday is 31 December") << newYear << u"2024-12-31"_s << int(P::Yesterday) << true;
        // The month number is equal in both dates, so this row fails if the year is not compared
        // too.
        QTest::newRow("new year: January of last year is out")
            << newYear << u"2024-01-15"_s << int(P::ThisMonth) << false;
        QTest::newRow("Monday: this week has Monday") << monday << u"2025-03-03"_s << int(P::ThisWeek) << true;
        // The week start is Sunday 2 March 10:00 here, and a bare date counts from the start of
        // its day, so 2 March falls before it.
        QTest::newRow("Monday: Sunday before is out") << monday << u"2025-03-02"_s << int(P::ThisWeek) << false;
        // Like the month, the week is open towards the future: Thursday passes although now is
        // Monday.
        QTest::newRow("Monday: later days of the week pass") << monday << u"2025-03-06"_s << int(P::ThisWeek) << true;
        // Sunday is day 7 of the week, so the start lies seven days back, at 2 March 18:30. Monday
        // the 3rd is after it.
        QTest::newRow("Sunday: Monday of the week passes") << sunday << u"2025-03-03"_s << int(P::ThisWeek) << true;
        QTest::newRow("Sunday: the Sunday itself") << sunday << u"2025-03-09"_s << int(P::ThisWeek) << true;
        // The bare date 2 March is earlier than 2 March 18:30, so the previous Sunday stays out.
        QTest::newRow("Sunday: last Sunday is out") << sunday << u"2025-03-02"_s << int(P::ThisWeek) << false;
        QTest::newRow("Monday: the start of the week, timed")
            << monday << u"2025-03-03T00:00:01.000"_s << int(P::ThisWeek) << true;
        // The week starts W days before now to the second: Sunday 10:00 here.
        QTest::newRow("Monday: Sunday night, timed, passes")
            << monday << u"2025-03-02 23:59:59"_s << int(P::ThisWeek) << true;
        // One second before the 10:00 start, which pins the edge from the other side of the row
        // above.
        QTest::newRow("Monday: Sunday morning, timed, is out")
            << monday << u"2025-03-02T09:59:59"_s << int(P::ThisWeek) << false;
        // A date that cannot be read passes for all time only, so such an expense is still listed
        // there but never under a narrower period.
        QTest::newRow("unreadable: all time") << friday << u"next tuesday"_s << int(P::AllTime) << true;
        QTest::newRow("unreadable: not today") << friday << u"next tuesday"_s << int(P::Today) << false;
        // The text has the right shape, but month 13 and day 45 do not exist.
        QTest::newRow("unreadable: not this week") << friday << u"2025-13-45"_s << int(P::ThisWeek) << false;
        QTest::newRow("unreadable: not this month") << friday << QString() << int(P::ThisMonth) << false;
        // Now lies in February 2025, so a reader that took just the year and month from the text
        // would let this pass. The day has to exist.
        QTest::newRow("unreadable: 29 February of a common year")
            << QDateTime(QDate(2025, 2, 20), QTime(9, 0)) << u"2025-02-29"_s << int(P::ThisMonth) << false;
        QTest::newRow("29 February of a leap year")
            << QDateTime(QDate(2024, 2, 20), QTime(9, 0)) << u"2024-02-29"_s << int(P::ThisMonth) << true;
        // Number parsers commonly accept a leading sign. Read that way this would be 7 March and
        // pass, so the digits must be checked strictly.
        QTest::newRow("unreadable: a sign in the month") << friday << u"2025-+3-07"_s << int(P::ThisMonth) << false;
        QTest::newRow("spaces around the date") << friday << u" 2025-03-07 "_s << int(P::Today) << true;
    }
    void periods()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, date);
        QFETCH(int, period);
        QFETCH(bool, passes);
        // The ledger takes its "now" from the clock, so the clock is pinned before the ledger is
        // asked. inPeriod() below gets the same moment as an argument.
        Clock::set(now);
        ExpenseLedger ledger;
        ledger.setExpenses({expense(1, u"Bill"_s, 10, date)});
        ledger.setPeriod(ExpenseLedger::Period(period));
        // The one expense is either listed or not, so the size alone shows the answer.
        QCOMPARE(ledger.visible().size(), passes ? 1 : 0);
        // The list reads plain dates without a local time; its answer is the rule's.
        QCOMPARE(ExpenseLedger::inPeriod(ExpenseLedger::readDate(date), ExpenseLedger::Period(period), now), passes);
    }

    // The total follows the search and the period; the provider's order stays.
    void totalFollowsSearchAndPeriod()
    {
        Clock::set(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        ExpenseLedger ledger;
        // The ids run 3, 2, 1, so sorting by id would turn the list round and fail the name check
        // below.
        ledger.setExpenses({expense(3, u"Electricity Bill"_s, 100, u"2025-03-07"_s),
                            expense(2, u"Tea supplies"_s, 250.50, u"2025-03-05"_s),
                            expense(1, u"Cue tips"_s, 49.50, u"2025-02-20"_s)});
        // 100 + 250.50 + 49.50 = 400.00, with no search and all time as the starting period.
        QCOMPARE(ExpenseLedger::totalText(ledger.total()), u"TOTAL: PKR 400.00"_s);
        QCOMPARE(names(ledger.visible()), (QStringList{u"Electricity Bill"_s, u"Tea supplies"_s, u"Cue tips"_s}));
        // Drops the expense of 20 February: 400.00 - 49.50 = 350.50.
        ledger.setPeriod(ExpenseLedger::Period::ThisMonth);
        QCOMPARE(ExpenseLedger::totalText(ledger.total()), u"TOTAL: PKR 350.50"_s);
        // The search narrows what the period left and ignores case, leaving the 250.50 for tea.
        ledger.setSearch(u"TEA"_s);
        QCOMPARE(ExpenseLedger::totalText(ledger.total()), u"TOTAL: PKR 250.50"_s);
        // The search text stays in force when the period changes. The tea is from 5 March and
        // today's electricity bill does not match "TEA", so nothing is left and the total is 0.
        ledger.setPeriod(ExpenseLedger::Period::Today);
        QVERIFY(ledger.visible().isEmpty());
        QCOMPARE(ExpenseLedger::totalText(ledger.total()), u"TOTAL: PKR 0.00"_s);
        // Unlike the products, a search that matches nothing shows nothing.
        ledger.setPeriod(ExpenseLedger::Period::AllTime);
        // The period is back at all time, so the empty list is due to the search alone.
        ledger.setSearch(u"rent"_s);
        QVERIFY(ledger.visible().isEmpty());
    }

    void expenseTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << u"2025-03-05"_s << u"05 Mar 2025"_s;
        QTest::newRow("date and time") << u"2025-12-31T23:10:00.000"_s << u"31 Dec 2025"_s;
        // A blank is accepted in place of the "T" between date and time.
        QTest::newRow("blank before the time") << u"2025-01-02 08:00:00"_s << u"02 Jan 2025"_s;
        // A text in another form is shown unchanged, so the user still sees what was stored.
        QTest::newRow("unreadable as stored") << u"05/03/2025"_s << u"05/03/2025"_s;
    }
    void expenseTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(ExpenseLedger::dateText(stored), shown);
    }

    void periodNames()
    {
        QCOMPARE(ExpenseLedger::periodNames(),
                 (QStringList{u"All Time"_s, u"Today"_s, u"Yesterday"_s, u"This Week"_s, u"This Month"_s}));
        QCOMPARE(ExpenseLedger::periodFromName(u"This Week"_s), ExpenseLedger::Period::ThisWeek);
        // A label that is not in the list falls back to all time, which filters nothing out.
        QCOMPARE(ExpenseLedger::periodFromName(u"Select..."_s), ExpenseLedger::Period::AllTime);
    }

    // An empty text in an error column means that the field is accepted.
    void productForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("costError");
        QTest::addColumn<QString>("quantityError");
        const QString nameReq = u"Name is required"_s;
        const QString costMax = u"Cost cannot exceed 10,000,000"_s;
        const QString stockMax = u"Stock cannot exceed 999,999"_s;
        QTest::newRow("fine") << u"Pepsi"_s << u"150.00"_s << u"24"_s << QString() << QString() << QString();
        // Leaving cost and stock empty is allowed; costFrom() and quantityFrom() turn them into 0,
        // see numbersRead().
        QTest::newRow("empty numbers are 0")
            << u"Pepsi"_s << QString() << QString() << QString() << QString() << QString();
        QTest::newRow("empty name") << QString() << u"1"_s << u"1"_s << nameReq << QString() << QString();
        QTest::newRow("blank name") << u"   "_s << u"1"_s << u"1"_s << nameReq << QString() << QString();
        QTest::newRow("cost at the bound")
            << u"Table"_s << u"10000000"_s << u"1"_s << QString() << QString() << QString();
        // The bound itself is allowed, so one hundredth above it is the first cost with two
        // decimals to be refused.
        QTest::newRow("cost over the bound")
            << u"Table"_s << u"10000000.01"_s << u"1"_s << QString() << costMax << QString();
        QTest::newRow("stock at the bound")
            << u"Chalk"_s << u"1"_s << u"999999"_s << QString() << QString() << QString();
        QTest::newRow("stock over the bound")
            << u"Chalk"_s << u"1"_s << u"1000000"_s << QString() << QString() << stockMax;
        // 999999999 still fits a 32-bit int, so it is the stock limit that refuses it, not a
        // failed conversion.
        QTest::newRow("stock of nine digits")
            << u"Chalk"_s << u"1"_s << u"999999999"_s << QString() << QString() << stockMax;
        // The fields are checked independently: an error in one does not hide the others.
        QTest::newRow("every error at once")
            << QString() << u"99999999999"_s << u"5000000"_s << nameReq << costMax << stockMax;
    }
    void productForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, cost);
        QFETCH(QString, quantity);
        const ProductDialog::Errors errors = ProductDialog::check(name, cost, quantity);
        // QTEST compares with the named column of the current row. Null and empty strings are
        // equal here, so check() may return either for "no error".
        QTEST(errors.name, "nameError");
        QTEST(errors.cost, "costError");
        QTEST(errors.quantity, "quantityError");
    }

    void numbersRead()
    {
        QCOMPARE(ProductDialog::costFrom(QString()), 0.0);
        // A lone point, as left while typing, reads as 0 instead of failing.
        QCOMPARE(ProductDialog::costFrom(u"."_s), 0.0);
        QCOMPARE(ProductDialog::costFrom(u"12.34"_s), 12.34);
        QCOMPARE(ProductDialog::quantityFrom(QString()), 0);
        // Leading zeros are dropped and the number stays decimal.
        QCOMPARE(ProductDialog::quantityFrom(u"007"_s), 7);
        // A trailing point without decimals is accepted as the whole number.
        QCOMPARE(ExpenseDialog::amountFrom(u"2500."_s), 2500.0);
        QCOMPARE(ExpenseDialog::amountFrom(QString()), 0.0);
    }

    void expenseForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("amountError");
        QTest::newRow("fine") << u"Electricity Bill"_s << u"2500"_s << QString() << QString();
        // As in the product form, an empty number is no error; amountFrom() reads it as 0.
        QTest::newRow("empty amount") << u"Tea"_s << QString() << QString() << QString();
        // Spaces alone do not count as a description.
        QTest::newRow("empty description") << u"  "_s << u"5"_s << u"Description is required"_s << QString();
        // Compared as a number, so the extra decimals do not put it over the bound.
        QTest::newRow("amount at the bound") << u"Rent"_s << u"10000000.00"_s << QString() << QString();
        QTest::newRow("amount over the bound")
            << u"Rent"_s << u"10000001"_s << QString() << u"Amount cannot exceed 10,000,000"_s;
    }
    void expenseForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        const ExpenseDialog::Errors errors = ExpenseDialog::check(name, amount);
        QTEST(errors.name, "nameError");
        // The dialog reports the amount's error in the field called cost.
        QTEST(errors.cost, "amountError");
    }
};

// Creates the application object and runs the slots. The .moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRecordsLogic)
#include "tst_records_logic.moc"
