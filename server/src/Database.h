#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The service's one SQLite connection. Every statement goes through query()/exec() with bound
// values; a statement that fails throws ApiError(500) so that a handler stops before writing
// anything more, and the surrounding Transaction rolls back what it had written.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &path, QString *error);
    void close();
    QSqlDatabase handle() const;

    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

private:
    bool createSchema(QString *error);

    QString m_connectionName;
};

class Transaction
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    void commit();

private:
    QSqlDatabase m_db;
    bool m_done = false;
};
