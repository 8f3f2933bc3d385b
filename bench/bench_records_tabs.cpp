// The canteen tab with 5,000 products and the expense tab with 20,000 expenses
// on a 1440 × 900 window: the first paint of each tab (built over a loaded
// list, laid out and painted), a search applied with Return until the list is
// painted, and a change of the expense period until the list is painted.
// Prints the figures; decides nothing.
//
//   cmake --preset bench && cmake --build build/bench --target bench_records_tabs -j2
//   QT_QPA_PLATFORM=offscreen build/bench/bench/bench_records_tabs

#include "BenchKit.h"
#include "core/Clock.h"
#include "database/dao/ExpenseDao.h"
#include "database/dao/ProductDao.h"
#include "database/db/DatabaseHelper.h"
#include "providers/ExpenseProvider.h"
#include "providers/ProductProvider.h"
#include "screens/dashboard/tabs/canteen/CanteenInventoryTab.h"
#include "screens/dashboard/tabs/canteen/ProductCatalog.h"
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"
#include "screens/dashboard/tabs/expenses/ExpenseTrackerTab.h"
#include "widgets/AppDropdown.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTable.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using bench::ms;
using bench::report;

namespace {

// Sets how many products fillClub() inserts. The report labels spell out 5,000 and 20,000 as text,
// so they have to be changed together with these constants.
constexpr int kProducts = 5000;
constexpr int kExpenses = 20000;

// The inserts pick names with a literal i % 10 here and i % 7 for kCosts, so adding or removing an
// entry means changing the matching modulus; a shorter array would be read past its end.
const char *const kItems[] = {"Pepsi",   "Coke",      "Lays",  "Samosa", "Chalk",
                              "Cue Tip", "Gold Leaf", "Water", "Tea",    "Glove"};
const char *const kCosts[] = {"Electricity Bill", "Tea supplies", "Cloth brush", "Rent",
                              "Cleaning",         "Internet",     "Chalk box"};

void fillClub()
{
    QSqlDatabase db = DatabaseHelper::instance().database();
    // One transaction spans both loops, so the 25,000 inserts are committed together instead of
    // one at a time.
    db.transaction();
    const QStringList &categories = ProductCatalog::categories();
    for (int i = 0; i < kProducts; ++i) {
        // The index in the name keeps it unique while the other fields cycle: i = 13 gives "Samosa
        // 13" at cost 33 with quantity 13 and isSynced 1. Every fortieth product has quantity 0.
        ProductDao::instance().insert(
            ProductModel({.name = QStringLiteral("%1 %2").arg(QLatin1String(kItems[i % 10])).arg(i),
                          .cost = 20.0 + (i % 300),
                          .category = categories[i % categories.size()],
                          .quantity = i % 40,
                          .isSynced = i % 4 == 0 ? 0 : 1}));
    }
    // Two years of expenses up to the clock's day, a few each day.
    const QDate last(2025, 3, 7);
    for (int i = 0; i < kExpenses; ++i) {
        // Integer division puts 27 expenses on each day, counting back from `last`: i = 100 is
        // "Cloth brush 100", cost 200, dated 2025-03-04. The highest index, 19999, lands 740 days
        // back, on 2023-02-26, and that oldest day gets only 20.
        ExpenseDao::instance().insert(
            ExpenseModel({.name = QStringLiteral("%1 %2").arg(QLatin1String(kCosts[i % 7])).arg(i),
                          .cost = 100.0 + (i % 1000),
                          .date = last.addDays(-(i / 27)).toString(QStringLiteral("yyyy-MM-dd")),
                          .isSynced = i % 5 == 0 ? 0 : 1}));
    }
    db.commit();
}

// Return in the search field with `text`, until the list is painted.
QList<double> searches(QApplication &app, RecordHeader *header, QListView *view, const QStringList &texts)
{
    QList<double> samples;
    for (int round = 0; round < 5; ++round) {
        // Going through all the texts in each round, instead of repeating one text five times,
        // makes consecutive samples search for different things.
        for (const QString &text : texts) {
            header->searchField()->setText(text);
            // Handles what the text change has queued before the timer starts, so a sample covers
            // Return and not the typing.
            app.processEvents();
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(header->searchField(), Qt::Key_Return);
            // repaint() paints at once, where update() would only queue a paint event that falls
            // outside the sample.
            view->viewport()->repaint();
            samples << ms(timer);
        }
    }
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::prepareClub(app, dir);
    // The same day as `last` in fillClub(). With the real date, the relative periods would drift
    // away from the generated expenses and the figures would depend on the day of the run.
    Clock::set(QDateTime(QDate(2025, 3, 7), QTime(21, 5)));
    fillClub();

    ProductProvider products;
    // Blocks until the coroutine has finished, so loading stays out of the paint figures below.
    QCoro::waitFor(products.loadProducts());
    ExpenseProvider expenses;
    QCoro::waitFor(expenses.loadExpenses());
    std::printf("products loaded: %lld, expenses loaded: %lld\n", static_cast<long long>(products.products().size()),
                static_cast<long long>(expenses.expenses().size()));

    report("canteen: first paint of the tab (5,000 products)", bench::firstPaints<CanteenInventoryTab>(app, &products));
    report("expenses: first paint of the tab (20,000 expenses)", bench::firstPaints<ExpenseTrackerTab>(app, &expenses));

    {
        // The block destroys the canteen window before the expense window is built.
        QWidget window;
        auto *tab = bench::showTab<CanteenInventoryTab>(window, &products);
        app.processEvents();
        report("canteen: search on Return until painted",
               searches(app, tab->header(), tab->desktopTable()->view(),
                        {QStringLiteral("pepsi"), QStringLiteral("snacks"), QStringLiteral("4999"),
                         QStringLiteral("zzz"), QString()}));
    }

    QWidget window;
    auto *tab = bench::showTab<ExpenseTrackerTab>(window, &expenses);
    app.processEvents();
    QListView *view = tab->desktopTable()->view();
    report("expenses: search on Return until painted",
           searches(app, tab->header(), view,
                    {QStringLiteral("electricity"), QStringLiteral("rent 19"), QStringLiteral("zzz"), QString()}));

    QList<double> periods;
    for (int round = 0; round < 5; ++round) {
        for (const QString &name : ExpenseLedger::periodNames()) {
            QElapsedTimer timer;
            timer.start();
            // Emits the dropdown's signal directly, so opening its menu and picking an entry are
            // not timed.
            emit tab->periodField()->changed(name);
            view->viewport()->repaint();
            periods << ms(timer);
            // Runs after the sample is taken, so leftover events are not charged to the next
            // period.
            app.processEvents();
        }
    }
    report("expenses: change of period until painted", periods);
    // Describes the state left by the final loop pass, so the fixed "This Month" text holds only
    // while that name comes last in periodNames(). The generated data has 189 expenses in March
    // 2025: 7 days of 27.
    std::printf("rows after the last period (This Month): %d, total badge: %s\n", view->model()->rowCount(),
                qPrintable(tab->totalBadge()->text()));
    return 0;
}
