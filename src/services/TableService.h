#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct ServicePage;

// The club's tables on the service. Ids are the service's ids.
class TableService
{
public:
    static TableService &instance();

    // "data" when it is a list of objects, otherwise empty.
    QCoro::Task<QList<QVariantMap>> fetchTables();
    // One page of that list from the cursor `since` (none: from the start).
    QCoro::Task<ServicePage> fetchTablesPage(std::optional<QString> since, int limit);
    // Returns the service id of the new table.
    // The key makes a repeated create answer with the record already made (none: no header).
    QCoro::Task<qint64> createTable(QString tableName, std::optional<int> defaultMinutes, QString idempotencyKey = {});
    QCoro::Task<> updateTable(qint64 serverId, QString tableName, std::optional<int> defaultMinutes);
    QCoro::Task<> deleteTable(qint64 serverId);

    // "table_name", and "default_minutes" only when there is one.
    static JsonBody tableBody(const QString &tableName, std::optional<int> defaultMinutes);

private:
    TableService() = default;
};
