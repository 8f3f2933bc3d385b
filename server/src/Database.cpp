#include "Database.h"

#include "Crypto.h"

#include "Http.h"
#include "Schema.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <utility>

namespace {

QAtomicInteger<quint64> s_connectionCounter;

// libpq settings an address may carry after "?". Values are plain words and paths: the
// driver joins them into one connection string.
const QStringList kPostgresOptions = {QStringLiteral("sslmode"),
                                      QStringLiteral("sslrootcert"),
                                      QStringLiteral("sslcert"),
                                      QStringLiteral("sslkey"),
                                      QStringLiteral("connect_timeout"),
                                      QStringLiteral("application_name"),
                                      QStringLiteral("target_session_attrs")};

bool plainValue(const QString &value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@+-]+$"));
    return plain.match(value).hasMatch();
}

} // namespace

bool DatabaseTarget::isPostgres(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql:")) || text.startsWith(QLatin1String("postgres:"));
}

std::optional<DatabaseTarget> DatabaseTarget::parse(const QString &text, QString *error)
{
    DatabaseTarget target;
    if (!isPostgres(text)) {
        target.path = text;
        return target;
    }
    target.kind = SqlDialect::Kind::PostgreSQL;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("--db is not a valid PostgreSQL address (postgresql://user@host:port/dbname)");
        return std::nullopt;
    }
    if (!url.password().isEmpty() || url.userInfo().contains(QLatin1Char(':'))) {
        *error = QStringLiteral("--db must not carry a password: put it in PGPASSWORD, ~/.pgpass or a file named "
                                "by --db-password-file");
        return std::nullopt;
    }
    target.host = url.host();
    target.port = url.port(-1);
    target.user = url.userName();
    target.database = url.path().mid(1);
    if (target.database.contains(QLatin1Char('/'))) {
        *error = QStringLiteral("--db names a database with a slash: %1").arg(target.database);
        return std::nullopt;
    }
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host") && target.host.isEmpty() && plainValue(value)) {
            target.host = value; // a folder holding the server's Unix socket
        } else if (key == QLatin1String("port") && target.port == -1 && value.toInt() > 0) {
            target.port = value.toInt();
        } else if (kPostgresOptions.contains(key) && plainValue(value)) {
            options << key + QLatin1Char('=') + value;
        } else {
            *error = QStringLiteral("--db has a setting this service does not pass on: %1").arg(key);
            return std::nullopt;
        }
    }
    target.options = options.join(QLatin1Char(';'));
    return target;
}

QString DatabaseTarget::describe() const
{
    if (kind == SqlDialect::Kind::SQLite)
        return path;
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    if (!host.startsWith(QLatin1Char('/')))
        text += host;
    if (port != -1)
        text += QLatin1Char(':') + QString::number(port);
    text += QLatin1Char('/') + database;
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral("?host=") + host;
    return text;
}

struct Database::Connection
{
    QString name;
    QSqlDatabase db;
    QHash<QString, QSqlQuery> statements;
    bool inTransaction = false;
    bool holdsWriteLock = false;
    QList<ClubChange> changes; // written in the open transaction, told once it commits
    QList<std::function<void()>> afterCommit; // to run once it commits
};

namespace {

// The connection a thread used last, so that most statements find theirs without a lock.
// Openings are numbered for the whole process, so a number never names another one.
struct LastConnection
{
    quint64 serial = 0;
    void *connection = nullptr;
};
thread_local LastConnection t_last;

// Threads are numbered the same way. The system reuses the id of a thread that has ended:
// a new thread must never be handed the connection an ended one left open.
QAtomicInteger<quint64> s_threadCounter;
quint64 threadKey()
{
    thread_local const quint64 key = s_threadCounter.fetchAndAddRelaxed(1) + 1;
    return key;
}

bool writes(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    return !QStringView(sql).mid(i).startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

} // namespace

Database::~Database()
{
    close();
}

bool Database::open(const QString &targetText, QString *error, const QString &passwordFile)
{
    close();
    const std::optional<DatabaseTarget> target = DatabaseTarget::parse(targetText, error);
    if (!target)
        return false;
    m_target = *target;
    m_dialect = SqlDialect(target->kind);
    m_serial = s_connectionCounter.fetchAndAddRelaxed(1) + 1;
    if (!QSqlDatabase::isDriverAvailable(m_dialect.driverName())) {
        *error = m_dialect.isPostgres()
                     ? QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)")
                     : QStringLiteral("Qt's SQLite driver is not installed (Debian: libqt6sql6-sqlite)");
        return false;
    }
    m_password.clear();
    if (m_dialect.isPostgres() && !passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the database password file %1").arg(passwordFile);
            return false;
        }
        m_password = QString::fromUtf8(file.readLine()).trimmed();
    }
    if (!m_dialect.isPostgres()) {
        // Hashes, tokens and the club's records: readable by the service's user alone. SQLite
        // gives its -wal and -shm files the rights of the database file.
        const QString &path = target->path;
        if (path != QLatin1String(":memory:") && !QFile::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    auto first = std::make_unique<Connection>();
    if (!openConnection(*first, error))
        return false;
    {
        const QMutexLocker lock(&m_connectionsLock);
        m_connections.insert(threadKey(), first.release());
    }
    if (!createSchema(error)) {
        *error = QStringLiteral("%1 (database %2)").arg(*error, target->describe());
        close();
        return false;
    }
    return true;
}

bool Database::openConnection(Connection &c, QString *error) const
{
    int number = 0;
    {
        const QMutexLocker lock(&m_connectionsLock);
        number = m_opened++;
    }
    c.name = QStringLiteral("tavrel-service-%1-%2").arg(m_serial).arg(number);
    c.db = QSqlDatabase::addDatabase(m_dialect.driverName(), c.name);
    if (m_dialect.isPostgres()) {
        c.db.setHostName(m_target.host);
        c.db.setPort(m_target.port);
        c.db.setUserName(m_target.user);
        c.db.setDatabaseName(m_target.database);
        c.db.setConnectOptions(m_target.options);
        if (!m_password.isEmpty())
            c.db.setPassword(m_password);
    } else {
        c.db.setDatabaseName(m_target.path);
    }
    if (!c.db.open()) {
        // libpq's message names the host and the user, never the password.
        *error = QStringLiteral("cannot open database %1: %2")
                     .arg(m_target.describe(), c.db.lastError().text().trimmed());
        c.db = QSqlDatabase();
        QSqlDatabase::removeDatabase(c.name);
        c.name.clear();
        return false;
    }
    QSqlQuery q(c.db);
    if (m_dialect.isPostgres()) {
        // "already exists, skipping" at every start is no news for the service's log.
        q.exec(QStringLiteral("SET client_min_messages = warning"));
    } else {
        q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Other processes on the same file (the command line, a second service) are waited
        // for; this process's own threads wait at the write lock instead.
        q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        if (m_target.path != QLatin1String(":memory:")) {
            q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            // Every commit reaches the disk before it is answered: a counter marks what the
            // service confirmed as sent and never sends it again, so a commit lost to a power
            // cut would be lost for good. (NORMAL, WAL's usual pairing, may lose the last ones.)
            q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        }
    }
    return true;
}

Database::Connection &Database::connection() const
{
    if (t_last.serial == m_serial && t_last.connection)
        return *static_cast<Connection *>(t_last.connection);
    const quint64 thread = threadKey();
    Connection *c = nullptr;
    {
        const QMutexLocker lock(&m_connectionsLock);
        c = m_connections.value(thread);
    }
    if (!c) {
        if (m_serial == 0)
            throw ApiError(500, QStringLiteral("Server error"));
        if (isInMemory()) {
            qWarning().noquote() << "[DB] an in-memory database was used by a thread other than the one that opened it";
            throw ApiError(500, QStringLiteral("Server error"));
        }
        auto made = std::make_unique<Connection>();
        QString error;
        if (!openConnection(*made, &error)) {
            qWarning().noquote() << "[DB]" << error;
            throw ApiError(500, QStringLiteral("Server error"));
        }
        c = made.release();
        const QMutexLocker lock(&m_connectionsLock);
        m_connections.insert(thread, c);
    }
    t_last = {m_serial, c};
    return *c;
}

int Database::schemaVersion() const
{
    return scalar(QStringLiteral("SELECT version FROM schema_version")).toInt();
}

bool Database::createSchema(QString *error)
{
    // The tables as Schema lists them, created where missing; a database made by an older
    // version gets the columns and indexes added since. One process at a time does this.
    try {
        Transaction tx(*this);
        if (!m_dialect.schemaLock().isEmpty())
            exec(m_dialect.schemaLock());
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
        const int stored = schemaVersion();
        if (stored > schema::kVersion) {
            *error = QStringLiteral("the database was left at schema version %1 by a newer tavrel-service; "
                                    "this one knows versions up to %2")
                         .arg(stored)
                         .arg(schema::kVersion);
            return false;
        }
        for (const schema::Table &table : schema::tables())
            exec(m_dialect.createTable(table));
        if (stored < schema::kVersion) {
            // A database without a version may come from before versions were written down:
            // every table is checked for the columns it lacks.
            for (const schema::Table &table : schema::tables()) {
                if (stored > 0
                    && std::none_of(table.columns.begin(), table.columns.end(),
                                    [stored](const schema::Column &c) { return c.since > stored; }))
                    continue;
                QSet<QString> present;
                QSqlQuery q = exec(m_dialect.listColumns(), {table.name});
                while (q.next())
                    present.insert(q.value(0).toString());
                for (const schema::Column &column : table.columns)
                    if (!present.contains(column.name))
                        exec(m_dialect.addColumn(table.name, column));
            }
        }
        for (const schema::Index &index : schema::indexes())
            exec(m_dialect.createIndex(index));
        // A database made now (or made before it had one) gets its identity.
        if (!scalar(QStringLiteral("SELECT epoch FROM service_identity")).isValid())
            exec(QStringLiteral("INSERT INTO service_identity (epoch) VALUES (?)"), {crypto::randomHex(16)});
        if (stored != schema::kVersion) {
            exec(QStringLiteral("DELETE FROM schema_version"));
            exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {schema::kVersion});
        }
        tx.commit();
    } catch (const ApiError &) {
        *error = QStringLiteral("cannot create or upgrade the schema: %1").arg(handle().lastError().text());
        return false;
    }
    return true;
}

namespace {

void closeConnection(const QString &name, QSqlDatabase &db, QHash<QString, QSqlQuery> &statements)
{
    statements.clear();
    if (db.isOpen())
        db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

} // namespace

void Database::closeThreadConnection()
{
    Connection *c = nullptr;
    {
        const QMutexLocker lock(&m_connectionsLock);
        c = m_connections.take(threadKey());
    }
    if (t_last.serial == m_serial)
        t_last = {};
    if (!c)
        return;
    closeConnection(c->name, c->db, c->statements);
    delete c;
}

QString Database::epoch() const
{
    return scalar(QStringLiteral("SELECT epoch FROM service_identity")).toString();
}

QString Database::renewEpoch(qint64 idGap)
{
    Transaction tx(*this);
    const QString epoch = crypto::randomHex(16);
    exec(QStringLiteral("DELETE FROM service_identity"));
    exec(QStringLiteral("INSERT INTO service_identity (epoch) VALUES (?)"), {epoch});
    // The backup's id counters are behind the ids counters were given after it: records made
    // from now on must not take those ids, which counters still hold for their own records.
    for (const schema::Table &table : schema::tables()) {
        const bool hasId = std::any_of(table.columns.begin(), table.columns.end(),
                                       [](const schema::Column &c) { return c.type == schema::Type::Id; });
        if (!hasId)
            continue;
        if (m_dialect.isPostgres()) {
            exec(QStringLiteral("SELECT setval(s, nextval(s) + ?) FROM (SELECT pg_get_serial_sequence(?, 'id') AS s) "
                                "AS t"),
                 {idGap, table.name});
        } else {
            exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, 0 WHERE NOT EXISTS "
                                "(SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                 {table.name, table.name});
            exec(QStringLiteral("UPDATE sqlite_sequence SET seq = seq + ? WHERE name = ?"), {idGap, table.name});
        }
    }
    tx.commit();
    return epoch;
}

void Database::close()
{
    closeThreadConnection();
    QHash<quint64, Connection *> rest;
    {
        const QMutexLocker lock(&m_connectionsLock);
        rest.swap(m_connections);
    }
    // Left by threads that ended without closing theirs.
    for (Connection *c : std::as_const(rest)) {
        closeConnection(c->name, c->db, c->statements);
        delete c;
    }
    m_serial = 0;
}

bool Database::isInMemory() const
{
    return !m_dialect.isPostgres() && m_target.path == QLatin1String(":memory:");
}

QSqlDatabase Database::handle() const
{
    return connection().db;
}

Database::Turn::Turn(const Database &db, Connection &c, const QString &sql)
    : m_db(db)
    , m_connection(c)
    , m_taken(!c.holdsWriteLock && !db.m_dialect.isPostgres() && writes(sql))
{
    if (m_taken)
        m_db.beginWriting(m_connection);
}

Database::Turn::~Turn()
{
    if (m_taken)
        m_db.endWriting(m_connection);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    Connection &c = connection();
    const Turn turn(*this, c, sql);
    if (values.isEmpty()) {
        // Statements without values run as they are (PostgreSQL cannot prepare some of them).
        QSqlQuery q(c.db);
        if (!q.exec(sql)) {
            qWarning().noquote() << "[DB] statement failed:" << q.lastError().text() << "in" << sql;
            throw ApiError(500, QStringLiteral("Server error"));
        }
        return q;
    }
    QSqlQuery q = statement(c, sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        qWarning().noquote() << "[DB] statement failed:" << q.lastError().text() << "in" << sql;
        throw ApiError(500, QStringLiteral("Server error"));
    }
    return q;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values) const
{
    // A write's RETURNING row is read here: its turn lasts until the statement is done.
    const Turn turn(*this, connection(), sql);
    QSqlQuery q = exec(sql, values);
    const QVariant value = q.next() ? q.value(0) : QVariant();
    // Read in full: the statement may be run again at once.
    q.finish();
    return value;
}

qint64 Database::insert(const QString &sql, const QVariantList &values) const
{
    const Turn turn(*this, connection(), sql);
    QSqlQuery q = exec(sql + QStringLiteral(" RETURNING id"), values);
    if (!q.next())
        throw ApiError(500, QStringLiteral("Server error"));
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return id;
}

std::optional<qint64> Database::insertUnlessKeyTaken(const QString &sql, const QVariantList &values) const
{
    const Turn turn(*this, connection(), sql);
    QSqlQuery q = exec(sql + QStringLiteral(" ON CONFLICT (club_id, idempotency_key) DO NOTHING RETURNING id"), values);
    const std::optional<qint64> id = q.next() ? std::optional<qint64>(q.value(0).toLongLong()) : std::nullopt;
    q.finish();
    return id;
}

QSqlQuery Database::statement(Connection &c, const QString &sql) const
{
    // Far more than the service's statements; a bound that holds should that ever change.
    constexpr qsizetype kMaxKept = 512;
    const auto kept = c.statements.constFind(sql);
    if (kept != c.statements.cend()) {
        // Rows of a query still open may be read by whoever ran it: leave that one alone.
        if (!(kept->isActive() && kept->isSelect()))
            return *kept;
    }
    QSqlQuery q(c.db);
    if (!q.prepare(sql)) {
        qWarning().noquote() << "[DB] prepare failed:" << q.lastError().text() << "in" << sql;
        throw ApiError(500, QStringLiteral("Server error"));
    }
    if (kept == c.statements.cend() && c.statements.size() < kMaxKept)
        c.statements.insert(sql, q);
    return q;
}

void Database::releaseStatements() const
{
    for (QSqlQuery &q : connection().statements)
        if (q.isActive())
            q.finish();
}

int Database::keptStatements() const
{
    return int(connection().statements.size());
}

void Database::beginWriting(Connection &c) const
{
    if (m_dialect.isPostgres() || c.holdsWriteLock)
        return;
    // A read still open would keep the connection on the snapshot it started with, and
    // SQLite refuses a write from an old snapshot at once, without waiting.
    for (QSqlQuery &q : c.statements)
        if (q.isActive())
            q.finish();
    m_writeLock.lock();
    c.holdsWriteLock = true;
}

void Database::endWriting(Connection &c) const
{
    if (!c.holdsWriteLock)
        return;
    c.holdsWriteLock = false;
    m_writeLock.unlock();
}

Transaction::Transaction(const Database &db)
    : m_db(db)
    , m_connection(db.connection())
{
    if (m_connection.inTransaction) {
        qWarning().noquote() << "[DB] a transaction was begun inside another";
        throw ApiError(500, QStringLiteral("Server error"));
    }
    m_db.beginWriting(m_connection);
    QSqlQuery q(m_connection.db);
    if (!q.exec(m_db.dialect().beginWrite())) {
        qWarning().noquote() << "[DB] cannot begin a transaction:" << q.lastError().text();
        m_db.endWriting(m_connection);
        throw ApiError(500, QStringLiteral("Server error"));
    }
    m_connection.inTransaction = true;
}

Transaction::~Transaction()
{
    if (!m_done)
        end("ROLLBACK");
}

void Transaction::commit()
{
    m_done = true;
    QSqlQuery q(m_connection.db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        qWarning().noquote() << "[DB] commit failed:" << q.lastError().text();
        end("ROLLBACK");
        throw ApiError(500, QStringLiteral("Server error"));
    }
    m_connection.inTransaction = false;
    m_db.endWriting(m_connection);
    m_db.tellChanges(m_connection);
    for (const auto &work : std::exchange(m_connection.afterCommit, {}))
        work();
}

void Transaction::end(const char *how)
{
    QSqlQuery(m_connection.db).exec(QString::fromLatin1(how));
    m_connection.inTransaction = false;
    m_connection.changes.clear();
    m_connection.afterCommit.clear();
    m_db.endWriting(m_connection);
}

void Database::afterCommit(std::function<void()> work) const
{
    Connection &c = connection();
    if (c.inTransaction)
        c.afterCommit.append(std::move(work));
    else
        work();
}

void Database::noteChange(qint64 clubId, const QString &table) const
{
    if (!m_changeListener)
        return;
    Connection &c = connection();
    const ClubChange change{clubId, table};
    if (!c.changes.contains(change))
        c.changes.append(change);
    if (!c.inTransaction)
        tellChanges(c);
}

void Database::tellChanges(Connection &c) const
{
    if (c.changes.isEmpty() || !m_changeListener)
        return;
    const QList<ClubChange> changes = std::exchange(c.changes, {});
    try {
        m_changeListener(changes);
    } catch (const ApiError &) {
        // The write stands; a counter that missed the word pulls at its next turn anyway.
    }
}
