#include "database/sync/PendingChanges.h"

#include "database/dao/DaoSql.h"
#include "database/sync/SyncedStores.h"

#include <optional>

namespace pendingChanges {

namespace {
struct Counted
{
    daosql::ChangeStamp stamp;
    int count = 0;
};
std::optional<Counted> g_last;
} // namespace

int count()
{
    const daosql::ChangeStamp stamp = daosql::changeStamp();
    if (g_last && g_last->stamp == stamp)
        return g_last->count;
    QStringList parts;
    for (const syncedStores::Store &store : syncedStores::all())
        parts.append(QLatin1Char('(') + store.pending + QLatin1Char(')'));
    QSqlQuery query = daosql::run(QStringLiteral("SELECT ") + parts.join(QStringLiteral(" + ")));
    const int n = query.next() ? query.value(0).toInt() : 0;
    g_last = Counted{stamp, n};
    return n;
}

} // namespace pendingChanges
