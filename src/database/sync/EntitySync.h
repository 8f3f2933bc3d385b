#pragma once

#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "database/dao/DaoSql.h"
#include "database/sync/PagedPull.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

// One synchronisation run of a store whose rows carry the sync flags and a soft
// delete (tables, price lists, members, products, expenses):
//
//   1. pending deletions go to the service, then the rows are removed here;
//   2. unsent rows are created or updated on the service and marked synced;
//   3. the service's list is merged in, and synced rows it no longer has are
//      removed (only when it sent at least one row).
//
// Where the service pages its lists, step 3 is the paged pull every store shares
// (PagedPull.h); the records the service deleted since the cursor are removed here
// unless they carry unsent changes.
//
// A failing row in 1 or 2 is logged and stays for the next run. Anything else
// that fails (the list fetch, an item that does not read as a record) ends the
// run; what was merged until then stays. Nothing reaches the caller.
//
// What the merge never does, whatever the store: bring back a row that was
// deleted here and whose deletion is still to be sent; remove a row with unsent
// changes; remove a row that gained its service id while the list was on its
// way (the list may predate it); overwrite a row changed or sent while the list
// was on its way (the list is older than that change); add a record this device
// created but never heard back about (its key names the row it came from).
namespace entitysync {

// A list item whose money or stock field cannot be read. The item is skipped and
// the local row kept: writing 0 in its place would wipe a member's dues or a
// product's stock, and the next change would send that 0 back.
class UnreadableItem : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How the merge treats a local row with changes the service has not acknowledged.
enum class UnsentRows {
    // The local row wins until it has been sent (members: the balance is ours).
    LocalWins,
    // The service's copy wins over a change the service refused in this same
    // run, so a change it will never take does not stay unsent for ever. A
    // change that was not tried yet (made while the run was going) or that failed
    // for want of a connection is kept and sent later.
    ServiceWinsOverRefused,
};

template <typename Model>
struct Steps
{
    QString noun; // "table", "price list", … as the log lines name a row
    QString keyEntity; // the entity in this store's idempotency keys ("table", …)
    UnsentRows unsentRows = UnsentRows::ServiceWinsOverRefused;
    std::function<QCoro::Task<qint64>(const Model &)> create; // returns the service's id
    std::function<QCoro::Task<>(qint64 serverId, const Model &)> update;
    std::function<QCoro::Task<>(qint64 serverId)> remove;
    std::function<QCoro::Task<QList<QVariantMap>>()> fetch;
    // One page of the list, from `since` (none: from the start). Without it, or
    // without a cursor name, every pull reads the whole list through `fetch`.
    std::function<QCoro::Task<ServicePage>(std::optional<QString> since, int limit)> fetchPage;
    QString cursorEntity; // the store's cursor ("members", "tables", …)
    // A list item as the row to store (synced, with that local id when given).
    // Throws when the item does not fit the store's rules.
    std::function<Model(const QVariantMap &item, std::optional<qint64> localId)> fromItem;
};

// The service's id of a list item: its "id" read as text, 0 when that fails.
qint64 serverIdOf(const QVariantMap &item);
// A failure that says nothing about the change itself: no connection, no answer in time.
bool isTransportFailure(const std::exception &e);
// The service answered that the record is not there (404): a deletion of it has
// nothing left to do.
bool isGoneFromService(const std::exception &e);
QString describe(const std::exception &e);

void logRowFailure(const QString &noun, qint64 localId, const char *step, const std::exception &e);
void logRunEnded(const QString &noun, const std::exception &e);
void logKeptUnsent(const QString &noun, qint64 localId);
void logKeptDeleted(const QString &noun, qint64 localId);
void logServiceWon(const QString &noun, qint64 localId);
void logDuplicateCreate(const QString &noun, qint64 localId, qint64 serverId);
void logAlreadyGone(const QString &noun, qint64 localId, qint64 serverId);
void logSummary(const QString &noun, int sent, int failed, int merged, int removed);
void logChangedDuringFetch(const QString &noun, qint64 localId);
void logUnreadable(const QString &noun, qint64 serverId, const std::exception &e);
void logMappedByKey(const QString &noun, qint64 localId, qint64 serverId);
void logKeptDeletedOnService(const QString &noun, qint64 localId);

// The row as it was sent in a create and as it stands now are the same but for
// the service id, which a pull may have given it meanwhile (idempotency key).
template <typename Model>
bool sameRecord(const Model &now, const Model &sent)
{
    if (now == sent)
        return true;
    if (sent.serverId())
        return false;
    QVariantMap a = now.toJson();
    QVariantMap b = sent.toJson();
    a.remove(QStringLiteral("server_id"));
    b.remove(QStringLiteral("server_id"));
    return a == b;
}

template <typename Model, typename Dao>
class EntityRun
{
public:
    EntityRun(Dao &dao, Steps<Model> steps)
        : m_dao(dao)
        , m_steps(std::move(steps))
    {}

    QCoro::Task<> exec(ConnectivityService &connectivity)
    {
        try {
            if (!co_await connectivity.isConnected())
                co_return;
            co_await sendPendingDeletes();
            co_await sendChanges();
            co_await pull();
            logSummary(m_steps.noun, m_sent, m_failed, m_merged, m_removed);
        } catch (const std::exception &e) {
            logRunEnded(m_steps.noun, e);
        }
    }

private:
    QCoro::Task<> sendPendingDeletes()
    {
        for (const Model &row : m_dao.getPendingDeletes()) {
            const qint64 id = *row.id();
            try {
                co_await m_steps.remove(*row.serverId());
                m_dao.hardDelete(id);
                ++m_sent;
            } catch (const std::exception &e) {
                if (isGoneFromService(e)) {
                    // Removed there already (another counter, or the service's own
                    // tidy-up): otherwise the row would wait for a deletion forever.
                    logAlreadyGone(m_steps.noun, id, *row.serverId());
                    m_dao.hardDelete(id);
                    ++m_sent;
                    continue;
                }
                ++m_failed;
                logRowFailure(m_steps.noun, id, "delete", e);
            }
        }
    }

    QCoro::Task<> sendChanges()
    {
        for (const Model &row : m_dao.getUnsynced()) {
            const qint64 id = *row.id();
            const char *step = row.serverId() ? "update" : "create";
            std::optional<Model> sent = row;
            try {
                if (!sent->serverId())
                    sent = co_await create(id, *sent);
                if (!sent)
                    continue;
                step = "update";
                co_await m_steps.update(*sent->serverId(), *sent);
                // A change made while the update was on its way is not in it: the
                // row stays unsent and that change goes out after it. A row deleted
                // meanwhile is the deletion's business.
                if (const auto now = m_dao.getLiveById(id); now && *now == *sent)
                    m_dao.markSynced(id, *sent->serverId());
                ++m_sent;
            } catch (const std::exception &e) {
                ++m_failed;
                logRowFailure(m_steps.noun, id, step, e);
                if (sent && sent->serverId() && !isTransportFailure(e))
                    m_refused.insert(id, *sent);
            }
        }
    }

    // Creates the row on the service. None when nothing more is to be sent; the
    // row as it now stands (with its service id, still unsent) when it changed
    // while the create was on its way, so that the change is sent too.
    QCoro::Task<std::optional<Model>> create(qint64 id, Model sent)
    {
        const qint64 serverId = co_await m_steps.create(sent);
        const auto now = m_dao.getById(id);
        if (!now) {
            // Deleted here meanwhile: the service must not keep a record nobody has.
            co_await m_steps.remove(serverId);
            co_return std::nullopt;
        }
        if (now->serverId() && *now->serverId() != serverId) {
            // Another sender (the store's own background create, a second run)
            // created it first; ours would come back as a duplicate row.
            logDuplicateCreate(m_steps.noun, id, serverId);
            co_await m_steps.remove(serverId);
            co_return std::nullopt;
        }
        // The same id: the service answered a repeat of the create with the record
        // it made for the first (idempotency key), or a pull mapped it meanwhile.
        if (now->serverId() && now->isSynced() == 1) {
            ++m_sent; // the other sender finished the job
            co_return std::nullopt;
        }
        if (sameRecord(*now, sent)) {
            m_dao.markSynced(id, serverId);
            ++m_sent;
            co_return std::nullopt;
        }
        m_dao.recordServerId(id, serverId);
        co_return m_dao.getById(id);
    }

    // The store's live rows as they stood at one moment, by local id.
    struct Snapshot
    {
        QHash<qint64, Model> rows;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const
    {
        Snapshot s;
        for (const Model &row : m_dao.getAll())
            s.rows.insert(*row.id(), row);
        return s;
    }

    QCoro::Task<> pull()
    {
        if (!m_steps.fetchPage || m_steps.cursorEntity.isEmpty()) {
            const Snapshot before = snapshot();
            const QList<QVariantMap> items = co_await m_steps.fetch();
            mergeWholeList(items, before);
            co_return;
        }
        PagedPull<Snapshot> pages(PullSteps<Snapshot>{
            .noun = m_steps.noun,
            .cursorEntity = m_steps.cursorEntity,
            .fetchPage = m_steps.fetchPage,
            .note = [this](bool) { return snapshot(); },
            .prepare = {},
            .applyPage =
                [this](ServicePage &page, const Snapshot &before, QSet<qint64> *seen) {
                    mergeItems(page.items, before, seen);
                    applyDeleted(page.deleted, before);
                },
            .removeAbsent = [this](const Snapshot &first, const QSet<qint64> &seen) { removeAbsent(first, seen); },
            .mergeWholeList = [this](const QList<QVariantMap> &items,
                                     const Snapshot &before) { mergeWholeList(items, before); },
        });
        co_await pages.run();
    }

    // The whole list in one answer (a service that does not page).
    void mergeWholeList(const QList<QVariantMap> &items, const Snapshot &before)
    {
        QSet<qint64> serviceIds;
        mergeItems(items, before, &serviceIds);
        // An empty list is more likely a service fault than a club with nothing.
        if (!items.isEmpty())
            removeAbsent(before, serviceIds);
    }

    // Merges list items into the rows; `before` holds the rows as they were when the
    // items were asked for. Nothing here waits, so the rows cannot change under it.
    void mergeItems(const QList<QVariantMap> &items, const Snapshot &before, QSet<qint64> *serviceIds)
    {
        if (serviceIds) {
            for (const QVariantMap &item : items)
                serviceIds->insert(serverIdOf(item));
        }
        QHash<qint64, qint64> pendingDeletes; // service id → local id
        for (const Model &row : m_dao.getPendingDeletes())
            pendingDeletes.insert(*row.serverId(), *row.id());

        for (const QVariantMap &item : items) {
            const qint64 serverId = serverIdOf(item);
            if (pendingDeletes.contains(serverId)) {
                logKeptDeleted(m_steps.noun, pendingDeletes.value(serverId));
                continue;
            }
            const std::optional<Model> local = m_dao.getByServerId(serverId);
            if (!local && mapByKey(item, serverId))
                continue;
            std::optional<Model> read;
            try {
                read = m_steps.fromItem(item, local ? local->id() : std::nullopt);
            } catch (const UnreadableItem &e) {
                logUnreadable(m_steps.noun, serverId, e);
                continue;
            }
            const Model &record = *read;
            if (!local) {
                m_dao.insert(record);
                ++m_merged;
            } else if (local->isSynced() == 1) {
                if (!unchangedSince(before, *local)) {
                    logChangedDuringFetch(m_steps.noun, *local->id());
                    continue;
                }
                m_dao.update(record);
                ++m_merged;
            } else if (serviceWins(*local)) {
                logServiceWon(m_steps.noun, *local->id());
                m_dao.update(record);
                ++m_merged;
            } else {
                logKeptUnsent(m_steps.noun, *local->id());
            }
        }
    }

    // Records the service deleted since the cursor. A row with unsent changes stays:
    // its change goes out next and the service's answer then says it is gone.
    void applyDeleted(const QList<qint64> &deleted, const Snapshot &before)
    {
        for (const qint64 serverId : deleted) {
            const std::optional<Model> local = m_dao.getByServerId(serverId);
            if (!local)
                continue;
            if (local->isSynced() != 1) {
                logKeptDeletedOnService(m_steps.noun, *local->id());
                continue;
            }
            if (!unchangedSince(before, *local)) {
                logChangedDuringFetch(m_steps.noun, *local->id());
                continue;
            }
            m_dao.hardDelete(*local->id());
            ++m_removed;
        }
    }

    // Synced rows of `before` whose service id is not among `serviceIds` and that are
    // still as they were then.
    void removeAbsent(const Snapshot &before, const QSet<qint64> &serviceIds)
    {
        for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it) {
            const Model &was = it.value();
            if (was.isSynced() != 1 || !was.serverId() || serviceIds.contains(*was.serverId()))
                continue;
            const auto now = m_dao.getById(it.key());
            if (now && *now == was) {
                m_dao.hardDelete(it.key());
                ++m_removed;
            }
        }
    }

    static bool unchangedSince(const Snapshot &before, const Model &now)
    {
        const auto was = before.rows.constFind(*now.id());
        return was != before.rows.cend() && *was == now;
    }

    // A record this device created whose answer never came back (the limit
    // passed after the service stored it, or the program ended first): its key
    // names the row it came from. That row takes the record's id instead of a
    // second row being added; what it holds goes out with the next run. True
    // when the item was dealt with that way.
    bool mapByKey(const QVariantMap &item, qint64 serverId)
    {
        if (m_steps.keyEntity.isEmpty() || serverId <= 0)
            return false;
        const auto localId = idempotency::localIdOf(idempotency::keyOf(item), m_steps.keyEntity);
        if (!localId)
            return false;
        const auto row = m_dao.getById(*localId);
        if (!row || row->serverId())
            return false;
        // A row deleted here meanwhile takes the id too: its deletion is then sent.
        m_dao.recordServerId(*localId, serverId);
        logMappedByKey(m_steps.noun, *localId, serverId);
        ++m_merged;
        return true;
    }

    bool serviceWins(const Model &local) const
    {
        if (m_steps.unsentRows != UnsentRows::ServiceWinsOverRefused)
            return false;
        const auto refused = m_refused.constFind(*local.id());
        return refused != m_refused.cend() && *refused == local;
    }

    Dao &m_dao;
    Steps<Model> m_steps;
    // Rows whose change the service answered with a refusal in this run, as they
    // were sent.
    QHash<qint64, Model> m_refused;
    int m_sent = 0;
    int m_failed = 0;
    int m_merged = 0;
    int m_removed = 0;
};

// Runs one synchronisation of the store behind dao. Never throws.
template <typename Model, typename Dao>
QCoro::Task<> run(Dao &dao, ConnectivityService &connectivity, Steps<Model> steps)
{
    EntityRun<Model, Dao> state(dao, std::move(steps));
    co_await state.exec(connectivity);
}

// The background steps after one change made here, shared by the stores. Each
// sends what the row holds when it runs, not the caller's copy, and leaves a row
// unsent when anything fails (the store's run of the whole list picks it up).
// They throw what the service throws; the stores' background tasks log it.

// Sends a row changed here, unless it has gone or has no service id yet (the
// create sends it then).
template <typename Model, typename Dao>
QCoro::Task<> sendUpdate(Dao &dao, ConnectivityService &connectivity, Steps<Model> steps, qint64 id)
{
    // A row deleted meanwhile is the delete's business.
    const auto before = dao.getLiveById(id);
    if (!before || !before->serverId())
        co_return;
    if (!co_await connectivity.isConnected())
        co_return;
    const auto row = dao.getLiveById(id);
    if (!row || !row->serverId())
        co_return;
    co_await steps.update(*row->serverId(), *row);
    // A change written while this one was on its way is still unsent.
    if (dao.getLiveById(id) == row)
        dao.markSynced(id, *row->serverId());
}

// Sends a row created here.
template <typename Model, typename Dao>
QCoro::Task<> sendCreate(Dao &dao, ConnectivityService &connectivity, Steps<Model> steps, qint64 id)
{
    const auto sent = dao.getById(id);
    if (!sent)
        co_return;
    if (!co_await connectivity.isConnected())
        co_return;
    const qint64 serverId = co_await steps.create(*sent);
    // The row may have been edited or deleted while the create was on its way
    // (the reachability check alone can take seconds).
    const auto now = dao.getById(id);
    if (!now) {
        co_await steps.remove(serverId);
        co_return;
    }
    if (sameRecord(*now, *sent)) {
        dao.markSynced(id, serverId);
        co_return;
    }
    dao.recordServerId(id, serverId);
    co_await sendUpdate(dao, connectivity, std::move(steps), id);
}

// Sends the deletion of a row deleted here; a row the service never had goes at once.
template <typename Model, typename Dao>
QCoro::Task<> sendDelete(Dao &dao, ConnectivityService &connectivity, Steps<Model> steps, qint64 id)
{
    const auto row = dao.getById(id);
    if (!row)
        co_return;
    if (!row->serverId()) {
        dao.hardDelete(id);
        co_return;
    }
    if (!co_await connectivity.isConnected())
        co_return;
    try {
        co_await steps.remove(*row->serverId());
    } catch (const std::exception &e) {
        if (!isGoneFromService(e))
            throw;
        logAlreadyGone(steps.noun, id, *row->serverId());
    }
    dao.hardDelete(id);
}

} // namespace entitysync
