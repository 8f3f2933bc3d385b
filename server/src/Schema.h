#pragma once

#include <QList>
#include <QString>

// Every table, column and index of the service's database, written once for SQLite and
// PostgreSQL alike. SqlDialect turns the column types into each database's own words;
// Database creates what is missing and upgrades older databases from this list.
//
// A change to the tables: add the column (or index) here with `since` set to a new
// version, and raise kVersion. Added columns must allow NULL or carry a default, since
// rows already stored get them too.
namespace schema {

constexpr int kVersion = 9;

enum class Type {
    Id, // the row's id: never reused, handed out by the database
    Integer, // 64-bit whole number (ids of other rows, counts, seconds since the epoch)
    Real, // money and rates
    Text,
};

struct Column
{
    QString name;
    Type type;
    QString constraints; // NOT NULL, DEFAULT, REFERENCES ...: the same words on both databases
    int since = 1; // schema version that added it
};

struct Table
{
    QString name;
    QList<Column> columns;
    QString tableConstraints; // e.g. a primary key over several columns
};

struct Index
{
    QString name;
    QString table;
    QString columns;
    bool unique = false;
    int since = 1;
    // A partial index: only the rows this condition holds for (the same words on both
    // databases; a query uses it when its own condition says as much).
    QString where = {};
};

const QList<Table> &tables();
const QList<Index> &indexes();

// The club's records the counters keep in step: each carries a change number, and a
// page of changes reads them in this order.
const QStringList &syncedTables();

// Tables whose records carry the key of the create that made them ("idempotency_key",
// unique per club).
const QStringList &keyedTables();

} // namespace schema
