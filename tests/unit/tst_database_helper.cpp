/*
 * Exercises DatabaseHelper on real SQLite files: creating, reopening and upgrading a database,
 * refusing foreign files, and recovering from a creation that was cut off. The helper is one
 * shared instance, so init() and cleanup() reset it around each test. RawDb prepares or inspects
 * files on a separate connection, LogCapture shows which path the helper took, and small functions
 * turn the schema into comparable text. A prepared file must be in place before the helper opens,
 * because later database() calls return the connection already open.
 */
#include "core/Logging.h"
#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"
#include "database/db/Schema.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Collects every log line while alive, and still passes them on.
class LogCapture
{
public:
    // Only one capture may be alive at a time. The lines and the previous handler are static, so a
    // nested one would clear the outer one's lines and save handler() as its own predecessor,
    // which would then call itself without end.
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(handler);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    QStringList lines() const { return s_lines; }
    // Counts lines equal to the whole text, not lines that contain it. Use anyStartsWith() where
    // the rest of the line varies, as with the version numbers after "DB UPGRADE".
    int count(const QString &line) const { return int(s_lines.count(line)); }
    bool anyStartsWith(const QString &prefix) const
    {
        for (const QString &line : s_lines)
            if (line.startsWith(prefix))
                return true;
        return false;
    }

private:
    // Static because Qt takes a plain function pointer as message handler, which is also why the
    // data it needs is static.
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        s_lines << msg;
        if (s_previous)
            s_previous(type, context, msg);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A connection of the test's own, to prepare files and to look at them without
// going through DatabaseHelper.
class RawDb
{
public:
    // The connection name is fixed, so two RawDb objects must not overlap: adding a connection
    // under a name in use replaces the old one. A file that cannot be opened ends the whole run
    // through qFatal, as nothing after it would mean anything.
    explicit RawDb(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawDb()
    {
        {
            // The inner block lets this handle go before removeDatabase(), which warns and breaks
            // any query still using the connection. For the same reason queries made from db()
            // must end before the RawDb does.
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(kName, false); }

private:
    static inline const QString kName = QStringLiteral("raw");
};

// Returns the first column of the first row. A failed statement or an empty result logs a warning
// and gives an invalid QVariant, which reads as 0 or as an empty string after conversion.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return {};
    }
    return query.value(0);
}

// Lists the tables in the order they were created, which is what ordering sqlite_master by rowid
// gives here. SQLite's own tables are left out, such as the sqlite_sequence that AUTOINCREMENT
// brings along.
QStringList userTables(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                              "ORDER BY rowid"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// A file that is missing or cannot be read gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Creates the parent folders as well. A failed check in here marks the test as failed but returns
// only from this function, so the caller still runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One column as PRAGMA table_info reports it.
QString column(const QString &name, const QString &type, bool notNull = false, const QString &dflt = QString(),
               bool pk = false)
{
    return QStringLiteral("%1 %2 notnull=%3 default=%4 pk=%5")
        .arg(name, type)
        .arg(int(notNull))
        .arg(dflt.isNull() ? QStringLiteral("<none>") : dflt)
        .arg(int(pk));
}
// Expects notnull=0 although it is the primary key: SQLite reports NOT NULL only where the column
// declares it.
QString id()
{
    return column(QStringLiteral("id"), QStringLiteral("INTEGER"), false, {}, true);
}
QString integer(const QString &name)
{
    return column(name, QStringLiteral("INTEGER"));
}
QString text(const QString &name)
{
    return column(name, QStringLiteral("TEXT"));
}
QString real(const QString &name)
{
    return column(name, QStringLiteral("REAL"));
}
// An INTEGER that may not be null and has a default, 0 unless told otherwise. It also serves for
// the stock quantity, which has the same shape.
QString flag(const QString &name, const QString &dflt = QStringLiteral("0"))
{
    return column(name, QStringLiteral("INTEGER"), true, dflt);
}
// Not null and without a default, so an INSERT that leaves the column out is refused.
QString required(const QString &name, const QString &type)
{
    return column(name, type, true);
}

// The order counts, because the list is compared with userTables(), which returns creation order.
// An upgraded file is held against the same list as a new one, so tables of a later version belong
// at the end.
const QStringList kTables = {
    QStringLiteral("users"),
    QStringLiteral("snooker_clubs"),
    QStringLiteral("tables"),
    QStringLiteral("pricelists"),
    QStringLiteral("members"),
    QStringLiteral("products"),
    QStringLiteral("games"),
    QStringLiteral("expenses"),
    QStringLiteral("receipts"),
    QStringLiteral("club_settings"),
    QStringLiteral("pin"),
    QStringLiteral("locked_account"),
    // Version 2: the counter's own money and stock moves, canteen lines, settlements.
    QStringLiteral("member_changes"),
    QStringLiteral("stock_changes"),
    QStringLiteral("game_lines"),
    QStringLiteral("settlements"),
    // Version 3: deletions and refusals still to be answered for, and the notices of both.
    QStringLiteral("deletion_marks"),
    QStringLiteral("sync_refusals"),
    QStringLiteral("sync_notices"),
};

// The version is spelled out here and again in the "DB UPGRADE: old=1 new=3" check, while other
// checks use schema::kVersion. A new schema version means changing both texts by hand.
const QString kSchemaCreatedLine = QStringLiteral("[DB] Schema version 3 created");

} // namespace

class TestDatabaseHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    // Uses native separators because the result is compared as text with databasePath() and with
    // the path in the log.
    QString defaultPath() const
    {
        return QDir::toNativeSeparators(QDir(m_env->dataDir()).filePath(QStringLiteral("tavrel.db")));
    }

    // Opening must fail with DatabaseError; returns its text.
    QString expectOpenFailure()
    {
        // Only DatabaseError counts as a refusal; another exception passes through and fails the
        // test. The text returned after a successful open contains none of the messages the
        // callers look for, so their check fails and prints it.
        try {
            helper().database();
        } catch (const DatabaseError &e) {
            return QString::fromStdString(e.what());
        }
        return QStringLiteral("<opened>");
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        helper().resetForTesting();
    }
    void cleanup()
    {
        // Reset while the environment still exists, so the helper is done with the file before its
        // folder is given up.
        helper().resetForTesting();
        m_env.reset();
    }

    void initForPlatformChecksSqliteAndLeavesNoConnection()
    {
        LogCapture log;
        DatabaseHelper::initForPlatform();
        // The complete log is compared, so one additional line during this step fails the test.
        QCOMPARE(log.lines(),
                 QStringList({QStringLiteral("[DB] Initializing FFI..."), QStringLiteral("[DB] FFI initialized")}));
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void firstOpenCreatesTheFileWithAllTables()
    {
        LogCapture log;
        QSqlDatabase db = helper().database();
        QVERIFY(db.isOpen());
        QCOMPARE(helper().databasePath(), defaultPath());
        QVERIFY(QFileInfo(defaultPath()).isFile());

        const QStringList lines = log.lines();
        const qsizetype creating = lines.indexOf(QStringLiteral("[DB] Creating database..."));
        const qsizetype path = lines.indexOf(QStringLiteral("DATABASE PATH: ") + defaultPath());
        const qsizetype success = lines.indexOf(QStringLiteral("DATABASE INIT SUCCESS"));
        // indexOf() gives -1 for a missing line. As creating must be at least 0 and the others
        // must follow it, this one condition covers both the presence and the order of all three.
        QVERIFY2(creating >= 0 && creating < path && path < success, qPrintable(lines.join('\n')));
        QCOMPARE(log.count(kSchemaCreatedLine), 1);
        QVERIFY(!log.anyStartsWith(QStringLiteral("DB UPGRADE")));

        QCOMPARE(userTables(db), kTables);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);
        // Our own indexes: the pull's lookup of a game by its service id, and the
        // moves of one member, product or game.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                           "WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name)"))
                     .toString(),
                 QStringLiteral("game_lines_game,games_server_id,member_changes_member,stock_changes_product"));
    }

    // Members' phone numbers and balances are this user's alone: the data folder
    // 700, the database and the log 600, also when an older run left them open.
    void localDataIsPrivate_data()
    {
        QTest::addColumn<bool>("leftOpenBefore");
        QTest::newRow("first run") << false;
        QTest::newRow("older run left them open") << true;
    }
    void localDataIsPrivate()
    {
        QFETCH(bool, leftOpenBefore);
        const QString folder = QFileInfo(defaultPath()).absolutePath();
        if (leftOpenBefore) {
            QVERIFY(QDir().mkpath(folder));
            // In QFile::Permissions the hex digits stand for owner, user, group and other, so
            // 0x7755 is mode 755 and 0x6644 below is mode 644.
            QFile::setPermissions(folder, QFile::Permissions(0x7755));
            QSqlDatabase db = helper().database();
            QVERIFY(db.isOpen());
            // The reset makes the next database() call open the file anew, which is the moment the
            // loosened permissions have to be tightened.
            helper().resetForTesting();
            QFile::setPermissions(defaultPath(), QFile::Permissions(0x6644));
            writeFile(QDir(folder).filePath(QStringLiteral("tavrel.log")), "old lines\n");
            QFile::setPermissions(QDir(folder).filePath(QStringLiteral("tavrel.log")), QFile::Permissions(0x6644));
        }
        QVERIFY(helper().database().isOpen());
        logging::install(folder);
        // Something has to be logged so that there is a log file with content to look at.
        qInfo("[DB] a line for the log");
        const QFile::Permissions ownerOnlyDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
        const auto others = [](QFile::Permissions p) {
            return p
                   & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                      | QFile::ExeOther);
        };
        // Checked in two halves: no bit for group or other, and all the needed owner bits.
        // Comparing with the owner bits alone would fail, because Qt also reports the rights of
        // the current user in bits of their own.
        QCOMPARE(others(QFile::permissions(folder)), QFile::Permissions());
        QVERIFY((QFile::permissions(folder) & ownerOnlyDir) == ownerOnlyDir);
        for (const QString &name : {QStringLiteral("tavrel.db"), QStringLiteral("tavrel.log")}) {
            const QString path = QDir(folder).filePath(name);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QCOMPARE(others(QFile::permissions(path)), QFile::Permissions());
            QVERIFY((QFile::permissions(path) & ownerOnlyFile) == ownerOnlyFile);
        }
        logging::uninstall();
    }

    void tableColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        const auto createdUpdated = QStringList{text("created_at"), text("updated_at")};
        // Added by the version-3 upgrade: the key of a record made at another counter.
        const auto recordKey = QStringList{text("record_key")};

        QTest::newRow("users") << "users"
                               << (QStringList{id(), integer("server_id"), text("username"), text("email"),
                                               text("phone"), text("password"), text("pin"), text("role"),
                                               text("status")}
                                   + createdUpdated + QStringList{flag("is_synced")});
        QTest::newRow("snooker_clubs") << "snooker_clubs"
                                       << (QStringList{id(), integer("server_id"), integer("user_id"), text("name"),
                                                       text("address"), text("logo"), text("password")}
                                           + createdUpdated + QStringList{flag("is_synced")});
        QTest::newRow("tables") << "tables"
                                << (QStringList{id(), integer("server_id"), integer("snooker_club_id"),
                                                required("table_name", "TEXT"), integer("default_minutes")}
                                    + createdUpdated + QStringList{flag("is_synced"), flag("is_deleted")} + recordKey);
        // The default carries its own quotes because table_info reports it as SQL text, not as a
        // value. The same goes for 'unpaid' in games.
        QTest::newRow("pricelists") << "pricelists"
                                    << (QStringList{id(), integer("server_id"), integer("snooker_club_id"),
                                                    required("game_type", "TEXT"), required("cost", "REAL"),
                                                    column("rate_type", "TEXT", true, "'fixed'")}
                                        + createdUpdated + QStringList{flag("is_synced"), flag("is_deleted")} + recordKey);
        QTest::newRow("members") << "members"
                                 << (QStringList{id(), integer("server_id"), integer("snooker_club_id"), text("name"),
                                                 text("number"), column("current_balance", "REAL", false, "0"),
                                                 text("history_log")}
                                     + createdUpdated + QStringList{flag("is_synced"), flag("is_deleted")} + recordKey);
        QTest::newRow("products") << "products"
                                  << (QStringList{id(), integer("server_id"), integer("snooker_club_id"),
                                                  required("name", "TEXT"), required("cost", "REAL"),
                                                  required("category", "TEXT"), flag("quantity")}
                                      + createdUpdated + QStringList{flag("is_synced"), flag("is_deleted")} + recordKey);
        QTest::newRow("games") << "games"
                               << (QStringList{id(), integer("server_id"), integer("table_id"),
                                               integer("snooker_club_id"), text("member_ids"), text("products"),
                                               text("game_type"), text("player_mode"), text("start_time"),
                                               text("end_time"), real("price_per_minute"), real("total_price"),
                                               column("status", "TEXT", false, "'unpaid'"), text("payment_mode"),
                                               integer("ticket_id")}
                                   + createdUpdated
                                   // Added by the version-2 upgrade: how the game names its records.
                                   + QStringList{flag("is_synced"), column("refs", "TEXT", false, "'service'")}
                                   + recordKey);
        QTest::newRow("expenses") << "expenses"
                                  << (QStringList{id(), integer("server_id"), integer("snooker_club_id"), text("name"),
                                                  real("cost"), text("date")}
                                      + createdUpdated + QStringList{flag("is_synced"), flag("is_deleted")} + recordKey);
        // Here is_synced defaults to 1, unlike in the other tables listed: a receipt written
        // without the flag does not count as waiting to be sent.
        QTest::newRow("receipts") << "receipts"
                                  << (QStringList{id(), integer("server_id"), required("game_id", "INTEGER"),
                                                  required("product_id", "INTEGER"), required("total_amount", "REAL")}
                                      + createdUpdated + QStringList{flag("is_synced", "1")});
        // Both flags may be null in this table, so they are described with column() instead of
        // flag().
        QTest::newRow("club_settings") << "club_settings"
                                       << (QStringList{id(), integer("server_id"), text("club_name"), text("username"),
                                                       text("phone"), text("email"), text("address"), text("logo")}
                                           + createdUpdated
                                           + QStringList{column("is_synced", "INTEGER", false, "0"),
                                                         column("is_deleted", "INTEGER", false, "0")});
        QTest::newRow("pin") << "pin"
                             << (QStringList{id(), integer("server_id"), required("pin", "TEXT")} + createdUpdated
                                 + QStringList{flag("is_synced")});
        QTest::newRow("locked_account") << "locked_account"
                                        << QStringList{id(), required("email", "TEXT"), required("user_id", "INTEGER"),
                                                       required("locked_at", "TEXT")};
    }
    void tableColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QSqlDatabase db = helper().database();

        QStringList actual;
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (query.next()) {
            const QSqlRecord r = query.record();
            // The reported columns go through the same column() as the expected ones, so a
            // mismatch shows up as two readable lines.
            actual << column(r.value("name").toString(), r.value("type").toString(), r.value("notnull").toBool(),
                             r.value("dflt_value").isNull() ? QString() : r.value("dflt_value").toString(),
                             r.value("pk").toBool());
        }
        QCOMPARE(actual, columns);

        // The id keeps growing even after deletes: synchronisation matches rows by it.
        const QString sql = scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table))
                                .toString();
        // SQLite keeps the CREATE TABLE text as it was written, so spacing and capitals in the
        // schema have to match this phrase exactly.
        QVERIFY2(sql.contains(QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")), qPrintable(sql));
        QVERIFY(query.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table)));
        // No table declares a foreign key, so a row may point to a record that is not there.
        // columnDefaults() relies on this when it adds a game for table 3 to an empty database.
        QVERIFY(!query.next());
    }

    void columnDefaults_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");
        QTest::newRow("game without status is unpaid")
            << "INSERT INTO games (table_id, game_type) VALUES (3, 'Snooker')"
            << "SELECT status || '|' || is_synced FROM games"
            << "unpaid|0";
        QTest::newRow("price list without rate type is fixed")
            << "INSERT INTO pricelists (game_type, cost) VALUES ('Century', 300)"
            << "SELECT rate_type || '|' || is_synced || '|' || is_deleted FROM pricelists"
            << "fixed|0|0";
        QTest::newRow("receipt is synced by default")
            << "INSERT INTO receipts (game_id, product_id, total_amount) VALUES (1, 2, 3.5)"
            << "SELECT is_synced FROM receipts"
            << "1";
        // The default is 0, but the REAL column stores it as 0.0, which shows once it is joined
        // into text. The INTEGER quantity in the next row stays "0".
        QTest::newRow("member starts at a zero balance") << "INSERT INTO members (name) VALUES ('Ali')"
                                                         << "SELECT current_balance || '|' || is_deleted FROM members"
                                                         << "0.0|0";
        QTest::newRow("product starts with no stock")
            << "INSERT INTO products (name, cost, category) VALUES ('Tea', 50, 'Drinks')"
            << "SELECT quantity FROM products"
            << "0";
        // Tested with IS NULL because joining a NULL with || would make the whole result NULL. Two
        // nulls give "1|1".
        QTest::newRow("club settings flags may be null")
            << "INSERT INTO club_settings (club_name, is_synced, is_deleted) VALUES ('X', NULL, NULL)"
            << "SELECT (is_synced IS NULL) || '|' || (is_deleted IS NULL) FROM club_settings"
            << "1|1";
    }
    void columnDefaults()
    {
        QFETCH(QString, insert);
        QFETCH(QString, select);
        QFETCH(QString, expected);
        QSqlDatabase db = helper().database();
        QSqlQuery query(db);
        QVERIFY2(query.exec(insert), qPrintable(query.lastError().text()));
        QCOMPARE(scalar(db, select).toString(), expected);
    }

    void reopeningRunsNeitherCreationNorUpgrade()
    {
        {
            // The block ends the query and the handle before the reset, so that nothing still
            // holds the connection when it is closed.
            QSqlDatabase db = helper().database();
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("INSERT INTO tables (table_name) VALUES ('Table 1')")));
        }
        helper().resetForTesting();

        // Started after the first open, so the counts below speak of the second open alone.
        LogCapture log;
        QSqlDatabase db = helper().database();
        QVERIFY2(log.count(QStringLiteral("DATABASE INIT SUCCESS")) == 1, qPrintable(log.lines().join('\n')));
        QCOMPARE(log.count(QStringLiteral("DATABASE PATH: ") + defaultPath()), 1);
        QCOMPARE(log.count(kSchemaCreatedLine), 0);
        QVERIFY(!log.anyStartsWith(QStringLiteral("DB UPGRADE")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT table_name FROM tables")).toString(), QStringLiteral("Table 1"));
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);
    }

    // A file of the first layout, with a club's records in it, is brought up to date
    // at the next start: the new tables come, every row stays, and it happens once.
    void aVersionOneFileIsUpgradedKeepingItsData()
    {
        // SQLite creates a missing file but not a missing folder, and RawDb would end the run if
        // the open failed.
        QVERIFY(QDir().mkpath(QFileInfo(defaultPath()).absolutePath()));
        {
            RawDb raw(defaultPath());
            QSqlQuery query(raw.db());
            for (const QString &statement : schema::createStatements())
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO members (name, current_balance, is_synced) "
                                              "VALUES ('Asad', 1250.5, 0)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO games (table_id, status, total_price) "
                                              "VALUES (3, 'unpaid', 400)")));
            // This number sends the helper down the upgrade path. Without it the version would be
            // 0, and a file with tables but no version is refused, as
            // foreignSqliteFileIsRefusedAndLeftAlone() checks.
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 1")));
        }
        {
            LogCapture log;
            QSqlDatabase db = helper().database();
            QCOMPARE(log.count(QStringLiteral("DB UPGRADE: old=1 new=3")), 1);
            QCOMPARE(log.count(kSchemaCreatedLine), 0);
            // The tables added by the upgrade must come out in the same order as in a new file.
            QCOMPARE(userTables(db), kTables);
            QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);
            QCOMPARE(scalar(db, QStringLiteral("SELECT current_balance FROM members WHERE name = 'Asad'")).toDouble(),
                     1250.5);
            QCOMPARE(scalar(db, QStringLiteral("SELECT total_price FROM games WHERE table_id = 3")).toDouble(), 400.0);
        }
        helper().resetForTesting();
        // The first capture ended with its block, so a second one may start here.
        LogCapture again;
        helper().database();
        QVERIFY(!again.anyStartsWith(QStringLiteral("DB UPGRADE")));
    }

    void laterCallsReturnTheSameConnection()
    {
        LogCapture log;
        QSqlDatabase first = helper().database();
        QSqlQuery(first).exec(QStringLiteral("CREATE TEMP TABLE scratch (x)"));
        QSqlDatabase second = helper().database();
        QCOMPARE(second.connectionName(), first.connectionName());
        // Temporary tables live in one SQLite connection only.
        QCOMPARE(
            scalar(second, QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE name = 'scratch'")).toInt(),
            1);
        // Still one after two calls: the second call neither creates nor opens anything.
        QCOMPARE(log.count(QStringLiteral("[DB] Creating database...")), 1);
        QCOMPARE(log.count(QStringLiteral("DATABASE INIT SUCCESS")), 1);
    }

    void durableJournalOnEveryOpen_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("new file") << false;
        QTest::newRow("existing file") << true;
    }
    void durableJournalOnEveryOpen()
    {
        QFETCH(bool, reopen);
        if (reopen) {
            helper().database();
            helper().resetForTesting();
        }
        QSqlDatabase db = helper().database();
        // The journal mode is stored in the file, but synchronous and busy_timeout belong to a
        // connection and fall back to their defaults when it closes. The row with an existing file
        // therefore shows that they are set on each open, not just at creation.
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    }

    void opensTheFileATestOrToolNames()
    {
        const QString path = m_env->path(QStringLiteral("elsewhere.db"));
        helper().setDatabasePathForTesting(path);
        QSqlDatabase db = helper().database();
        QCOMPARE(db.databaseName(), path);
        QCOMPARE(userTables(db), kTables);
        // The usual file must not appear as well, or a tool pointed at another file would still
        // touch the user's data folder.
        QVERIFY(!QFile::exists(defaultPath()));
    }

    void nonDatabaseFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise(8192, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise;
        QTest::newRow("text file") << QByteArray("Club notes\nTable 3 cloth to be replaced on Monday.\n").repeated(40);
        QTest::newRow("short text") << QByteArray("hello");
        // SQLite files begin with these 15 characters and a zero byte. The constructor stops at
        // the end of the literal, so the zero is appended by hand. The result passes for a
        // database by its first 16 bytes and fails on the rest of the header.
        QByteArray header("SQLite format 3");
        header.append('\0');
        QTest::newRow("sqlite magic then noise") << header + noise;
    }
    void nonDatabaseFileIsRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        writeFile(defaultPath(), bytes);
        LogCapture log;

        const QString error = expectOpenFailure();
        QVERIFY2(error.contains(defaultPath()), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("not a database")), qPrintable(error));
        QCOMPARE(log.count(QStringLiteral("DATABASE INIT SUCCESS")), 0);
        // A second attempt fails the same way; neither one wrote a byte.
        QCOMPARE(expectOpenFailure(), error);
        // Compared after both attempts, so a write by either one would show.
        QCOMPARE(readAll(defaultPath()), bytes);
        // A refused open must not leave its connection registered behind.
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void foreignSqliteFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer schema version")
            << QStringList{"CREATE TABLE games (id INTEGER PRIMARY KEY, venue TEXT)", "PRAGMA user_version = 99"}
            << "schema version 99";
        // The version is a signed number in SQLite, so a check for "too new" alone would let this
        // one through.
        QTest::newRow("negative schema version")
            << QStringList{"CREATE TABLE games (id INTEGER)", "PRAGMA user_version = -1"} << "schema version -1";
        // The version stays at its default of 0, the same as in an empty file. The tables are what
        // tells this file from one that may be filled with the schema.
        QTest::newRow("tables without a version")
            << QStringList{"CREATE TABLE notes (body TEXT)", "INSERT INTO notes VALUES ('keep me')"}
            << "holds tables but no schema version";
    }
    void foreignSqliteFileIsRefusedAndLeftAlone()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, message);
        QDir().mkpath(m_env->dataDir());
        {
            RawDb raw(defaultPath());
            for (const QString &sql : setup)
                QVERIFY2(QSqlQuery(raw.db()).exec(sql), qPrintable(sql));
        }
        // Read after the block has closed the raw connection, so these are the final bytes of the
        // prepared file.
        const QByteArray before = readAll(defaultPath());

        const QString error = expectOpenFailure();
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(readAll(defaultPath()), before);
        // Not even switched to a write-ahead log.
        QVERIFY(!QFile::exists(defaultPath() + QStringLiteral("-wal")));
    }

    void unusablePathFails_data()
    {
        QTest::addColumn<bool>("dataFolderIsAFile");
        QTest::newRow("database path is a folder") << false;
        QTest::newRow("data folder is a file") << true;
    }
    void unusablePathFails()
    {
        QFETCH(bool, dataFolderIsAFile);
        if (dataFolderIsAFile) {
            // A plain file now stands where the data folder should be, so the folder cannot be
            // made. The file's content must survive the attempt.
            writeFile(m_env->dataDir(), "mine");
            QVERIFY2(expectOpenFailure().contains(QStringLiteral("Cannot create the data folder")), "no failure");
            QCOMPARE(readAll(m_env->dataDir()), QByteArray("mine"));
        } else {
            // Writing a file below the database path turns that path into a folder, since
            // writeFile() creates the parents.
            writeFile(QDir(defaultPath()).filePath(QStringLiteral("inside.txt")), "mine");
            const QString error = expectOpenFailure();
            QVERIFY2(error.contains(defaultPath()), qPrintable(error));
            QVERIFY(QFileInfo(defaultPath()).isDir());
            QCOMPARE(readAll(QDir(defaultPath()).filePath(QStringLiteral("inside.txt"))), QByteArray("mine"));
        }
    }

    void failedCreationLeavesNoHalfSchema()
    {
        // The hook is called with a step number during creation; throwing at step 6 breaks it off
        // part way.
        helper().setCreateStepHookForTesting([](int step) {
            if (step == 6)
                throw std::runtime_error("interrupted");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, helper().database());
        {
            RawDb raw(defaultPath());
            // No tables and version 0 means the tables and the version number were rolled back
            // together. A file in that state is taken as new by the next open, as the last check
            // confirms.
            QCOMPARE(userTables(raw.db()), QStringList());
            QCOMPARE(scalar(raw.db(), QStringLiteral("PRAGMA user_version")).toInt(), 0);
        }

        // Without removing the hook the second attempt would stop at step 6 as well.
        helper().setCreateStepHookForTesting(nullptr);
        QCOMPARE(userTables(helper().database()), kTables);
    }

    void processDyingDuringCreationLeavesAStartableFile()
    {
#ifdef Q_OS_UNIX
        // Forked before this test opens the database, because an SQLite connection must not be
        // carried across a fork.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            helper().setCreateStepHookForTesting([](int step) {
                if (step == 6)
                    _exit(42); // no rollback, no close: as if the power went
            });
            // The child must not return into the test runner, which would run the remaining tests
            // twice. Exceptions are swallowed and _exit(1) follows, so a creation that never
            // stopped at step 6 is told apart from the expected 42.
            try {
                helper().database();
            } catch (...) {}
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 42);

        LogCapture log;
        QSqlDatabase db = helper().database();
        QCOMPARE(userTables(db), kTables);
        // The created line in the parent's log shows that the file the child left was treated as
        // new, not as one to upgrade or refuse.
        QCOMPARE(log.count(kSchemaCreatedLine), 1);
#else
        QSKIP("needs fork()");
#endif
    }
};

QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"
