/*
 * Answers how many rows wait for the service and how many it refused, and hands out the staff
 * notices as plain texts. Both numbers come from one cached result, which is reused as long as the
 * database's change stamp equals the one it was counted under.
 */
#include "database/sync/PendingChanges.h"

#include "database/dao/DaoSql.h"
#include "database/dao/SyncNoticeDao.h"
#include "database/sync/SyncedStores.h"

#include <optional>

namespace pendingChanges {

namespace {
struct Counted
{
    daosql::ChangeStamp stamp;
    int count = 0;
    int refused = 0;
};
std::optional<Counted> g_last;

const Counted &counted()
{
    const daosql::ChangeStamp stamp = daosql::changeStamp();
    if (g_last && g_last->stamp == stamp)
        return *g_last;
    QStringList parts;
    // Each store's pending query becomes a bracketed subquery and the brackets are added up, so
    // stores with 2, 0 and 3 waiting rows give a single value of 5.
    for (const syncedStores::Store &store : syncedStores::all())
        parts.append(QLatin1Char('(') + store.pending + QLatin1Char(')'));
    QSqlQuery query = daosql::run(QStringLiteral("SELECT ") + parts.join(QStringLiteral(" + ")));
    const int n = query.next() ? query.value(0).toInt() : 0;
    g_last = Counted{stamp, n, SyncNoticeDao::instance().refusedCount()};
    return *g_last;
}

QStringList textsOf(const QList<SyncNoticeDao::Notice> &notices)
{
    QStringList texts;
    for (const SyncNoticeDao::Notice &n : notices)
        texts.append(n.text);
    return texts;
}

} // namespace

int count()
{
    return counted().count;
}

int refused()
{
    return counted().refused;
}

QStringList takeNewNotices()
{
    return textsOf(SyncNoticeDao::instance().takeUnshown());
}

QStringList recentNotices(int count)
{
    return textsOf(SyncNoticeDao::instance().latest(count));
}

} // namespace pendingChanges
