#pragma once

#include "core/session/SyncCursors.h"
#include "database/dao/DaoSql.h"
#include "database/sync/ServiceRestore.h"
#include "services/ServicePage.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

// The pull of one synced store from the service, the same for every store; what a store
// does with a page is its own (the steps below).
//
// With a cursor from an earlier pull only what changed since is asked for, page by page;
// each page is merged in one transaction and its cursor kept only after that commits, so
// a failure or a kill in between merely asks for the page again. Without a cursor the
// whole list is read in pages, and only once it has all been read are the rows it lacks
// removed; the cursor is kept only then, so a whole pull cut short starts again. A cursor
// the service no longer keeps the deletions for (410) turns into a whole pull; a service
// that does not page answers the whole list, which is merged as one.
//
// A page is merged only into rows as they were when it was asked for: one that crossed a
// write here (a row changed, sent or deleted while it was on its way) is newer than the
// page, and the page's cursor would move past that change for good. It is asked for again.
//
// A service whose records went back in time (ServiceRestore.h) is read in full once more,
// and what it no longer lists is sent to it again rather than removed here.
namespace entitysync {

// Records per page asked of the service (it may cap it lower).
inline constexpr int kPageSize = 500;

bool isCursorExpired(const std::exception &e);
void logPagesDone(const QString &noun, bool whole, int pages);
void logCursorExpired(const QString &noun);
void logWholeListAnswered(const QString &noun);
void logCrossedWrite(const QString &noun);
void logServiceRestored(const QString &noun);

// `Rows` is what a store notes of its rows before a page is asked for; two equal notes
// mean nothing was written in between.
template <typename Rows>
struct PullSteps
{
    QString noun; // "table", "game", … as the log lines name the store
    QString cursorEntity; // the store's cursor ("members", "games", …)
    std::function<QCoro::Task<ServicePage>(std::optional<QString> since, int limit)> fetchPage;
    // The rows as they stand. `whole` for the note a whole pull starts with: the rows
    // it judges by their absence from the list.
    std::function<Rows(bool whole)> note;
    // Optional: work a page needs before it can be merged, done once per pull (games
    // first pull the tables, members and products their page names). True when it did
    // some: the page is then asked for again.
    std::function<QCoro::Task<bool>(const QList<QVariantMap> &items)> prepare;
    // Merges a page's records and deletions, inside the page's transaction. `seen`
    // collects the service ids of a whole pull (none for a pull of changes).
    std::function<void(ServicePage &page, const Rows &before, QSet<qint64> *seen)> applyPage;
    // After a whole pull that listed something: removes the rows of `first` that the
    // service did not list, unless they changed since. `lost`: the service lost records
    // (it was restored), and every row it did not list is to be sent to it again.
    std::function<void(const Rows &first, const QSet<qint64> &seen, bool lost)> removeAbsent;
    // The whole list of a service that does not page.
    std::function<void(const QList<QVariantMap> &items, const Rows &before)> mergeWholeList;
};

template <typename Rows>
class PagedPull
{
public:
    explicit PagedPull(PullSteps<Rows> steps)
        : m_steps(std::move(steps))
    {}

    // Throws what the service or a merge throws; what was merged until then stays.
    QCoro::Task<> run()
    {
        for (bool again = false;; again = true) {
            try {
                co_await runOnce();
                co_return;
            } catch (const std::exception &e) {
                if (again || !serviceRestore::isServiceRestored(e))
                    throw;
            }
            logServiceRestored(m_steps.noun);
            // Another store may have found it first in this same run.
            if (!serviceRestore::isRestoring(m_steps.cursorEntity))
                serviceRestore::begin();
        }
    }

private:
    QCoro::Task<> runOnce()
    {
        bool cursorExpired = false;
        const bool restoring = serviceRestore::isRestoring(m_steps.cursorEntity);
        const auto cursor = restoring ? std::nullopt : syncCursors::load(m_steps.cursorEntity);
        if (cursor) {
            try {
                co_await pullChanges(*cursor);
            } catch (const std::exception &e) {
                // A refusal that names the epoch is no expired cursor: run() deals with it.
                if (!isCursorExpired(e) || serviceRestore::isServiceRestored(e))
                    throw;
                cursorExpired = true;
            }
        } else {
            co_await pullEverything(restoring);
        }
        if (cursorExpired) {
            logCursorExpired(m_steps.noun);
            syncCursors::forget(m_steps.cursorEntity);
            co_await pullEverything(false);
        }
    }

    struct Fetched
    {
        ServicePage page;
        Rows before;
    };

    QCoro::Task<Fetched> fetchQuietly(std::optional<QString> since, bool whole)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            Rows before = m_steps.note(whole);
            ServicePage page = co_await m_steps.fetchPage(since, kPageSize);
            if (page.isPaged())
                serviceRestore::checkEpoch(page.epoch);
            if (!page.isPaged() || m_steps.note(false) == before)
                co_return Fetched{std::move(page), std::move(before)};
            logCrossedWrite(m_steps.noun);
        }
        throw std::runtime_error("the rows kept changing here while their pages were on their way");
    }

    // Runs the store's preparation for a page once per pull; true when the page must be
    // asked for again.
    QCoro::Task<bool> prepared(const QList<QVariantMap> &items)
    {
        if (m_prepared || !m_steps.prepare)
            co_return false;
        const bool did = co_await m_steps.prepare(items);
        if (!did)
            co_return false;
        m_prepared = true;
        co_return true;
    }

    QCoro::Task<> pullChanges(QString cursor)
    {
        std::optional<QString> since = cursor;
        int pages = 0;
        for (;;) {
            Fetched f = co_await fetchQuietly(since, false);
            if (!f.page.isPaged()) {
                // The service no longer pages (an older one took its place): the answer
                // is the whole list, merged the way it always was. Nothing was written
                // while it was on its way, so the rows stand as they did when it was asked.
                logWholeListAnswered(m_steps.noun);
                syncCursors::forget(m_steps.cursorEntity);
                m_steps.mergeWholeList(f.page.items, m_steps.note(true));
                co_return;
            }
            const bool askAgain = co_await prepared(f.page.items);
            if (askAgain)
                continue;
            daosql::inTransaction([&] { m_steps.applyPage(f.page, f.before, nullptr); });
            syncCursors::store(m_steps.cursorEntity, *f.page.next);
            ++pages;
            if (!f.page.hasMore)
                break;
            since = f.page.next;
        }
        logPagesDone(m_steps.noun, false, pages);
    }

    QCoro::Task<> pullEverything(bool restoring)
    {
        const bool epochKnown = serviceRestore::knowsEpoch();
        Fetched f = co_await fetchQuietly(std::nullopt, true);
        const bool askAgain = co_await prepared(f.page.items);
        if (askAgain)
            f = co_await fetchQuietly(std::nullopt, true);
        if (!f.page.isPaged()) {
            m_steps.mergeWholeList(f.page.items, f.before);
            if (restoring)
                serviceRestore::finished(m_steps.cursorEntity);
            co_return;
        }
        const Rows first = f.before;
        QSet<qint64> seen;
        int pages = 0;
        for (;;) {
            daosql::inTransaction([&] { m_steps.applyPage(f.page, f.before, &seen); });
            ++pages;
            if (!f.page.hasMore)
                break;
            const QString since = *f.page.next;
            f = co_await fetchQuietly(since, false);
            bool pageAgain = false;
            if (f.page.isPaged())
                pageAgain = co_await prepared(f.page.items);
            if (pageAgain)
                f = co_await fetchQuietly(since, false);
            if (!f.page.isPaged())
                throw std::runtime_error("the service stopped paging the list half-way");
        }
        // After the service lost records, what it does not list goes to it again, an
        // empty list included (it may have lost them all).
        if (restoring) {
            daosql::inTransaction([&] { m_steps.removeAbsent(first, seen, true); });
            syncCursors::store(m_steps.cursorEntity, *f.page.next);
            serviceRestore::finished(m_steps.cursorEntity);
            logPagesDone(m_steps.noun, true, pages);
            co_return;
        }
        // An empty list from a service whose identity is not known here is more likely a
        // fault than a club with nothing: nothing is removed for it, and no cursor kept
        // either (a cursor would move past the deletions of the rows the list no longer
        // has, and they would stay here for good). The service this counter has pulled
        // from before, still in the same state, is believed: its list did empty.
        const bool sameService = epochKnown && !f.page.epoch.isEmpty();
        if (seen.isEmpty() && !sameService) {
            syncCursors::forget(m_steps.cursorEntity);
            logPagesDone(m_steps.noun, true, pages);
            co_return;
        }
        daosql::inTransaction([&] { m_steps.removeAbsent(first, seen, false); });
        syncCursors::store(m_steps.cursorEntity, *f.page.next);
        logPagesDone(m_steps.noun, true, pages);
    }

    PullSteps<Rows> m_steps;
    bool m_prepared = false;
};

} // namespace entitysync
