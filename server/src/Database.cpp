#include "Database.h"

#include "ChangeLog.h"
#include "Http.h"
#include "Idempotency.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QStringList>

namespace {

// Ids are never reused (AUTOINCREMENT): the program matches its rows to ours by id, so an id
// handed out again after a delete would attach a stale local row to a new record.
const char *const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS accounts (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        email TEXT NOT NULL,
        email_key TEXT NOT NULL UNIQUE,
        username TEXT NOT NULL,
        phone TEXT NOT NULL DEFAULT '',
        role TEXT NOT NULL DEFAULT 'owner',
        status TEXT NOT NULL DEFAULT 'active',
        password_hash TEXT NOT NULL,
        pin_box TEXT,
        pin_hash TEXT,
        club_name TEXT NOT NULL,
        club_address TEXT NOT NULL DEFAULT '',
        logo_path TEXT,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS tokens (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        token_hash TEXT NOT NULL UNIQUE,
        created_at TEXT NOT NULL,
        expires_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS password_resets (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        token_hash TEXT NOT NULL UNIQUE,
        expires_at INTEGER NOT NULL,
        used INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS tables (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        table_name TEXT NOT NULL,
        default_minutes INTEGER,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS pricelists (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        game_type TEXT NOT NULL,
        cost REAL NOT NULL,
        rate_type TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS products (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        cost REAL NOT NULL,
        category TEXT NOT NULL,
        quantity INTEGER NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS expenses (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        cost REAL NOT NULL,
        date TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS members (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        number TEXT,
        current_balance REAL NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS member_ledger (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        date TEXT NOT NULL,
        type TEXT NOT NULL,
        amount REAL NOT NULL,
        description TEXT NOT NULL,
        balance_after REAL NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS games (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        club_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        table_id INTEGER NOT NULL,
        start_time TEXT NOT NULL,
        end_time TEXT,
        game_total REAL NOT NULL DEFAULT 0,
        price_per_minute REAL NOT NULL DEFAULT 0,
        products TEXT NOT NULL DEFAULT '[]',
        member_ids TEXT NOT NULL DEFAULT '[]',
        game_type TEXT NOT NULL,
        player_mode TEXT NOT NULL DEFAULT '',
        status TEXT NOT NULL DEFAULT 'unpaid',
        payment_mode TEXT,
        ticket_id INTEGER,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS attempts (
        scope TEXT NOT NULL,
        key TEXT NOT NULL,
        failures INTEGER NOT NULL,
        last_failure INTEGER NOT NULL,
        blocked_until INTEGER NOT NULL,
        PRIMARY KEY (scope, key)))",
    "CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account_id)",
    "CREATE INDEX IF NOT EXISTS resets_account ON password_resets(account_id)",
    "CREATE INDEX IF NOT EXISTS tables_club ON tables(club_id)",
    "CREATE INDEX IF NOT EXISTS pricelists_club ON pricelists(club_id)",
    "CREATE INDEX IF NOT EXISTS products_club ON products(club_id)",
    "CREATE INDEX IF NOT EXISTS expenses_club ON expenses(club_id)",
    "CREATE INDEX IF NOT EXISTS members_club ON members(club_id)",
    "CREATE INDEX IF NOT EXISTS ledger_member ON member_ledger(member_id)",
    "CREATE INDEX IF NOT EXISTS games_club_table ON games(club_id, table_id)",
};

QAtomicInteger<int> s_connectionCounter;

} // namespace

Database::~Database() { close(); }

bool Database::open(const QString &path, QString *error)
{
    // Hashes, tokens and the club's records: readable by the service's user alone. SQLite gives
    // its -wal and -shm files the rights of the database file.
    if (path != QLatin1String(":memory:") && !QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_connectionName = QStringLiteral("tavrel-service-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("cannot open database %1: %2").arg(path, db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    if (path != QLatin1String(":memory:")) {
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // With WAL this still never corrupts the file; a power cut may lose the last commits.
        q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return createSchema(error);
}

bool Database::createSchema(QString *error)
{
    QSqlQuery q(handle());
    for (const char *statement : kSchema) {
        if (!q.exec(QString::fromLatin1(statement))) {
            if (error)
                *error = QStringLiteral("cannot create schema: %1").arg(q.lastError().text());
            return false;
        }
    }
    // Databases made before PINs were kept as hashes lack the column.
    bool hasPinHash = false;
    q.exec(QStringLiteral("PRAGMA table_info(accounts)"));
    while (q.next())
        hasPinHash = hasPinHash || q.value(1).toString() == QLatin1String("pin_hash");
    if (!hasPinHash && !q.exec(QStringLiteral("ALTER TABLE accounts ADD COLUMN pin_hash TEXT"))) {
        if (error)
            *error = QStringLiteral("cannot upgrade schema: %1").arg(q.lastError().text());
        return false;
    }
    return idempotency::addKeyColumns(*this, error) && changelog::addSchema(*this, error);
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(m_connectionName, false); }

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(handle());
    if (!q.prepare(sql)) {
        qWarning().noquote() << "[DB] prepare failed:" << q.lastError().text() << "in" << sql;
        throw ApiError(500, QStringLiteral("Server error"));
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning().noquote() << "[DB] statement failed:" << q.lastError().text() << "in" << sql;
        throw ApiError(500, QStringLiteral("Server error"));
    }
    return q;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

Transaction::Transaction(const Database &db) : m_db(db.handle())
{
    if (!m_db.transaction())
        throw ApiError(500, QStringLiteral("Server error"));
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_db.commit()) {
        m_db.rollback();
        m_done = true;
        throw ApiError(500, QStringLiteral("Server error"));
    }
    m_done = true;
}
