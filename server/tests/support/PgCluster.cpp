/*
 * Brings up a private PostgreSQL server for a test process and tears it down again. start() finds
 * the binaries, runs initdb into the temporary folder, launches postgres as a child process and
 * polls it with trial connections; createDatabase() and the two URL builders then rely on the port
 * and folder it settled on. Both programs are launched through prepareChild(), so they run as the
 * same user and can share the data folder. stop() ends the server before the folder goes, and
 * shared() keeps one instance, or the first failure, for later callers.
 */
#include "PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// While switchUser is false the ids mean nothing: their default 0 is root's own id, so they must
// not be applied.
struct ServerUser
{
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// PostgreSQL refuses to run as root; a root test runs it as the "postgres" user.
ServerUser serverUser()
{
    ServerUser user;
    if (::geteuid() != 0)
        return user;
    // getpwnam() answers a pointer to static storage, so the ids are copied out at once. Without a
    // "postgres" account the child stays root, and start() fails with initdb's own refusal as the
    // reason.
    if (const passwd *pw = ::getpwnam("postgres")) {
        user.switchUser = true;
        user.uid = pw->pw_uid;
        user.gid = pw->pw_gid;
    }
    return user;
}

// Must be called before start(). The modifier runs later, in the child between fork and exec, and
// therefore captures by value: run() passes a temporary ServerUser that is gone by then.
void prepareChild(QProcess &process, const ServerUser &user, bool dieWithParent)
{
    process.setChildProcessModifier([user, dieWithParent] {
        if (user.switchUser) {
            ::setgroups(0, nullptr);
            // The group comes first, because after setuid() the child has no right left to change
            // it. _exit() skips the exit handlers inherited from the test, and the code 126 makes
            // run() report failure.
            if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
                ::_exit(126);
        }
        // Set after the change of user, which would clear it: a test that crashes takes
        // its server with it.
        if (dieWithParent)
            ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

void chownTree(const QString &path, const ServerUser &user)
{
    if (!user.switchUser)
        return;
    // QTemporaryDir creates its folder for the owner alone, so as "postgres" initdb could not
    // write there. The iterator below yields the contents without the folder itself, hence this
    // separate call.
    [[maybe_unused]] const int rc = ::chown(QFile::encodeName(path).constData(), user.uid, user.gid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        [[maybe_unused]] const int r = ::chown(QFile::encodeName(it.next()).constData(), user.uid, user.gid);
}

// Listening on port 0 makes the kernel pick an unused loopback port; the probe lets go of it on
// return so that postgres can take it. Answers 0 when listening fails.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PgCluster::PgCluster() = default;

PgCluster::~PgCluster()
{
    stop();
}

QString PgCluster::binDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVREL_PG_BINDIR");
    // A set variable is final: when it holds no initdb the answer is empty, with no fallback that
    // would quietly test another installation.
    if (!fromEnv.isEmpty())
        return QFileInfo::exists(fromEnv + QStringLiteral("/initdb")) ? fromEnv : QString();
    QVersionNumber newest;
    QString found;
    for (const QFileInfo &entry :
         QDir(QStringLiteral("/usr/lib/postgresql")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Compared as numbers, since as text "9.6" would sort after "16". A folder name that is no
        // number gives a null version, which is not greater than the null start value, so it is
        // skipped.
        const QVersionNumber version = QVersionNumber::fromString(entry.fileName());
        if (QFileInfo::exists(entry.filePath() + QStringLiteral("/bin/initdb")) && version > newest) {
            newest = version;
            found = entry.filePath() + QStringLiteral("/bin");
        }
    }
    if (!found.isEmpty())
        return found;
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

bool PgCluster::run(const QString &program, const QStringList &args, QString *output)
{
    QProcess process;
    prepareChild(process, serverUser(), false);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The test's current folder may be closed to the switched user; this one was handed over to it
    // by chownTree().
    process.setWorkingDirectory(m_dir.path());
    process.start(m_bin + QLatin1Char('/') + program, args);
    const bool done = process.waitForFinished(120000);
    *output = QString::fromLocal8Bit(process.readAll());
    // A time-out after 120 seconds, a crash and a non-zero exit code all count as failure; the
    // output read so far goes to the caller in each case.
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The order matters: m_bin must be set before run() uses it, and the folder must change owner
// before initdb writes into it. `why` must not be null, as the failure paths write through it.
bool PgCluster::start(QString *why)
{
    m_bin = binDir();
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("PostgreSQL is not installed (no initdb; Debian package postgresql, see scripts/setup)");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("Qt's PostgreSQL driver is not installed (Debian package libqt6sql6-psql)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    const ServerUser user = serverUser();
    chownTree(m_dir.path(), user);
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QString output;
    // "trust" lets the tests connect without a password, the fixed encoding and --no-locale keep
    // sorting independent of the machine, and --no-sync skips flushing data that is thrown away.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
              QStringLiteral("--no-sync")},
             &output)) {
        *why = QStringLiteral("initdb failed: %1").arg(output);
        return false;
    }
    m_port = freePort();
    m_server = std::make_unique<QProcess>();
    prepareChild(*m_server, user, true);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // A file needs no reader, whereas a pipe nobody empties could fill up and block the server.
    // The start failure below also takes its reason from it.
    m_server->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
    m_server->start(m_bin + QStringLiteral("/postgres"),
                    {QStringLiteral("-D"), data, QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-k"),
                     m_dir.path(), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                     QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
                     QStringLiteral("max_connections=200")});
    if (!m_server->waitForStarted(10000)) {
        *why = QStringLiteral("postgres did not start: %1").arg(m_server->errorString());
        return false;
    }
    // Ready when it takes a connection.
    for (int i = 0; i < 300; ++i) {
        {
            // The inner block ends the life of `db` before removeDatabase(), which otherwise warns
            // that the connection is still in use. A successful try breaks out past the removal in
            // the loop, so it is repeated after it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pgcluster-probe"));
            // A host that begins with a slash is taken by libpq as the folder of the Unix socket.
            db.setHostName(m_dir.path());
            db.setPort(m_port);
            db.setUserName(QString::fromLatin1(kUser));
            db.setDatabaseName(QStringLiteral("postgres"));
            const bool ok = db.open();
            db.close();
            if (ok)
                break;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pgcluster-probe"));
        if (m_server->state() == QProcess::NotRunning) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            *why = QStringLiteral("postgres stopped at start: %1").arg(QString::fromLocal8Bit(log.readAll()));
            return false;
        }
        QThread::msleep(100);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pgcluster-probe"));
    return true;
}

qint64 PgCluster::serverPid() const
{
    return isRunning() ? m_server->processId() : 0;
}

bool PgCluster::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running;
}

QString PgCluster::createDatabase()
{
    // Counts test1, test2 and so on, unique within this cluster. Plain letters and digits need no
    // quoting, which matters because CREATE DATABASE takes no bound parameters.
    const QString name = QStringLiteral("test%1").arg(++m_databases);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pgcluster-admin"));
        db.setHostName(m_dir.path());
        db.setPort(m_port);
        db.setUserName(QString::fromLatin1(kUser));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pgcluster-admin"));
    return name;
}

QString PgCluster::tcpUrl(const QString &database) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(QString::fromLatin1(kUser)).arg(m_port).arg(database);
}

// The socket folder contains slashes and cannot stand in the host part, so it goes into the query.
// The port is still needed, because it is part of the socket's file name.
QString PgCluster::socketUrl(const QString &database) const
{
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
        .arg(QString::fromLatin1(kUser), database, m_dir.path())
        .arg(m_port);
}

void PgCluster::stop()
{
    if (!m_server)
        return;
    if (m_server->state() != QProcess::NotRunning) {
        // Fast shutdown: open connections are ended, nothing is kept anyway.
        ::kill(static_cast<pid_t>(m_server->processId()), SIGINT);
        // A server that ignores the request for 15 seconds is killed, and the second wait collects
        // the dead process before the QProcess is destroyed.
        if (!m_server->waitForFinished(15000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
    m_server.reset();
}

PgCluster *PgCluster::shared(QString *why)
{
    static std::unique_ptr<PgCluster> cluster;
    static QString failure;
    static bool tried = false;
    // The first call decides for the whole process: after a failure later callers get the same
    // reason without waiting for another attempt.
    if (!tried) {
        tried = true;
        cluster = std::make_unique<PgCluster>();
        if (!cluster->start(&failure))
            cluster.reset();
        else
            // Stopped while the application still exists, before the temporary folder goes.
            qAddPostRoutine([] { cluster.reset(); });
    }
    // Unlike in start(), `why` may be null here.
    if (!cluster && why)
        *why = failure;
    return cluster.get();
}
