// The members tab with 5,000 members on a 1440 × 900 window: how long its first
// paint takes (the tab built over a loaded list, laid out and painted), and how
// long one keystroke in the search field takes until the filtered list is
// painted. Prints the figures; decides nothing.
//
//   cmake --preset bench && cmake --build build/bench --target bench_members_tab -j2
//   QT_QPA_PLATFORM=offscreen build/bench/bench/bench_members_tab

#include "BenchKit.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseHelper.h"
#include "providers/MemberProvider.h"
#include "screens/dashboard/tabs/members/MembersTab.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTable.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using bench::ms;
using bench::report;

namespace {

constexpr int kMembers = 5000;

const char *const kFirst[] = {"Ali", "Sara", "Bilal", "Zain", "Hamza", "Ayesha", "Usman", "Fatima", "Omar", "Hina"};
const char *const kLast[] = {"Ahmed", "Khan", "Iqbal", "Raza", "Malik", "Sheikh", "Butt", "Chaudhry"};

void fillClub()
{
    QSqlDatabase db = DatabaseHelper::instance().database();
    db.transaction();
    for (int i = 0; i < kMembers; ++i) {
        const QString name =
            QStringLiteral("%1 %2 %3").arg(QLatin1String(kFirst[i % 10]), QLatin1String(kLast[i % 8])).arg(i);
        MemberDao::instance().insert(
            MemberModel({.name = name,
                         .number = QStringLiteral("+92300%1").arg(1000000 + i * 7, 7, 10, QLatin1Char('0')),
                         .currentBalance = (i % 3 == 0) ? 150.0 * (i % 11) : -50.0 * (i % 4),
                         .isSynced = i % 5 == 0 ? 0 : 1}));
    }
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::prepareClub(app, dir);
    fillClub();

    MemberProvider provider;
    QCoro::waitFor(provider.loadMembers());
    std::printf("members loaded: %lld\n", static_cast<long long>(provider.members().size()));

    // First paint: the tab built over the loaded list, shown, laid out and painted.
    report("first paint of the tab (5,000 members)", bench::firstPaints<MembersTab>(app, &provider), 58);

    QWidget window;
    auto *tab = bench::showTab<MembersTab>(window, &provider);
    app.processEvents();
    QLineEdit *search = tab->header()->searchField();
    QListView *view = tab->desktopTable()->view();

    // One keystroke: the text changes, the list is filtered and painted.
    report("keystroke in the search until the list is painted",
           bench::keystrokes(app, search, view, QStringLiteral("ali ahmed 1")), 58);

    // A search that matches nobody shows everyone: the dearest case.
    QList<double> none;
    for (int round = 0; round < 20; ++round) {
        search->setText(QStringLiteral("zz"));
        app.processEvents();
        QElapsedTimer timer;
        timer.start();
        search->insert(QStringLiteral("q"));
        view->viewport()->repaint();
        none << ms(timer);
    }
    report("keystroke that matches nobody (all 5,000 shown)", none, 58);
    std::printf("rows shown after the last search: %d\n", view->model()->rowCount());
    return 0;
}
