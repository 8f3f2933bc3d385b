/*
 * Builds full service addresses by joining the configured base URL with a fixed path piece and an
 * id or file path. The base URL is read from AppConfig::current() on each call, so nothing is
 * cached here. Ids are written in decimal without a range check.
 */
#include "core/network/ApiConstants.h"

#include "core/AppConfig.h"

namespace {

// No slash is added around the piece, so it must bring both: "/tables/" with id 7 ends in
// "/api/tables/7".
QString withId(const char *piece, qint64 id)
{
    return AppConfig::current().serviceBaseUrl + QStringLiteral("/api") + QLatin1String(piece) + QString::number(id);
}

} // namespace

namespace ApiConstants {

QString sessionById(qint64 id)
{
    return withId("/sessions/", id);
}
QString tableById(qint64 id)
{
    return withId("/tables/", id);
}
QString pricelistById(qint64 id)
{
    return withId("/pricelists/", id);
}
QString productById(qint64 id)
{
    return withId("/products/", id);
}
QString expenseById(qint64 id)
{
    return withId("/updateexpenses/", id);
}
QString deleteExpenseById(qint64 id)
{
    return withId("/deleteexpenses/", id);
}
QString tableHistory(qint64 tableId)
{
    return withId("/table-history/", tableId);
}
QString endGame(qint64 tableId)
{
    return withId("/gameend/", tableId);
}
QString deleteGame(qint64 serverId)
{
    return withId("/delete/", serverId);
}
QString updateMemberById(qint64 id)
{
    return withId("/updatemem/", id);
}
QString deleteMemberById(qint64 id)
{
    return withId("/deletemember/", id);
}
QString memberById(qint64 id)
{
    return withId("/singlemember/", id);
}
QString memberPaymentById(qint64 id)
{
    return withId("/paymentmem/", id);
}

QString memberChangesById(qint64 id)
{
    return withId("/members/", id) + QStringLiteral("/changes");
}

// The path is appended as given, so "logos/a.png" ends in "/storage/logos/a.png" and a leading
// slash would be doubled.
QString storageUrl(const QString &relativePath)
{
    return AppConfig::current().serviceBaseUrl + QStringLiteral("/storage/") + relativePath;
}

} // namespace ApiConstants
