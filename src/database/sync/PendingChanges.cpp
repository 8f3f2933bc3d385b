#include "database/sync/PendingChanges.h"

#include "database/dao/DaoSql.h"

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
    // A row deleted here before the service ever had it has nothing left to send.
    static const QString softDeleted = QStringLiteral(
        "(SELECT COUNT(*) FROM %1 WHERE (is_deleted = 0 AND is_synced = 0)"
        " OR (is_deleted = 1 AND server_id IS NOT NULL))");
    QStringList parts{QStringLiteral("(SELECT COUNT(*) FROM games WHERE is_synced = 0)"),
                      // money moved here that the service has not booked yet
                      QStringLiteral("(SELECT COUNT(*) FROM member_changes WHERE state = 'pending')"),
                      QStringLiteral("(SELECT COUNT(*) FROM settlements WHERE state = 'pending')")};
    for (const char *table : {"members", "products", "tables", "pricelists", "expenses"})
        parts.append(softDeleted.arg(QLatin1String(table)));
    // A sale or correction of stock goes to the service as a change of its own.
    parts.append(QStringLiteral("(SELECT COUNT(*) FROM stock_changes WHERE state = 'pending')"));
    QSqlQuery query = daosql::run(QStringLiteral("SELECT ") + parts.join(QStringLiteral(" + ")));
    const int n = query.next() ? query.value(0).toInt() : 0;
    g_last = Counted{stamp, n};
    return n;
}

} // namespace pendingChanges
