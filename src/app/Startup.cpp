#include "app/Startup.h"

#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/AppConfig.h"
#include "core/AppIdentity.h"
#include "core/CommandLine.h"
#include "core/Logging.h"
#include "core/Resources.h"
#include "core/StackTrace.h"
#include "core/network/ApiClient.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"
#include "services/AuthService.h"

#include <QApplication>
#include <QCoroTask>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <exception>

namespace {

// --screenshot FILE [--window-size WxH]: render the first screen to a PNG as soon
// as it has painted, and quit, so that the run times the real start-up.
class FirstPaintShot : public QObject
{
public:
    FirstPaintShot(MainWindow *window, QString file)
        : QObject(window)
        , m_window(window)
        , m_file(std::move(file))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_taken && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_taken = true;
            qApp->removeEventFilter(this);
            // After this paint pass has finished.
            QTimer::singleShot(0, this, [this] {
                const bool ok = m_window->grab().save(m_file);
                qInfo().noquote() << (ok ? "[MAIN] Screenshot written to" : "[MAIN] Screenshot FAILED:") << m_file;
                QCoreApplication::exit(ok ? 0 : 1);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow *m_window;
    QString m_file;
    bool m_taken = false;
};

void scheduleScreenshot(MainWindow *window, const QString &file)
{
    new FirstPaintShot(window, file);
}

} // namespace

int runTavrel(int argc, char **argv)
{
    // 1. The screen framework.
    QApplication app(argc, argv);
    applyAppIdentity();
    const CommandLine commandLine(QCoreApplication::arguments());
    AppConfig::setCurrent(AppConfig::fromEnvironmentAnd(commandLine));

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    logging::install(dataFolder);
    resources::init();
    resources::installInterFont();
    AppTheme::applyForSystem(app);
    // The system's language when the program has it; otherwise the English source texts.
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("tavrel"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(translator);

    // A service outside this machine is spoken to over https only. The program still
    // starts (the club works from its own database); the client refuses every request
    // to such an address and says why.
    ApiClient::acceptServiceUrl(AppConfig::current().serviceBaseUrl);

    // 2. SQLite. 3. The stored session. A failure of either ends start-up.
    try {
        DatabaseHelper::initForPlatform();
        QCoro::waitFor(SessionManager::instance().init());
    } catch (const std::exception &e) {
        qCritical().noquote() << "[MAIN] Start-up ERROR:" << e.what();
        return 1;
    }

    // 4. The database. Never go on without it: a counter that cannot store a game
    // must not pretend it can.
    qInfo().noquote() << "[MAIN] Starting DB init...";
    try {
        DatabaseHelper::instance().database();
        qInfo().noquote() << "[MAIN] DB initialized successfully";
    } catch (const std::exception &e) {
        qCritical().noquote() << "[MAIN] DB init ERROR: " + QString::fromUtf8(e.what());
        qCritical().noquote() << currentStackTrace();
        return 1;
    }

    // Every login ends with a full synchronisation.
    AuthService::instance().setFullSync([]() -> QCoro::Task<> { co_await SyncService::instance().syncAll(); });

    // 5. The window: maximised, focused, no smaller than 800 × 600.
    auto *window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    try {
        const QString size = commandLine.value(QStringLiteral("window-size"));
        const QStringList wh = size.split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) {
            window->resize(wh[0].toInt(), wh[1].toInt());
            window->show();
        } else {
            // The normal geometry is the whole work area, centred: a desktop without a
            // window manager (a kiosk session) then still gets a full-size window.
            if (QScreen *screen = QGuiApplication::primaryScreen())
                window->setGeometry(screen->availableGeometry());
            window->showMaximized();
        }
        window->raise();
        window->activateWindow();
        qInfo().noquote() << "[MAIN] Window ready and shown";
    } catch (const std::exception &e) {
        qCritical().noquote() << "[MAIN] Window manager ERROR: " + QString::fromUtf8(e.what());
        qCritical().noquote() << currentStackTrace();
    }

    // 6. The application root.
    MyApp root(window);
    root.build();

    const QString screenshot = commandLine.value(QStringLiteral("screenshot"));
    if (!screenshot.isEmpty())
        scheduleScreenshot(window, screenshot);

    const int status = app.exec();
    delete window;
    return status;
}
