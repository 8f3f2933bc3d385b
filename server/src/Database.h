#pragma once

#include "SqlDialect.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

// A write to one of a club's synced tables, told to the change listener once it is committed.
struct ClubChange
{
    qint64 clubId = 0;
    QString table;
    bool operator==(const ClubChange &) const = default;
};

// Where the service keeps its data: a SQLite file, or a PostgreSQL database that several
// service processes may share.
struct DatabaseTarget
{
    SqlDialect::Kind kind = SqlDialect::Kind::SQLite;
    QString path; // SQLite: the file
    QString host; // PostgreSQL: empty ones are left to libpq (PGHOST, PGPORT, ... and its defaults)
    int port = -1;
    QString user;
    QString database;
    QString options; // further libpq settings, "key=value;key=value"

    // "postgresql://user@host:port/dbname[?host=/socket/dir&sslmode=...]", "postgresql:" for
    // the PG* environment variables alone, anything else a SQLite file. A password in the
    // address is refused: it would show in `ps` and in every message that names the database.
    static std::optional<DatabaseTarget> parse(const QString &text, QString *error);
    static bool isPostgres(const QString &text);
    // How messages name the database; never a password.
    QString describe() const;
};

// The service's database. Every thread that uses it gets a connection of its own (Qt's
// connections belong to the thread that opened them), opened on its first statement; the
// schema is made once, by open(). Every statement goes through query()/exec() with bound
// values; a statement that fails throws ApiError(500) so that a handler stops before writing
// anything more, and the surrounding Transaction rolls back what it had written.
//
// SQLite allows one writer at a time. The threads of one process take their turns at a
// lock of their own instead of SQLite's busy wait, which sleeps in steps of milliseconds
// and cannot wait at all for a connection that still reads an older snapshot; before it
// writes, a connection ends the reads it has open, so it always writes on the newest data.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // `target` as DatabaseTarget::parse reads it; a PostgreSQL password, when there is one,
    // is read from `passwordFile`. Opens the calling thread's connection and makes or
    // upgrades the schema.
    bool open(const QString &target, QString *error, const QString &passwordFile = {});
    // Closes every connection. Other threads must be done with the database by then.
    void close();
    // Closes the calling thread's connection; a thread that used the database calls this
    // before it ends.
    void closeThreadConnection();
    // The calling thread's connection (opened now if it has none yet).
    QSqlDatabase handle() const;
    const SqlDialect &dialect() const { return m_dialect; }
    // SQLite's in-memory database: it is the one connection's own, so only the thread that
    // opened it may use it.
    bool isInMemory() const;

    // A statement that writes outside a Transaction is committed when it is done: one that
    // answers rows (RETURNING) goes through scalar(), insert() or insertUnlessKeyTaken(),
    // which read them and end it at once.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // Runs an INSERT and answers the id of the new row.
    qint64 insert(const QString &sql, const QVariantList &values) const;
    // An INSERT of a record that carries an idempotency key: nothing is inserted when the
    // club already has a record with that key (made meanwhile by another process), and
    // the answer is then empty.
    std::optional<qint64> insertUnlessKeyTaken(const QString &sql, const QVariantList &values) const;

    // Called on the thread that wrote, right after the commit that made changes of clubs'
    // records (each named once), or after the statement when it wrote outside a transaction.
    // Never for a transaction that rolled back. Set before any request is taken.
    using ChangeListener = std::function<void(const QList<ClubChange> &)>;
    void setChangeListener(ChangeListener listener) { m_changeListener = std::move(listener); }
    // Notes a change of `table` of `clubId` for the listener (see above).
    void noteChange(qint64 clubId, const QString &table) const;
    // Runs `work` on this thread once the open transaction commits (never when it rolls
    // back), or now when none is open.
    void afterCommit(std::function<void()> work) const;

    // The schema version the database was left at.
    int schemaVersion() const;

    // This database's identity (see "service_identity" in Schema.cpp).
    QString epoch() const;
    // After a restore from a backup: a new identity, and every id counter moved `idGap` past
    // where the backup left it. Returns the new identity.
    QString renewEpoch(qint64 idGap);

    // Statements with values are prepared once per connection and kept. A kept statement
    // whose rows may still be read by its caller is not run again meanwhile (a fresh one is
    // prepared instead); after each request nobody holds one any more, and this ends them all
    // (the calling thread's) so that they can be run again.
    void releaseStatements() const;
    int keptStatements() const;

private:
    friend class Transaction;
    struct Connection;

    bool createSchema(QString *error);
    Connection &connection() const;
    bool openConnection(Connection &c, QString *error) const;
    QSqlQuery statement(Connection &c, const QString &sql) const;
    // SQLite: waits for this process's turn to write and ends the connection's open reads.
    void beginWriting(Connection &c) const;
    void endWriting(Connection &c) const;

    // SQLite: a statement that writes outside a transaction holds the turn to write for as
    // long as this lives; SQLite commits it only when the statement is done, which for one
    // with RETURNING is when its rows have been read. Inside a transaction, or on
    // PostgreSQL (whose rows are locked by the server itself), it takes nothing.
    class Turn
    {
    public:
        Turn(const Database &db, Connection &c, const QString &sql);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        const Database &m_db;
        Connection &m_connection;
        const bool m_taken;
    };

    void tellChanges(Connection &c) const;

    ChangeListener m_changeListener;
    DatabaseTarget m_target;
    QString m_password;
    SqlDialect m_dialect;
    quint64 m_serial = 0; // this opening's number, unique in the process
    mutable QMutex m_connectionsLock;
    mutable QHash<quint64, Connection *> m_connections; // by threadKey()
    mutable int m_opened = 0;
    mutable QMutex m_writeLock;
};

// One transaction that writes. Rows read with dialect().lockRows() inside it stay the
// transaction's until it ends, on every process sharing the database.
class Transaction
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    void commit();

private:
    void end(const char *how);

    const Database &m_db;
    Database::Connection &m_connection;
    bool m_done = false;
};
