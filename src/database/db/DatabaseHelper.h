#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Owner of the local database file "tavrel.db": prepares the SQLite driver, opens
// or creates the file and hands out the one connection every store uses for the
// whole run. Statements are ordinary synchronous calls on the event loop.
//
// Failures to open, create or upgrade throw DatabaseError; nothing is ever written
// into a file that did not open as a database of a version we understand.
class DatabaseHelper
{
public:
    static DatabaseHelper &instance();

    // Checks that the QSQLITE driver is present and that SQLite answers, before
    // anything else touches the database. Throws DatabaseError when it does not.
    static void initForPlatform();

    // The open connection. The first call opens the file (creating the schema when
    // the file is new); later calls return the same connection.
    QSqlDatabase database();

    // The file database() opens: "tavrel.db" in the per-user application data
    // folder unless a test or tool chose another.
    QString databasePath() const;

    // For tests and tools: open this file instead of the usual one. Closes an open
    // connection so that the next database() opens the given file.
    void setDatabasePathForTesting(const QString &path);
    // For tests: close the connection and forget every test setting, so the next
    // database() starts as at program start.
    void resetForTesting();
    // For tests: called with the index of each CREATE TABLE statement before it
    // runs while a new file is being set up; a hook that throws (or ends the
    // process) shows what a failure half-way through leaves behind.
    void setCreateStepHookForTesting(std::function<void(int)> hook);

    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

private:
    DatabaseHelper() = default;

    void initDB();
    void migrate(QSqlDatabase &db, const QString &path);
    void onCreate(QSqlDatabase &db);
    void onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion);
    void runUpgradeSteps(QSqlDatabase &db, int fromVersion, int toVersion);
    void closeConnection();
    QString resolvePath() const;

    QString m_pathOverride;
    bool m_open = false;
    std::function<void(int)> m_createStepHook;
};
