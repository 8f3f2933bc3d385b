#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A throw-away PostgreSQL server for tests: initdb in a temporary folder, listening on a
// free loopback port and on a Unix socket in that folder, stopped and removed with the
// object (and stopped by the kernel should the test process die). Run as root, the
// server runs as the "postgres" user, which PostgreSQL insists on.
class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Starts the server; false with the reason when PostgreSQL is not installed or does not start.
    bool start(QString *why);
    bool isRunning() const;

    // A new, empty database; answers its name.
    QString createDatabase();
    // Addresses of a database for --db: over the loopback port, or over the socket.
    QString tcpUrl(const QString &database) const;
    QString socketUrl(const QString &database) const;
    int port() const { return m_port; }
    // The server's main process (its backends are its children); 0 when it does not run.
    qint64 serverPid() const;

    // Where initdb and postgres are: TAVREL_PG_BINDIR, else the newest /usr/lib/postgresql/*/bin,
    // else the PATH. Empty when they are not installed.
    static QString binDir();

    // One server shared by every test of the process, started at first use; null (with the
    // reason) when it cannot start.
    static PgCluster *shared(QString *why);

    static constexpr const char *kUser = "tavrel";

private:
    bool run(const QString &program, const QStringList &args, QString *output);
    void stop();

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    int m_databases = 0;
    std::unique_ptr<QProcess> m_server;
};
