// Start-up of the program against a minimal Qt window that paints one label.
// Each run starts a fresh process and ends when its first screen has painted (the
// program's --screenshot); wall time and the CPU time of the child (user +
// system) are reported as medians. Two kinds of start: a first one, in an empty
// home folder each time, and a start again, in a home folder where the program
// has already run once (its database, preferences and caches are there).
//
//   bench_startup [runs]            both, 9 runs each by default
//   bench_startup --minimal-window FILE  the minimal window itself (used by the above)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// Like the program's --screenshot: after the first paint, the window is saved
// to a PNG (so both runs pay for the same picture) and the run ends.
class QuitAfterFirstPaint : public QObject
{
public:
    QuitAfterFirstPaint(QWidget *window, QString file)
        : m_window(window)
        , m_file(std::move(file))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [this] { QCoreApplication::exit(m_window->grab().save(m_file) ? 0 : 1); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    QString m_file;
};

int minimalWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tavrel"));
    QuitAfterFirstPaint quit(&label, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/null"));
    app.installEventFilter(&quit);
    label.resize(1280, 800);
    label.show();
    return app.exec();
}

double cpuMsOfChildren()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

struct Figures
{
    QList<double> wall;
    QList<double> cpu;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

enum class Start { First, Again };

Figures measure(const QString &program, const QStringList &arguments, int runs, Start start)
{
    Figures figures;
    // A start again shares one home folder, filled by a run that is not counted.
    QTemporaryDir kept;
    const int warmUp = start == Start::Again ? 1 : 0;
    for (int i = -warmUp; i < runs; ++i) {
        QTemporaryDir fresh;
        const QTemporaryDir &home = start == Start::Again ? kept : fresh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TAVREL_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
        QStringList args = arguments;
        args.replaceInStrings(QStringLiteral("%HOME%"), home.path());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        const double cpuBefore = cpuMsOfChildren();
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        process.waitForFinished(60000);
        if (i >= 0) {
            figures.wall << timer.nsecsElapsed() / 1e6;
            figures.cpu << cpuMsOfChildren() - cpuBefore;
        }
        if (process.exitCode() != 0)
            std::fprintf(stderr, "%s exited with %d\n", qPrintable(program), process.exitCode());
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--minimal-window") == 0)
        return minimalWindow(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    for (const Start start : {Start::First, Start::Again}) {
        const Figures minimal = measure(QCoreApplication::applicationFilePath(),
                                        {QStringLiteral("--minimal-window"), QStringLiteral("%HOME%/first.png")}, runs,
                                        start);
        const Figures tavrel = measure(QStringLiteral(TAVREL_PROGRAM),
                                       {QStringLiteral("--screenshot"), QStringLiteral("%HOME%/first.png"),
                                        QStringLiteral("--window-size"), QStringLiteral("1280x800")},
                                       runs, start);
        std::printf("%s\n", start == Start::First ? "First start, empty home folder:"
                                                  : "Start again, where it has run before:");
        std::printf("  minimal Qt window to first paint   wall median %7.1f ms   cpu median %7.1f ms   (%d runs)\n",
                    median(minimal.wall), median(minimal.cpu), runs);
        std::printf("  Tavrel to its first screen painted  wall median %7.1f ms   cpu median %7.1f ms   (%d runs)\n",
                    median(tavrel.wall), median(tavrel.cpu), runs);
        std::printf("  ratio                              wall %.2f   cpu %.2f\n",
                    median(tavrel.wall) / median(minimal.wall), median(tavrel.cpu) / median(minimal.cpu));
    }
    return 0;
}
