#pragma once

#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "database/dao/DaoSql.h"
#include "database/dao/DeletionMarkDao.h"
#include "database/dao/SyncNoticeDao.h"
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
//   1. pending deletions go to the service, then the rows are removed here; a row
//      deleted before the service answered its create leaves a deletion mark
//      (DeletionMarkDao.h), and a record the service turns out to hold for a mark
//      is deleted there;
//   2. unsent rows are created or updated on the service and marked synced;
//   3. the service's list is merged in, and synced rows it no longer has are
//      removed (only when it sent at least one row).
//
// A create or change the service refuses (its answer says the record will not be
// taken as it is) marks the row refused with the service's reason: it is shown, and
// not sent again until it is edited. A change of a record the service no longer has
// (deleted at another counter) follows the deletion, unless the record holds money
// not yet booked there (a member's khata change): then the record is made again on
// the service and the change booked on it. Either way the staff get a notice.
//
// Where the service pages its lists, step 3 is the paged pull every store shares
// (PagedPull.h); the records the service deleted since the cursor are removed here
// unless they carry unsent changes.
//
// Any other failing row in 1 or 2 is logged and stays for the next run. Anything else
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

template <typename Model>
struct Steps
{
    QString noun; // "table", "price list", … as the log lines name a row
    QString keyEntity; // the entity in this store's idempotency keys ("table", …)
    // The row as the staff know it, for notices ("member “Asad”").
    std::function<QString(const Model &)> label;
    // True when the row holds money the service has not booked yet (a member's khata
    // changes): such a row is never dropped for a deletion on the service.
    std::function<bool(qint64 localId)> holdsUnsentMoney;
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
// The service answered that the record is not there, and its records are the ones this
// counter last pulled: another counter deleted it, and a change of it follows the
// deletion. A service that lost it (restored from a backup) says so by another identity;
// the change then waits for the lists to be read again.
bool isDeletedOnService(const std::exception &e);
// The service will not take the record as it was sent (400, 422): sending it again
// unchanged cannot succeed.
bool isRefusedByService(const std::exception &e);
QString describe(const std::exception &e);

void logRowFailure(const QString &noun, qint64 localId, const char *step, const std::exception &e);
void logRunEnded(const QString &noun, const std::exception &e);
void logKeptUnsent(const QString &noun, qint64 localId);
void logKeptDeleted(const QString &noun, qint64 localId);
void logDuplicateCreate(const QString &noun, qint64 localId, qint64 serverId);
void logAlreadyGone(const QString &noun, qint64 localId, qint64 serverId);
void logSummary(const QString &noun, int sent, int failed, int merged, int removed);
void logChangedDuringFetch(const QString &noun, qint64 localId);
void logUnreadable(const QString &noun, qint64 serverId, const std::exception &e);
void logMappedByKey(const QString &noun, qint64 localId, qint64 serverId);
void logKeptDeletedOnService(const QString &noun, qint64 localId);
void logRefused(const QString &noun, qint64 localId, const char *step, const std::exception &e);

// Notices for the staff, kept with the sync status.
QString refusedNotice(const QString &label, const QString &reason);
QString followedDeletionNotice(const QString &label);
QString madeAgainNotice(const QString &label);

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

// The first read of a list into an empty store. Each record keeps the key it was made
// under, so that should the service lose it, every counter makes it again under that one
// key (one record, not one per counter). An item whose money or stock cannot be read is
// skipped; one that does not fit the store ends the load.
template <typename Dao, typename Read>
void saveFirstLoad(Dao &dao, const QString &noun, const QList<QVariantMap> &items, Read read)
{
    for (const QVariantMap &item : items) {
        try {
            dao.setRecordKey(dao.insert(read(item)), idempotency::keyOf(item));
        } catch (const UnreadableItem &e) {
            logUnreadable(noun, serverIdOf(item), e);
        }
    }
}

// How long a deletion the service took is remembered: a service restored from a backup
// older than that brings such a record back.
inline constexpr int kConfirmedDeletionDays = 90;

// Removes a row whose deletion the service took, and remembers the deletion; inside the
// caller's transaction.
template <typename Model, typename Dao>
void deleteConfirmed(Dao &dao, const Steps<Model> &steps, qint64 id)
{
    if (!steps.keyEntity.isEmpty())
        DeletionMarkDao::instance().addConfirmed(steps.keyEntity, dao.recordKeyOf(id, steps.keyEntity));
    dao.hardDelete(id);
}

// Removes a row deleted here before the service answered its create, and keeps its
// mark; inside the caller's transaction.
template <typename Model, typename Dao>
void deleteWithMark(Dao &dao, const Steps<Model> &steps, qint64 id)
{
    if (!steps.keyEntity.isEmpty())
        DeletionMarkDao::instance().add(steps.keyEntity, dao.recordKeyOf(id, steps.keyEntity));
    dao.hardDelete(id);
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
            // Rows deleted before the service answered their create, left by a kill
            // between the deletion and its send: their marks take their place.
            for (const Model &row : m_dao.getDeletedUnsent())
                daosql::inTransaction([&] { deleteWithMark(m_dao, m_steps, *row.id()); });
            // Marks made before the pull starts: one the pull does not find was never
            // on the service.
            const qint64 marksBefore = marks().newest(m_steps.keyEntity);
            marks().pruneConfirmed(kConfirmedDeletionDays);
            co_await sendPendingDeletes();
            co_await sendMarkedDeletes();
            co_await sendChanges();
            if (m_madeAgain)
                co_await sendChanges();
            m_madeAgain = false;
            co_await pull();
            // Records the service lost (restored from a backup) go to it again now.
            if (m_madeAgain)
                co_await sendChanges();
            marks().closeUnfound(m_steps.keyEntity, marksBefore);
            co_await sendMarkedDeletes();
            logSummary(m_steps.noun, m_sent, m_failed, m_merged, m_removed);
        } catch (const std::exception &e) {
            logRunEnded(m_steps.noun, e);
        }
    }

private:
    static DeletionMarkDao &marks() { return DeletionMarkDao::instance(); }
    static SyncNoticeDao &notices() { return SyncNoticeDao::instance(); }

    QString labelOf(const Model &row) const
    {
        return m_steps.label ? m_steps.label(row) : QStringLiteral("%1 %2").arg(m_steps.noun).arg(row.id().value_or(0));
    }

    QCoro::Task<> sendPendingDeletes()
    {
        for (const Model &row : m_dao.getPendingDeletes()) {
            const qint64 id = *row.id();
            try {
                co_await m_steps.remove(*row.serverId());
                daosql::inTransaction([&] { deleteConfirmed(m_dao, m_steps, id); });
                ++m_sent;
            } catch (const std::exception &e) {
                if (isGoneFromService(e)) {
                    // Removed there already (another counter, or the service's own
                    // tidy-up): otherwise the row would wait for a deletion forever.
                    logAlreadyGone(m_steps.noun, id, *row.serverId());
                    daosql::inTransaction([&] { deleteConfirmed(m_dao, m_steps, id); });
                    ++m_sent;
                    continue;
                }
                ++m_failed;
                logRowFailure(m_steps.noun, id, "delete", e);
            }
        }
    }

    // Records the service turned out to hold for rows deleted here.
    QCoro::Task<> sendMarkedDeletes()
    {
        for (const DeletionMarkDao::Mark &mark : marks().found(m_steps.keyEntity)) {
            try {
                co_await m_steps.remove(mark.serverId);
            } catch (const std::exception &e) {
                if (!isGoneFromService(e)) {
                    ++m_failed;
                    logRowFailure(m_steps.noun, mark.serverId, "delete", e);
                    continue;
                }
            }
            marks().confirm(mark.id);
            ++m_sent;
        }
    }

    QCoro::Task<> sendChanges()
    {
        m_madeAgain = false;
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
                if (sent && sent->serverId() && isDeletedOnService(e)) {
                    goneFromService(id, *sent);
                    continue;
                }
                ++m_failed;
                if (sent && isRefusedByService(e)) {
                    logRefused(m_steps.noun, id, step, e);
                    refuse(id, *sent, describe(e));
                    continue;
                }
                logRowFailure(m_steps.noun, id, step, e);
            }
        }
    }

    // Marks the row refused, unless it changed since it was sent (that change is new,
    // and goes out).
    void refuse(qint64 id, const Model &sent, const QString &reason)
    {
        daosql::inTransaction([&] {
            const auto now = m_dao.getLiveById(id);
            if (!now || !sameRecord(*now, sent))
                return;
            notices().refuse(m_dao.tableName(), id, reason);
            notices().add(refusedNotice(labelOf(*now), reason));
        });
    }

    // The service answered a change with "not found": another counter deleted the
    // record. Money is never dropped: a row holding unbooked money is made again on
    // the service. Anything else follows the deletion.
    void goneFromService(qint64 id, const Model &sent)
    {
        logAlreadyGone(m_steps.noun, id, *sent.serverId());
        daosql::inTransaction([&] {
            const auto now = m_dao.getById(id);
            if (!now || now->serverId() != sent.serverId())
                return;
            if (m_steps.holdsUnsentMoney && m_steps.holdsUnsentMoney(id)) {
                m_dao.forgetServerId(id, m_steps.keyEntity);
                notices().add(madeAgainNotice(labelOf(*now)));
                m_madeAgain = true;
            } else {
                m_dao.hardDelete(id);
                notices().add(followedDeletionNotice(labelOf(*now)));
            }
        });
        ++m_removed;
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
            .removeAbsent =
                [this](const Snapshot &first, const QSet<qint64> &seen, bool lost) {
                    if (lost)
                        resendAbsent(first, seen);
                    else
                        removeAbsent(first, seen);
                },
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
                // Made at another counter: its key goes with it, should it have to be
                // sent again (the service lost it).
                m_dao.setRecordKey(m_dao.insert(record), idempotency::keyOf(item));
                ++m_merged;
            } else if (local->isSynced() == 1) {
                if (!unchangedSince(before, *local)) {
                    logChangedDuringFetch(m_steps.noun, *local->id());
                    continue;
                }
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
            if (local->isSynced() == 0) {
                logKeptDeletedOnService(m_steps.noun, *local->id());
                continue;
            }
            if (!unchangedSince(before, *local)) {
                logChangedDuringFetch(m_steps.noun, *local->id());
                continue;
            }
            removeDeletedOnService(*local);
        }
    }

    // Synced rows of `before` whose service id is not among `serviceIds` and that are
    // still as they were then.
    void removeAbsent(const Snapshot &before, const QSet<qint64> &serviceIds)
    {
        for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it) {
            const Model &was = it.value();
            if (was.isSynced() == 0 || !was.serverId() || serviceIds.contains(*was.serverId()))
                continue;
            const auto now = m_dao.getById(it.key());
            if (now && *now == was)
                removeDeletedOnService(*now);
        }
    }

    // A row the service no longer has and that has no change of its own to send: it
    // goes, unless it holds money not booked there yet (then it is made again). One
    // the service refused goes too: its record is gone, and the staff are told.
    void removeDeletedOnService(const Model &row)
    {
        const qint64 id = *row.id();
        if (m_steps.holdsUnsentMoney && m_steps.holdsUnsentMoney(id)) {
            m_dao.forgetServerId(id, m_steps.keyEntity);
            notices().add(madeAgainNotice(labelOf(row)));
            m_madeAgain = true;
            return;
        }
        m_dao.hardDelete(id);
        if (row.isSynced() != 1)
            notices().add(followedDeletionNotice(labelOf(row)));
        ++m_removed;
    }

    // The service lost records (restored from a backup): rows it does not list are
    // created there again, under their keys, whatever state they are in here.
    void resendAbsent(const Snapshot &before, const QSet<qint64> &serviceIds)
    {
        for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it) {
            const Model &was = it.value();
            if (!was.serverId() || serviceIds.contains(*was.serverId()))
                continue;
            const auto now = m_dao.getById(it.key());
            if (now && now->serverId() == was.serverId()) {
                m_dao.forgetServerId(it.key(), m_steps.keyEntity);
                m_madeAgain = true;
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
        const QString key = idempotency::keyOf(item);
        if (key.isEmpty())
            return false;
        // This device's key names a row made here; another's, a row that came with it
        // (sent again after the service lost it).
        std::optional<qint64> localId = idempotency::localIdOf(key, m_steps.keyEntity);
        if (localId && m_dao.recordKeyOf(*localId, m_steps.keyEntity) != key)
            localId.reset();
        if (!localId)
            localId = m_dao.idWithRecordKey(key);
        const auto row = localId ? m_dao.getById(*localId) : std::nullopt;
        if (!row) {
            // Deleted here before its create was answered: deleted on the service too.
            if (!marks().claim(key, serverId))
                return false;
            logKeptDeleted(m_steps.noun, localId.value_or(0));
            return true;
        }
        if (row->serverId() == serverId)
            return false;
        // A key names one record on the service at a time: a row holding another id for
        // it holds one the service lost (restored from a backup) and made again since.
        // A row deleted here meanwhile takes the id too: its deletion is then sent.
        m_dao.recordServerId(*localId, serverId);
        // A row with nothing of its own to send takes the service's copy with the id.
        if (row->isSynced() == 1 && m_dao.getLiveById(*localId)) {
            try {
                m_dao.update(m_steps.fromItem(item, localId));
            } catch (const UnreadableItem &e) {
                logUnreadable(m_steps.noun, serverId, e);
            }
        }
        logMappedByKey(m_steps.noun, *localId, serverId);
        ++m_merged;
        return true;
    }

    Dao &m_dao;
    Steps<Model> m_steps;
    // A row was given up by the service and is to be made there again.
    bool m_madeAgain = false;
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
        daosql::inTransaction([&] { deleteWithMark(dao, steps, id); });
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
    daosql::inTransaction([&] { deleteConfirmed(dao, steps, id); });
}

} // namespace entitysync
