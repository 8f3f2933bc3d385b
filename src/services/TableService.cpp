/*
 * Turns each operation on tables into one request through the shared ApiClient. Creates and
 * updates send the same body from tableBody, and the answers are read by ServiceAnswers or, for
 * paged reads, by ServicePage. A create without a usable id in its answer throws, whereas a
 * malformed full list comes back empty.
 */
#include "services/TableService.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "services/ServiceAnswers.h"
#include "services/ServicePage.h"

TableService &TableService::instance()
{
    static TableService service;
    return service;
}

JsonBody TableService::tableBody(const QString &tableName, std::optional<int> defaultMinutes)
{
    JsonBody body;
    body.add(QStringLiteral("table_name"), tableName);
    // Without a value the key is left out, not sent as 0 or null; this holds for updates as well
    // as creates.
    if (defaultMinutes)
        body.add(QStringLiteral("default_minutes"), *defaultMinutes);
    return body;
}

QCoro::Task<QList<QVariantMap>> TableService::fetchTables()
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::tables);
    co_return ServiceAnswers::listOfObjects(answer);
}

QCoro::Task<qint64> TableService::createTable(QString tableName, std::optional<int> defaultMinutes,
                                              QString idempotencyKey)
{
    // The body is complete before the request starts, and the key is moved because it is not
    // needed afterwards.
    const QVariantMap answer = co_await ApiClient::instance().post(
        ApiConstants::tables, tableBody(tableName, defaultMinutes), std::move(idempotencyKey));
    co_return ServiceAnswers::createdId(answer, QStringLiteral("create table"));
}

QCoro::Task<> TableService::updateTable(qint64 serverId, QString tableName, std::optional<int> defaultMinutes)
{
    co_await ApiClient::instance().put(ApiConstants::tableById(serverId), tableBody(tableName, defaultMinutes));
}

QCoro::Task<> TableService::deleteTable(qint64 serverId)
{
    co_await ApiClient::instance().deleteResource(ApiConstants::tableById(serverId));
}

// Passes on the task of ServicePage::fetch without awaiting it; the last argument names the list
// in error texts.
QCoro::Task<ServicePage> TableService::fetchTablesPage(std::optional<QString> since, int limit)
{
    return ServicePage::fetch(QString::fromLatin1(ApiConstants::tables), std::move(since), limit,
                              QStringLiteral("table list"));
}
