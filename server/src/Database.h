#pragma once

#include "SqlDialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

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

// The service's one connection. Every statement goes through query()/exec() with bound
// values; a statement that fails throws ApiError(500) so that a handler stops before writing
// anything more, and the surrounding Transaction rolls back what it had written.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // `target` as DatabaseTarget::parse reads it; a PostgreSQL password, when there is one,
    // is read from `passwordFile`.
    bool open(const QString &target, QString *error, const QString &passwordFile = {});
    void close();
    QSqlDatabase handle() const;
    const SqlDialect &dialect() const { return m_dialect; }

    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // Runs an INSERT and answers the id of the new row.
    qint64 insert(const QString &sql, const QVariantList &values) const;
    // An INSERT of a record that carries an idempotency key: nothing is inserted when the
    // club already has a record with that key (made meanwhile by another process), and
    // the answer is then empty.
    std::optional<qint64> insertUnlessKeyTaken(const QString &sql, const QVariantList &values) const;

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
    // so that they can be run again.
    void releaseStatements() const;
    int keptStatements() const { return int(m_statements.size()); }

private:
    bool createSchema(QString *error);
    QSqlQuery statement(const QString &sql) const;

    QString m_connectionName;
    SqlDialect m_dialect;
    mutable QHash<QString, QSqlQuery> m_statements;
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
    const Database &m_db;
    bool m_done = false;
};
