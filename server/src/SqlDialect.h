#pragma once

#include "Schema.h"

#include <QString>

// Where SQLite and PostgreSQL differ, and nowhere else: the words for column types and
// identity columns, how a table's columns are listed, how a row about to be changed is
// locked, and how a schema change is kept to one process at a time. Both databases
// speak the same upsert (ON CONFLICT ... DO UPDATE/NOTHING) and RETURNING (SQLite 3.35
// and later), so statements use those as they are.
class SqlDialect
{
public:
    enum class Kind { SQLite, PostgreSQL };

    explicit SqlDialect(Kind kind = Kind::SQLite)
        : m_kind(kind)
    {}
    Kind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == Kind::PostgreSQL; }
    QString driverName() const;

    QString columnType(schema::Type type) const;
    QString columnDefinition(const schema::Column &column) const;
    QString createTable(const schema::Table &table) const;
    QString addColumn(const QString &table, const schema::Column &column) const;
    QString createIndex(const schema::Index &index) const;
    // Names of a table's columns, one a row; the table name is the one bound value.
    QString listColumns() const;

    // Opens a transaction that writes: SQLite takes its write lock at once, so two
    // processes on one file never both read a balance and then write it.
    QString beginWrite() const;
    // Appended to a SELECT of a row that the same transaction is about to change: other
    // processes wait for it instead of reading the old value. SQLite's write lock
    // already covers the whole file.
    QString lockRows() const;
    // Run first inside the transaction that creates or upgrades the schema, so that
    // two processes starting at once do not both create the tables.
    QString schemaLock() const;

private:
    Kind m_kind;
};
