/*
 * Fetches one page of a list and splits the answer into records, removed ids and the next cursor.
 * fetch builds the address with pathOf, waits for the answer and gives it to read. There the
 * presence of "next" decides whether the answer counts as paged, and only a paged one goes through
 * the stricter checks that throw.
 */
#include "services/ServicePage.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiException.h"
#include "services/ServiceAnswers.h"

#include <QUrl>

ServicePage ServicePage::read(const QVariantMap &answer, const QString &what)
{
    ServicePage page;
    page.items = ServiceAnswers::listOfObjects(answer);
    const QVariant next = answer.value(QStringLiteral("next"));
    if (next.typeId() != QMetaType::QString || next.toString().isEmpty())
        return page; // a service that knows no pages: the whole list
    page.next = next.toString();
    page.hasMore = answer.value(QStringLiteral("has_more")).toBool();
    if (const QVariant epoch = answer.value(QStringLiteral("epoch")); epoch.typeId() == QMetaType::QString)
        page.epoch = epoch.toString();
    const QVariant data = answer.value(QStringLiteral("data"));
    // listOfObjects returns an empty list both for no records and for a malformed one; comparing
    // with the raw list tells them apart. An empty "data" passes, while a list holding a number
    // throws.
    if (data.typeId() != QMetaType::QVariantList || (page.items.isEmpty() && !data.toList().isEmpty()))
        throw ApiException::unknown(QStringLiteral("%1: a page without a list of records").arg(what));
    const QVariant deleted = answer.value(QStringLiteral("deleted"));
    // Absent and null both mean that nothing was removed.
    if (deleted.isValid() && !deleted.isNull()) {
        if (deleted.typeId() != QMetaType::QVariantList)
            throw ApiException::unknown(QStringLiteral("%1: \"deleted\" is not a list").arg(what));
        for (const QVariant &id : deleted.toList()) {
            const auto value = ServiceAnswers::truncatedInteger(id);
            if (!value)
                throw ApiException::unknown(QStringLiteral("%1: \"deleted\" holds something that is no id").arg(what));
            page.deleted.append(*value);
        }
    }
    return page;
}

QString ServicePage::pathOf(const QString &path, const std::optional<QString> &since, int limit)
{
    // The limit opens the query, so `path` must not carry one already. With limit 50 and cursor
    // "a+b" the path "/x" becomes "/x?limit=50&since=a%2Bb".
    QString result = path + QStringLiteral("?limit=%1").arg(limit);
    if (since)
        result += QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(*since));
    return result;
}

QCoro::Task<ServicePage> ServicePage::fetch(QString path, std::optional<QString> since, int limit, QString what)
{
    const QVariantMap answer = co_await ApiClient::instance().get(pathOf(path, since, limit));
    co_return read(answer, what);
}
