/*
 * Keeps the table list and the kept tables in line with the table store. Loading and syncing hand
 * loadKept() to the base class helpers along with the main list. Additions and edits put the
 * record the store returned into m_list, once the store has accepted it. Deleting takes two calls:
 * refusalToRemove() asks the service, then removeTable() deletes the table and takes it off the
 * list.
 */
#include "providers/TableProvider.h"

#include "database/repositories/TableRepository.h"

namespace {
TableRepository &repository()
{
    return TableRepository::instance();
}
} // namespace

TableProvider::TableProvider(QObject *parent)
    : CatalogueProvider(parent)
{}

QString TableProvider::logName() const
{
    return QStringLiteral("TABLES");
}

QCoro::Task<> TableProvider::loadTables()
{
    co_await loadList<TableModel>(
        m_list, [] { return repository().getTables(); }, [this] { loadKept(); });
}

void TableProvider::loadKept()
{
    try {
        // Assigned only when the read succeeds, so after a failure the kept tables of the previous
        // load remain.
        m_kept = repository().getKeptTables();
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[TABLES] Kept tables not read: %1").arg(failureText(std::current_exception()));
    }
}

QCoro::Task<std::optional<QString>> TableProvider::refusalToRemove(const TableModel &table)
{
    try {
        co_return co_await repository().refusalToDelete(table);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[TABLES] Delete not asked of the service: %1")
                                    .arg(failureText(std::current_exception()));
        // A question that failed also gives no refusal, so an empty answer does not prove that the
        // service agreed.
        co_return std::nullopt;
    }
}

std::optional<TableModel> TableProvider::addTable(const QString &tableName, std::optional<int> defaultMinutes)
{
    return changeUnderLoading<TableModel>([&] {
        TableModel stored = repository().createTable(tableName, defaultMinutes);
        m_list.append(stored);
        return stored;
    });
}

std::optional<TableModel> TableProvider::editTable(const TableModel &table)
{
    return changeUnderLoading<TableModel>([&] {
        TableModel stored = repository().updateTable(table);
        m_list.replaceById(stored);
        return stored;
    });
}

bool TableProvider::removeTable(const TableModel &table)
{
    bool removed = false;
    try {
        repository().deleteTable(table);
        // Reached only after the store's delete has returned; a throw skips it and the table stays
        // listed. The signal below goes out either way.
        m_list.removeMatching(table, true);
        removed = true;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[TABLES] Delete failed: %1").arg(failureText(std::current_exception()));
    }
    emit changed();
    return removed;
}

QCoro::Task<> TableProvider::syncNow()
{
    co_await syncList<TableModel>(
        m_list, [] { return repository().syncWithServer(); }, [] { return repository().getTables(); },
        [this] { loadKept(); });
}
