#include "database/repositories/GameRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/format/Money.h"
#include "core/models/RecordReadError.h"
#include "core/network/ApiException.h"
#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "core/session/SyncCursors.h"
#include "database/sync/EntitySync.h"
#include "database/dao/DaoSql.h"
#include "database/dao/GameDao.h"
#include "database/dao/GameLineDao.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"
#include "services/GameService.h"
#include "services/GameUpload.h"
#include "services/ServicePage.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QtDebug>

namespace {

GameUpload uploadOf(const GameModel &game)
{
    GameUpload upload;
    upload.tableId = game.tableId();
    upload.startTime = game.startTime();
    upload.totalPrice = game.totalPrice();
    for (const GameProduct &line : game.productsList())
        upload.products.append({line.productId(), line.name(), line.quantity(), line.unitCost(), line.totalCost()});
    upload.memberIds = game.memberIdsList();
    upload.gameType = game.gameType();
    upload.playerMode = game.playerMode();
    upload.pricePerMinute = game.pricePerMinute();
    upload.endTime = game.endTime();
    upload.status = game.status();
    upload.paymentMode = game.paymentMode();
    upload.ticketId = game.ticketId();
    upload.serverId = game.serverId();
    return upload;
}

QString describe(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    return QString::fromUtf8(e.what());
}

} // namespace

GameRepository &GameRepository::instance()
{
    static GameRepository repository;
    return repository;
}

GameRepository::GameRepository()
    : m_dao(GameDao::instance())
    , m_lines(GameLineDao::instance())
    , m_service(GameService::instance())
    , m_connectivity(ConnectivityService::instance())
{}

GameModel GameRepository::createGame(const GameModel &game)
{
    const QString now = format::isoTimestamp(Clock::now());
    GameModel::Changes changes{.isSynced = 0};
    if (!game.createdAt())
        changes.createdAt = now;
    if (!game.updatedAt())
        changes.updatedAt = now;
    const GameModel stored = game.copyWith(changes);
    const qint64 id = m_dao.insertOrReplace(stored);
    return stored.copyWith({.id = id});
}

QList<GameModel> GameRepository::getLocalGames()
{
    return m_dao.getAll();
}

QList<GameModel> GameRepository::getUnpaidGames()
{
    return m_dao.getUnpaidGames();
}

bool GameRepository::endGame(const QString &endTime, qint64 id, const QString &memberIdsJson,
                             const QString &productsJson, double totalPrice)
{
    // The caller billed the game's lines (productsJson): they leave game_lines in the
    // same write. A game that had ended already keeps its lines for its own bill.
    bool ended = false;
    daosql::inTransaction([&] {
        ended = m_dao.endGame(id, endTime, memberIdsJson, productsJson, totalPrice);
        if (ended)
            m_lines.removeForGame(id);
    });
    if (!ended)
        billLinesOfEndedGames();
    return ended;
}

QList<GameProduct> GameRepository::canteenLines(qint64 gameId)
{
    return m_lines.forGame(gameId);
}

void GameRepository::adoptKeptLines(qint64 gameId, const QList<GameProduct> &lines)
{
    daosql::inTransaction([&] {
        const auto game = m_dao.getById(gameId);
        if (!game || (game->endTime() && !game->endTime()->trimmed().isEmpty()) || !m_lines.forGame(gameId).isEmpty())
            return;
        for (const GameProduct &line : lines)
            m_lines.add(gameId, line);
    });
}

int GameRepository::billLinesOfEndedGames()
{
    int billed = 0;
    for (const qint64 gameId : m_lines.gamesWithLines()) {
        const auto game = m_dao.getById(gameId);
        if (!game) {
            // Deleted (here or on the service) while it ran: its lines stay, so the sold
            // goods remain on record.
            continue;
        }
        if (!game->endTime() || game->endTime()->trimmed().isEmpty())
            continue;
        daosql::inTransaction([&] {
            const QList<GameProduct> lines = m_lines.forGame(gameId);
            QList<GameProduct> products = game->productsList();
            qint64 total = money::toPaisa(game->totalPrice().value_or(0));
            for (const GameProduct &line : lines) {
                products.append(line);
                total += money::linePaisa(line.unitCost(), line.quantity());
            }
            m_dao.setBill(gameId, GameModel::encodeProducts(products), money::toRupees(total));
            m_lines.removeForGame(gameId);
        });
        qDebug().noquote() << QStringLiteral("[GAME] Canteen lines of game %1 joined its bill after it ended elsewhere")
                                  .arg(gameId);
        ++billed;
    }
    return billed;
}

void GameRepository::updateMemberIds(qint64 id, const QList<qint64> &memberIds)
{
    m_dao.updateMemberIds(id, memberIds);
}

std::optional<GameModel> GameRepository::getActiveByTableId(qint64 tableId)
{
    return m_dao.getActiveByTableId(tableId);
}

void GameRepository::markTicketPaid(const QString &paymentMode, qint64 ticketId)
{
    m_dao.markTicketPaid(paymentMode, ticketId);
}

std::optional<MemberModel> GameRepository::settleTicket(qint64 ticketId, const QString &paymentMode,
                                                        std::optional<qint64> memberId, double amount)
{
    // One transaction, before anything waits: a crash or a closed window between
    // the two writes would leave games paid on khata and the member never charged.
    QSqlDatabase db = DatabaseHelper::instance().database();
    daosql::run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        m_dao.markTicketPaid(paymentMode, ticketId);
        std::optional<MemberModel> charged;
        if (memberId) {
            const auto row = MemberDao::instance().getLiveById(*memberId);
            if (!row)
                throw DatabaseError(
                    QStringLiteral("[DB] Member %1 is not in the store; nothing charged").arg(*memberId));
            // The balance grows from what the store holds now, not from a copy
            // read when the ticket was opened.
            charged = row->copyWith({.currentBalance = row->currentBalance() + amount,
                                     .updatedAt = format::isoTimestamp(Clock::now()),
                                     .isSynced = 0});
            MemberDao::instance().update(*charged);
        }
        daosql::run(QStringLiteral("COMMIT"));
        return charged;
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void GameRepository::assignTicket(const QList<qint64> &gameIds, qint64 ticketId)
{
    m_dao.assignTicket(gameIds, ticketId);
}

void GameRepository::deleteLocalGame(qint64 id)
{
    m_dao.deleteGame(id);
}

void GameRepository::migrateGames(qint64 fromTableId, qint64 toTableId)
{
    m_dao.migrateTableId(fromTableId, toTableId);
}

daosql::ChangeStamp GameRepository::changeStamp() const
{
    return daosql::changeStamp();
}

int GameRepository::getPendingSyncCount()
{
    return m_dao.getPendingSyncCount();
}

QCoro::Task<QList<GameModel>> GameRepository::getTableHistory(qint64 tableId)
{
    if (!co_await m_connectivity.isConnected())
        co_return m_dao.getByTableId(tableId);
    try {
        // The table's games as they were when the history was asked for: one
        // changed or sent meanwhile is newer than the history and keeps its state.
        QHash<qint64, GameModel> before;
        for (const GameModel &game : m_dao.getByTableId(tableId))
            before.insert(*game.id(), game);

        const QList<QVariantMap> items = co_await m_service.fetchTableHistory(tableId);
        for (const QVariantMap &item : items) {
            const GameModel serverGame = GameModel::fromJson(item);
            if (!serverGame.serverId())
                throw RecordReadError(QStringLiteral("GameModel"), QStringLiteral("server_id"),
                                      QStringLiteral("is missing in the table history"));
            const auto local = m_dao.getByServerId(*serverGame.serverId());
            if (!local) {
                if (!mapByKey(item, *serverGame.serverId()))
                    m_dao.insertOrReplace(serverGame.copyWith({.isSynced = 1}));
            } else if (local->isSynced() == 1) {
                const auto was = before.constFind(*local->id());
                if (was != before.cend() && *was == *local)
                    m_dao.updateFromServer(*local->id(), serverGame);
            }
            // A local game with unsent changes (ended, settled, moved here) is
            // newer than the service's copy and keeps its state until it is sent.
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC] Table history of %1 not merged: %2").arg(tableId).arg(describe(e));
    }
    co_return m_dao.getByTableId(tableId);
}

QCoro::Task<bool> GameRepository::deleteGame(const GameModel &game)
{
    try {
        if (!co_await m_connectivity.isConnected())
            co_return false;
        if (!game.serverId())
            co_return false;
        co_await m_service.deleteGame(*game.serverId());
        if (game.id())
            m_dao.deleteGame(*game.id());
        co_return true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC] Game delete failed: %1").arg(describe(e));
        co_return false;
    }
}

QCoro::Task<int> GameRepository::syncPending()
{
    if (!co_await m_connectivity.isConnected())
        co_return 0;
    int sent = 0;
    for (const GameModel &game : m_dao.getPendingSync()) {
        const qint64 id = *game.id();
        try {
            GameUpload upload = uploadOf(game);
            // A first send repeated (its answer was lost) must not make a second game.
            if (!game.serverId())
                upload.idempotencyKey = idempotency::keyFor(QStringLiteral("game"), id);
            const QVariantMap stored = co_await m_service.sendGameToServer(upload);
            const auto serverId = GameModel::fromJson(stored).serverId();
            if (!serverId)
                throw RecordReadError(QStringLiteral("GameModel"), QStringLiteral("server_id"),
                                      QStringLiteral("is missing in the stored game"));
            // A game that changed while it was on its way (it ended, or was paid)
            // keeps its unsent mark so that the change goes out too; its server
            // id is kept so that the next send updates the same record.
            const auto now = m_dao.getById(id);
            if (now && *now == game)
                m_dao.markSynced(id, *serverId);
            else if (now)
                m_dao.recordServerId(id, *serverId);
            ++sent;
        } catch (const std::exception &e) {
            if (game.serverId() && entitysync::isGoneFromService(e)) {
                goneFromService(id, *game.serverId());
                ++sent;
                continue;
            }
            qDebug().noquote() << QStringLiteral("[SYNC ERROR] Game %1: %2").arg(id).arg(describe(e));
        }
    }
    co_return sent;
}

bool GameRepository::mapByKey(const QVariantMap &item, qint64 serverId)
{
    const auto localId = idempotency::localIdOf(idempotency::keyOf(item), QStringLiteral("game"));
    if (!localId)
        return false;
    const auto row = m_dao.getById(*localId);
    if (!row || row->serverId())
        return false;
    // Sent before, but the answer never came back: this is that game, not a new
    // one. It stays unsent, so what it holds now (its end, its settlement) goes
    // out as an update of that record.
    m_dao.recordServerId(*localId, serverId);
    qDebug().noquote()
        << QStringLiteral("[SYNC] game %1 is the service's %2 (sent earlier, answer lost)").arg(*localId).arg(serverId);
    return true;
}

void GameRepository::goneFromService(qint64 id, qint64 serverId)
{
    const auto now = m_dao.getById(id);
    if (!now)
        return;
    if (!now->endTime()) {
        // Deleted elsewhere while it runs here: the table is still being played,
        // so the game stays and is sent afresh once it is sent again.
        m_dao.forgetServerId(id);
        qDebug().noquote() << QStringLiteral("[SYNC] running game %1 is gone from the service (%2); it will be sent "
                                             "again")
                                  .arg(id)
                                  .arg(serverId);
        return;
    }
    m_dao.deleteGame(id);
    qDebug().noquote() << QStringLiteral("[SYNC] game %1 was already gone from the service (%2); removed here too")
                              .arg(id)
                              .arg(serverId);
}

namespace {

const QString kCursorEntity = QStringLiteral("games");

// Every game of a list or page must carry its service id before anything is merged.
QList<GameModel> readGames(const QList<QVariantMap> &items)
{
    QList<GameModel> games;
    games.reserve(items.size());
    for (const QVariantMap &item : items) {
        GameModel game = GameModel::fromJson(item);
        if (!game.serverId())
            throw RecordReadError(QStringLiteral("GameModel"), QStringLiteral("server_id"),
                                  QStringLiteral("is missing in the game list"));
        games.append(std::move(game));
    }
    return games;
}

} // namespace

QCoro::Task<> GameRepository::syncWithServer()
{
    try {
        if (!co_await m_connectivity.isConnected())
            co_return;
        bool cursorExpired = false;
        if (const auto cursor = syncCursors::load(kCursorEntity)) {
            try {
                co_await pullChanges(*cursor);
            } catch (const std::exception &e) {
                if (!entitysync::isCursorExpired(e))
                    throw;
                cursorExpired = true;
            }
        } else {
            co_await pullEverything();
        }
        if (cursorExpired) {
            // The service no longer keeps every deletion since that cursor: only a whole
            // pull can tell which games it no longer has.
            qDebug().noquote() << QStringLiteral("[SYNC] the game cursor is older than the service's deletion "
                                                 "marks; pulling everything");
            syncCursors::forget(kCursorEntity);
            co_await pullEverything();
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC ERROR] game pull ended: %1").arg(describe(e));
    }
    // A game the pull ended (stopped at another counter) still bills what was sold into it here.
    try {
        billLinesOfEndedGames();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC ERROR] canteen lines of ended games: %1").arg(describe(e));
    }
}

QCoro::Task<ServicePage> GameRepository::fetchPageQuietly(std::optional<QString> since)
{
    // A page may only be merged into rows as they were when it was asked for: a game
    // settled or sent while it was on its way is newer than the page. Asking the
    // store whether anything was written meanwhile costs nothing; a page that crossed
    // a write is asked for again (the cursor has not moved).
    for (int attempt = 0; attempt < 4; ++attempt) {
        const daosql::ChangeStamp before = daosql::changeStamp();
        ServicePage page = co_await m_service.fetchGamesPage(since, kPageSize);
        if (daosql::changeStamp() == before)
            co_return page;
        qDebug().noquote() << QStringLiteral("[SYNC] games changed here while a page was on its way; asking again");
    }
    throw std::runtime_error("the games kept changing here while their pages were on their way");
}

QCoro::Task<> GameRepository::pullChanges(QString cursor)
{
    std::optional<QString> since = cursor;
    int merged = 0, removed = 0, pages = 0;
    for (;;) {
        const ServicePage page = co_await fetchPageQuietly(since);
        if (!page.isPaged()) {
            // The service no longer pages (an older one took its place): the answer is
            // the whole list, read again the way it was always read.
            qDebug().noquote() << QStringLiteral("[SYNC] the service answered the whole game list; pulling it all");
            syncCursors::forget(kCursorEntity);
            co_await pullEverything();
            co_return;
        }
        const QList<GameModel> games = readGames(page.items);
        // The page and the cursor that stands for it: a crash in between leaves the old
        // cursor, and the page is merely asked for again.
        daosql::inTransaction([&] { applyPage(page.items, games, page.deleted, nullptr, &merged, &removed); });
        syncCursors::store(kCursorEntity, *page.next);
        ++pages;
        if (!page.hasMore)
            break;
        since = page.next;
    }
    qDebug().noquote() << QStringLiteral("[SYNC] game changes pulled: %1 merged, %2 removed, %3 page(s)")
                              .arg(merged)
                              .arg(removed)
                              .arg(pages);
}

QCoro::Task<> GameRepository::pullEverything()
{
    // Games that were synced before the list was asked for, as they were: only
    // those can be judged by their absence from it (a game sent meanwhile may
    // be missing from a list the service made before it arrived), and only
    // one still as it was may take the list's copy (a game settled and sent
    // meanwhile is newer than the list, which would make it unpaid again).
    QHash<qint64, GameModel> syncedBefore;
    for (const GameModel &game : m_dao.getAll()) {
        if (game.isSynced() == 1 && game.serverId())
            syncedBefore.insert(*game.id(), game);
    }

    // Asking for the first page costs a service that does not page nothing: it answers
    // the whole list as it always did.
    const daosql::ChangeStamp before = daosql::changeStamp();
    ServicePage page = co_await m_service.fetchGamesPage(std::nullopt, kPageSize);
    if (!page.isPaged()) {
        mergeWholeList(page.items, syncedBefore);
        co_return;
    }
    if (daosql::changeStamp() != before)
        page = co_await fetchPageQuietly(std::nullopt);

    QSet<qint64> seen;
    int merged = 0, removed = 0, pages = 0;
    for (;;) {
        if (!page.isPaged())
            throw std::runtime_error("the service stopped paging the game list half-way");
        const QList<GameModel> games = readGames(page.items);
        daosql::inTransaction([&] { applyPage(page.items, games, page.deleted, &seen, &merged, &removed); });
        ++pages;
        if (!page.hasMore)
            break;
        page = co_await fetchPageQuietly(page.next);
    }

    // Only a whole list tells which games the service no longer has; an empty one is
    // more likely a service fault than a club without games.
    if (!seen.isEmpty()) {
        daosql::inTransaction([&] {
            for (auto it = syncedBefore.cbegin(); it != syncedBefore.cend(); ++it) {
                if (seen.contains(*it->serverId()))
                    continue;
                const auto now = m_dao.getById(it.key());
                if (now && now->isSynced() == 1 && now->serverId() == it->serverId()) {
                    m_dao.deleteGame(it.key());
                    ++removed;
                }
            }
        });
    }
    // Stored only now: a full pull cut short starts again from the beginning next time,
    // so the games it would have found missing are still looked for.
    syncCursors::store(kCursorEntity, *page.next);
    qDebug().noquote() << QStringLiteral("[SYNC] game pull done: %1 merged, %2 removed, %3 page(s)")
                              .arg(merged)
                              .arg(removed)
                              .arg(pages);
}

void GameRepository::applyPage(const QList<QVariantMap> &items, const QList<GameModel> &games,
                               const QList<qint64> &deleted, QSet<qint64> *seen, int *merged, int *removed)
{
    for (qsizetype i = 0; i < games.size(); ++i) {
        const GameModel &serverGame = games.at(i);
        if (seen)
            seen->insert(*serverGame.serverId());
        const auto local = m_dao.getByServerId(*serverGame.serverId());
        if (!local) {
            if (!mapByKey(items.at(i), *serverGame.serverId()))
                m_dao.insertOrReplace(serverGame.copyWith({.isSynced = 1}));
            ++*merged;
        } else if (local->isSynced() == 1) {
            m_dao.updateFromServer(*local->id(), keepingSettlement(items.at(i), *local));
            ++*merged;
        } else {
            // Ended, settled or moved here and not sent yet: newer than the
            // service's copy, and kept until it has been sent.
            qDebug().noquote()
                << QStringLiteral("[SYNC] SKIPPED overwrite for game %1 (unsynced local)").arg(*local->id());
        }
    }
    for (const qint64 serverId : deleted) {
        const auto local = m_dao.getByServerId(serverId);
        if (!local)
            continue;
        if (local->isSynced() != 1) {
            // Its unsent change goes out next; the service's answer then says it is gone.
            qDebug().noquote() << QStringLiteral(
                                      "[SYNC] game %1 was deleted on the service; kept for its unsent changes")
                                      .arg(*local->id());
            continue;
        }
        m_dao.deleteGame(*local->id());
        ++*removed;
    }
}

GameModel GameRepository::keepingSettlement(QVariantMap item, const GameModel &local)
{
    // The settlement the service does not report is kept rather than
    // reset: a paid game must not come back unpaid, nor a finished
    // one start running again on its table card.
    const QVariantMap mine = local.toJson();
    for (const char *key : {"end_time", "status", "payment_mode", "ticket_id"}) {
        if (!item.contains(QLatin1String(key)))
            item.insert(QLatin1String(key), mine.value(QLatin1String(key)));
    }
    return GameModel::fromJson(item);
}

void GameRepository::mergeWholeList(const QList<QVariantMap> &items, const QHash<qint64, GameModel> &syncedBefore)
{
    const QList<GameModel> games = readGames(items);
    QSet<qint64> serviceIds;
    for (const GameModel &game : games)
        serviceIds.insert(*game.serverId());

    // Nothing below waits, so the rows cannot change under the merge.
    int merged = 0;
    for (qsizetype i = 0; i < games.size(); ++i) {
        const GameModel &serverGame = games.at(i);
        const auto local = m_dao.getByServerId(*serverGame.serverId());
        if (!local) {
            if (!mapByKey(items.at(i), *serverGame.serverId()))
                m_dao.insertOrReplace(serverGame.copyWith({.isSynced = 1}));
            ++merged;
        } else if (local->isSynced() == 1) {
            const auto was = syncedBefore.constFind(*local->id());
            if (was == syncedBefore.cend() || !(*was == *local)) {
                qDebug().noquote() << QStringLiteral("[SYNC] SKIPPED overwrite for game %1 (changed while the list "
                                                     "was on its way)")
                                          .arg(*local->id());
                continue;
            }
            m_dao.updateFromServer(*local->id(), keepingSettlement(items.at(i), *local));
            ++merged;
        } else {
            qDebug().noquote()
                << QStringLiteral("[SYNC] SKIPPED overwrite for game %1 (unsynced local)").arg(*local->id());
        }
    }

    // An empty list is more likely a service fault than a club without games.
    int removed = 0;
    if (!games.isEmpty()) {
        for (auto it = syncedBefore.cbegin(); it != syncedBefore.cend(); ++it) {
            if (serviceIds.contains(*it->serverId()))
                continue;
            const auto now = m_dao.getById(it.key());
            if (now && *now == it.value()) {
                m_dao.deleteGame(it.key());
                ++removed;
            }
        }
    }
    qDebug().noquote() << QStringLiteral("[SYNC] game pull done: %1 merged, %2 removed").arg(merged).arg(removed);
}
