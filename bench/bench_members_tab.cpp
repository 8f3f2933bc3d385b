// The members tab with 5,000 members on a 1440 × 900 window: how long its first
// paint takes (the tab built over a loaded list, laid out and painted), and how
// long one keystroke in the search field takes until the filtered list is
// painted. Prints the figures; decides nothing.
//
//   cmake --preset bench && cmake --build build/bench --target bench_members_tab -j2
//   QT_QPA_PLATFORM=offscreen build/bench/bench/bench_members_tab

#include "core/Resources.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "core/theme/AppTheme.h"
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

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-58s median %7.2f ms   max %7.2f ms   (%lld runs)\n", what, median, samples.last(),
                static_cast<long long>(samples.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    resources::init();
    resources::installInterFont();
    AppTheme::apply(app, false);
    QTemporaryDir dir;
    Preferences::useFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(dir.filePath(QStringLiteral("tavrel.db")));
    ConnectivityService::instance().setOverrideForTesting(false);
    fillClub();

    MemberProvider provider;
    QCoro::waitFor(provider.loadMembers());
    std::printf("members loaded: %lld\n", static_cast<long long>(provider.members().size()));

    // First paint: the tab built over the loaded list, shown, laid out and painted.
    QList<double> firstPaint;
    for (int run = 0; run < 7; ++run) {
        QWidget window;
        window.resize(1440, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QElapsedTimer timer;
        timer.start();
        auto *tab = new MembersTab(&provider, &window);
        layout->addWidget(tab);
        window.show();
        window.repaint();
        firstPaint << ms(timer);
        app.processEvents();
    }
    report("first paint of the tab (5,000 members)", firstPaint);

    QWidget window;
    window.resize(1440, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tab = new MembersTab(&provider, &window);
    layout->addWidget(tab);
    window.show();
    window.repaint();
    app.processEvents();
    QLineEdit *search = tab->header()->searchField();
    QListView *view = tab->desktopTable()->view();

    // One keystroke: the text changes, the list is filtered and painted.
    const QString typed = QStringLiteral("ali ahmed 1");
    QList<double> keystrokes;
    for (int round = 0; round < 5; ++round) {
        search->clear();
        app.processEvents();
        for (const QChar ch : typed) {
            QElapsedTimer timer;
            timer.start();
            search->insert(QString(ch));
            view->viewport()->repaint();
            keystrokes << ms(timer);
        }
    }
    report("keystroke in the search until the list is painted", keystrokes);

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
    report("keystroke that matches nobody (all 5,000 shown)", none);
    std::printf("rows shown after the last search: %d\n", view->model()->rowCount());
    return 0;
}
