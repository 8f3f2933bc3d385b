// What the monitoring screen costs while it just sits there: 60 tables, every one
// running (a third of them past their time limit, blinking), the wide layout on
// a 1440 × 900 window, and nothing touched for a minute. Prints the process's CPU
// time over that minute as a share of one core.
//
//   cmake --preset bench && cmake --build --preset bench --target bench_monitoring_cpu
//   QT_QPA_PLATFORM=offscreen build/bench/bench/bench_monitoring_cpu [seconds]

#include "core/Clock.h"
#include "core/Resources.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "screens/monitoring/model/AlertSound.h"
#include "screens/monitoring/model/SecondTicker.h"
#include "screens/monitoring/TableCard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kTables = 60;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The beep of a card past its limit, counted: the bench measures the screen, not
// the audio stack.
class SilentSound : public AlertSound
{
public:
    using AlertSound::AlertSound;
    void play() override { ++beeps; }
    static inline int beeps = 0;
};

// Lets the event loop run (sleeping when there is nothing to do) for a while.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    resources::init();
    resources::installInterFont();
    AppTheme::apply(app, false);
    QTemporaryDir dir;
    Preferences::useFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(dir.filePath(QStringLiteral("tavrel.db")));
    ConnectivityService::instance().setOverrideForTesting(false);
    AlertSound::setFactoryForTesting([](QObject *parent) { return new SilentSound(parent); });

    GameProvider games;
    TableProvider tables;
    PricelistProvider pricelists;
    MemberProvider members;
    ProductProvider products;
    for (int i = 1; i <= kTables; ++i)
        tables.addTable(QStringLiteral("Table %1").arg(i, 2, 10, QLatin1Char('0')), i % 3 == 0 ? 1 : 45);
    pricelists.addPricelist(QStringLiteral("Frame"), QStringLiteral("fixed"), 200);
    pricelists.addPricelist(QStringLiteral("Century"), QStringLiteral("fixed"), 300);

    QWidget window;
    window.resize(1440, 900);
    auto *screen = new MonitoringScreen({&games, &tables, &pricelists, &members, &products}, &window);
    screen->resize(window.size());
    window.show();
    wait(1500);

    // Every table starts a game a little over a minute ago, so the tables with a
    // one-minute limit are already blinking and beeping.
    for (const TableModel &table : tables.tables()) {
        if (TableCard *card = screen->cardFor(table.id().value_or(0))) {
            Clock::set(QDateTime::currentDateTime().addSecs(-70 - table.id().value_or(0)));
            card->startGame();
        }
    }
    Clock::reset();
    wait(2500);
    int running = 0;
    int overLimit = 0;
    for (const TableModel &table : tables.tables()) {
        if (TableCard *card = screen->cardFor(table.id().value_or(0))) {
            running += card->isRunning() ? 1 : 0;
            overLimit += card->timeLimitReached() ? 1 : 0;
        }
    }

    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    SilentSound::beeps = 0;
    wait(seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;

    std::printf("tables running                     %d (%d past their limit)\n", running, overLimit);
    std::printf("second-tick subscribers            %d\n", SecondTicker::instance().subscribers());
    std::printf("beeps during the measurement       %d\n", SilentSound::beeps);
    std::printf("wall time                          %.1f s\n", elapsed);
    std::printf("CPU time                           %.2f s\n", cpu);
    std::printf("CPU use                            %.2f %% of one core\n", 100.0 * cpu / elapsed);
    return 0;
}
