#pragma once

// What the tab benchmarks share: the program's look and a club of its own in a
// temporary folder, a tab alone in a 1440 × 900 window, and the timing of a step
// with its report line.

#include "core/Resources.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QListView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace bench {

inline double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// One line: what was measured, the median and the slowest of the samples.
inline void report(const char *what, QList<double> samples, int nameWidth = 62, int numberWidth = 7)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-*s median %*.2f ms   max %*.2f ms   (%lld runs)\n", nameWidth, what, numberWidth, median,
                numberWidth, samples.last(), static_cast<long long>(samples.size()));
}

// The program's fonts and theme; preferences and database in `dir`; offline.
inline void prepareClub(QApplication &app, const QTemporaryDir &dir)
{
    resources::init();
    resources::installInterFont();
    AppTheme::apply(app, false);
    Preferences::useFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    DatabaseHelper::instance().setDatabasePathForTesting(dir.filePath(QStringLiteral("tavrel.db")));
    ConnectivityService::instance().setOverrideForTesting(false);
}

// `Tab(args..., window)` as the window's only content, in a 1440 × 900 window
// that is shown and painted.
template <typename Tab, typename... Args>
Tab *showTab(QWidget &window, Args... args)
{
    window.resize(1440, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tab = new Tab(args..., &window);
    layout->addWidget(tab);
    window.show();
    window.repaint();
    return tab;
}

// Seven first paints of the tab: built over the loaded list, shown, laid out
// and painted, each in a fresh window.
template <typename Tab, typename... Args>
QList<double> firstPaints(QApplication &app, Args... args)
{
    QList<double> samples;
    for (int run = 0; run < 7; ++run) {
        QWidget window;
        QElapsedTimer timer;
        timer.start();
        showTab<Tab>(window, args...);
        samples << ms(timer);
        app.processEvents();
    }
    return samples;
}

// Five rounds of typing `typed` into an emptied search field, one key at a
// time: each key until the list is painted.
inline QList<double> keystrokes(QApplication &app, QLineEdit *search, QListView *view, const QString &typed)
{
    QList<double> samples;
    for (int round = 0; round < 5; ++round) {
        search->clear();
        app.processEvents();
        for (const QChar ch : typed) {
            QElapsedTimer timer;
            timer.start();
            search->insert(QString(ch));
            view->viewport()->repaint();
            samples << ms(timer);
        }
    }
    return samples;
}

} // namespace bench
