#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One page of a list the service answers by changes: the records written after the cursor
// asked with, the ids of records removed since, the cursor to ask with next and whether
// more pages follow. A service that does not page answers the whole list without "next":
// then `next` is none and `items` is that list.
struct ServicePage
{
    QList<QVariantMap> items;
    QList<qint64> deleted;
    std::optional<QString> next;
    bool hasMore = false;
    // The identity of the service's database ("epoch"); empty from a service that names none.
    QString epoch;

    bool isPaged() const { return next.has_value(); }

    // Reads an answer; "data" as ServiceAnswers::listOfObjects does. An answer that says
    // more pages follow without a cursor to ask for them, or with removals that are not
    // ids, raises ApiException: applying it could skip records.
    static ServicePage read(const QVariantMap &answer, const QString &what);
    // "<path>?limit=<limit>[&since=<cursor>]", the cursor encoded.
    static QString pathOf(const QString &path, const std::optional<QString> &since, int limit);
    // GET of one page of the list at `path`; `what` names the list in errors.
    static QCoro::Task<ServicePage> fetch(QString path, std::optional<QString> since, int limit, QString what);
};
