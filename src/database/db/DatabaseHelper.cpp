#include "database/db/DatabaseHelper.h"

#include "core/PrivateFiles.h"
#include "database/db/DatabaseError.h"
#include "database/db/Schema.h"
#include "core/network/IdempotencyKey.h"
#include "core/session/SyncCursors.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
const QString kConnectionName = QStringLiteral("tavrel");
const QString kProbeConnectionName = QStringLiteral("tavrel_probe");
const QString kFileName = QStringLiteral("tavrel.db");

// How long a statement waits for a lock held by another process (a second copy
// of the program, a backup tool) before it fails.
constexpr int kBusyTimeoutMs = 5000;

void exec(QSqlDatabase &db, const QString &sql, const QString &path)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        throw DatabaseError(
            QStringLiteral("Database %1: \"%2\" failed: %3").arg(path, sql.left(60), query.lastError().text()));
    }
}

QVariant scalar(QSqlDatabase &db, const QString &sql, const QString &path)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        throw DatabaseError(QStringLiteral("Cannot read the database %1: %2").arg(path, query.lastError().text()));
    }
    return query.value(0);
}

int userVersion(QSqlDatabase &db, const QString &path)
{
    return scalar(db, QStringLiteral("PRAGMA user_version"), path).toInt();
}

void checkVersionIsKnown(int version, const QString &path)
{
    if (version < 0 || version > schema::kVersion) {
        throw DatabaseError(QStringLiteral("The database %1 has schema version %2, which this program "
                                           "(schema version %3) cannot use; it was left untouched")
                                .arg(path)
                                .arg(version)
                                .arg(schema::kVersion));
    }
}

// Version 0 with tables in it is some other SQLite file, not a new one of ours;
// adding our tables (or switching its journal) would only spoil it.
void checkIsEmpty(QSqlDatabase &db, const QString &path)
{
    const int objects = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), path).toInt();
    if (objects > 0) {
        throw DatabaseError(QStringLiteral("The database %1 holds tables but no schema version; "
                                           "it was not made by this program and was left untouched")
                                .arg(path));
    }
}

// Every insert and update of the stores is a commit of its own, and each one must
// survive a power cut at the counter. WAL with synchronous=FULL syncs the log on
// every commit, so a committed row is on disk when the statement returns, and it
// costs one append and one sync per commit instead of the rollback journal's
// several writes and syncs. (synchronous=NORMAL would be faster in WAL but may
// lose the last commits at a power cut.) Where WAL is refused, the rollback
// journal with synchronous=FULL is just as safe, only slower.
void setDurability(QSqlDatabase &db, const QString &path)
{
    const QString mode = scalar(db, QStringLiteral("PRAGMA journal_mode=WAL"), path).toString().toLower();
    if (mode != QLatin1String("wal"))
        qWarning().noquote() << QStringLiteral("[DB] WAL journal not available, using %1").arg(mode);
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"), path);
}

} // namespace

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

void DatabaseHelper::initForPlatform()
{
    qInfo("[DB] Initializing FFI...");
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        throw DatabaseError(QStringLiteral("The SQLite driver (QSQLITE) is not installed"));

    bool ok = false;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, kProbeConnectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next();
            if (!ok)
                error = query.lastError().text();
        } else {
            error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kProbeConnectionName);
    if (!ok)
        throw DatabaseError(QStringLiteral("SQLite does not work: %1").arg(error));
    qInfo("[DB] FFI initialized");
}

QSqlDatabase DatabaseHelper::database()
{
    if (!m_open) {
        qInfo("[DB] Creating database...");
        try {
            initDB();
        } catch (...) {
            closeConnection();
            throw;
        }
        m_open = true;
    }
    return QSqlDatabase::database(kConnectionName, false);
}

QString DatabaseHelper::databasePath() const
{
    if (!m_pathOverride.isEmpty())
        return m_pathOverride;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::toNativeSeparators(QDir(folder).filePath(kFileName));
}

QString DatabaseHelper::resolvePath() const
{
    if (m_pathOverride.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.isEmpty())
            throw DatabaseError(QStringLiteral("No application data folder on this system"));
        if (!privateFiles::makeFolder(folder))
            throw DatabaseError(QStringLiteral("Cannot create the data folder %1").arg(folder));
    }
    return databasePath();
}

void DatabaseHelper::initDB()
{
    const QString path = resolvePath();
    qInfo().noquote() << QStringLiteral("DATABASE PATH: ") + path;

    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw DatabaseError(QStringLiteral("Cannot open the database %1: not a file").arg(path));

    // Members' phone numbers and balances: the file is its owner's alone. SQLite
    // gives its journal files the database file's rights.
    if (!info.exists())
        privateFiles::createFile(path);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        privateFiles::restrictFile(path + QLatin1String(suffix));

    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, kConnectionName);
    if (!db.isValid())
        throw DatabaseError(QStringLiteral("The SQLite driver (QSQLITE) is not installed"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        throw DatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(path, db.lastError().text()));
    }

    // The driver only opens the file; this read is the first statement that looks
    // inside it. On a file that is not a database it fails here, before anything
    // has been written, and a version we do not know stops us before we change
    // the journal mode or the schema.
    const int version = userVersion(db, path);
    checkVersionIsKnown(version, path);
    if (version == 0)
        checkIsEmpty(db, path);

    setDurability(db, path);
    migrate(db, path);
    // The pull finds each service game by its id: without an index every lookup reads the
    // whole history, and a first pull of a long one would take hours. An index adds no
    // column and no table, so the layout stays the same version.
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS games_server_id ON games(server_id)"), path);
    qInfo("DATABASE INIT SUCCESS");
}

void DatabaseHelper::migrate(QSqlDatabase &db, const QString &path)
{
    if (userVersion(db, path) == schema::kVersion)
        return;

    // The whole creation (or upgrade) and the new version number commit together:
    // a run that dies half-way leaves the file as it was, and the next start simply
    // does the work again. IMMEDIATE takes the write lock now, so a second copy of
    // the program starting at the same moment waits instead of creating twice.
    exec(db, QStringLiteral("BEGIN IMMEDIATE"), path);
    bool created = false;
    try {
        // Read again under the lock: the other copy may have finished meanwhile.
        const int version = userVersion(db, path);
        checkVersionIsKnown(version, path);
        if (version == 0) {
            checkIsEmpty(db, path);
            onCreate(db);
            created = true;
            // Local ids start again at 1 in a new file: the keys that made records
            // on the service from an earlier file must not name these rows. Done
            // before the commit, so a crash in between only renews it once more.
            idempotency::renewDeviceId();
            // Where the pulls stopped belongs to the old file: this one starts empty.
            syncCursors::forgetAll();
        } else if (version < schema::kVersion) {
            onUpgrade(db, version, schema::kVersion);
        }
        if (version != schema::kVersion)
            exec(db, QStringLiteral("PRAGMA user_version = %1").arg(schema::kVersion), path);
        exec(db, QStringLiteral("COMMIT"), path);
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    if (created)
        qInfo("[DB] Schema version %d created", schema::kVersion);
}

void DatabaseHelper::onCreate(QSqlDatabase &db)
{
    const QStringList &statements = schema::createStatements();
    for (int i = 0; i < statements.size(); ++i) {
        if (m_createStepHook)
            m_createStepHook(i);
        exec(db, statements.at(i), db.databaseName());
    }
    // A new file is version 1 brought up to date, the same way an old one is.
    runUpgradeSteps(db, 1, schema::kVersion);
}

void DatabaseHelper::onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion)
{
    qInfo("DB UPGRADE: old=%d new=%d", oldVersion, newVersion);
    runUpgradeSteps(db, oldVersion, newVersion);
}

void DatabaseHelper::runUpgradeSteps(QSqlDatabase &db, int fromVersion, int toVersion)
{
    const QList<QStringList> &steps = schema::upgradeSteps();
    for (int version = fromVersion; version < toVersion; ++version) {
        for (const QString &statement : steps.at(version - 1))
            exec(db, statement, db.databaseName());
    }
}

void DatabaseHelper::closeConnection()
{
    if (QSqlDatabase::contains(kConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    m_open = false;
}

void DatabaseHelper::setDatabasePathForTesting(const QString &path)
{
    closeConnection();
    m_pathOverride = path;
}

void DatabaseHelper::resetForTesting()
{
    closeConnection();
    m_pathOverride.clear();
    m_createStepHook = nullptr;
}

void DatabaseHelper::setCreateStepHookForTesting(std::function<void(int)> hook)
{
    m_createStepHook = std::move(hook);
}
