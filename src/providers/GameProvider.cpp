/*
 * Holds the game list, the unpaid list, one table's history and the open table sessions for the
 * interface, and announces changes to them through changed(). Games are written through the
 * repository first and mirrored in memory afterwards, so a failed write leaves a message in
 * m_error and the lists as they were. m_games, m_index and m_history are matched by position, so a
 * change to one has to reach the other two at the same place. The coroutines show local data first
 * and then talk to the service; settling a bill runs from settle() through mergeGames() and
 * settleTicket() to the settlement upload, and ends in a reload of the lists. m_isSyncing keeps
 * the two synchronisation methods from overlapping, and m_pulling does the same for the pull
 * inside loadGames().
 */
#include "providers/GameProvider.h"

#include "core/format/Money.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/ConnectivityService.h"
#include "database/sync/PendingChanges.h"
#include "database/sync/SyncService.h"
#include "database/repositories/GameRepository.h"
#include "providers/FailureText.h"
#include "providers/LogFrame.h"
#include "providers/MemberProvider.h"
#include "providers/TableTriggers.h"

#include <QPointer>
#include <QtDebug>

namespace {

GameRepository &repository()
{
    return GameRepository::instance();
}

} // namespace

// The session store gets a function for finding a table's active game, so it can ask the database
// at the moment it needs the answer.
GameProvider::GameProvider(QObject *parent)
    : QObject(parent)
    , m_sessions([](qint64 tableId) { return repository().getActiveByTableId(tableId); })
{}

GameProvider::~GameProvider() = default;

QString GameProvider::now() const
{
    return formatTime(Clock::now());
}

// Stores the message and announces it in one step, so a caller that fails this way needs no
// changed() of its own.
void GameProvider::fail(const QString &text)
{
    m_error = text;
    emit changed();
}

// The only place that replaces the whole list. Both mirrors are rebuilt from the new list at once,
// because their later replace and remove calls go by position and would hit the wrong game if one
// of the three differed.
void GameProvider::setGames(const QList<GameModel> &games)
{
    m_games = games;
    m_index.reset(m_games);
    m_history.reset(m_games);
}

// Emits nothing and lets a database error through; callers run it inside their own try block and
// announce the result together with the rest.
void GameProvider::refreshPendingCount()
{
    m_pendingSyncCount = repository().getPendingSyncCount();
}

// ── Table sessions ─────────────────────────────────────────────────────────────

QString GameProvider::sessionKey(qint64 tableId)
{
    return TableSessions::sessionKey(tableId);
}

QString GameProvider::extrasKey(qint64 tableId)
{
    return TableSessions::extrasKey(tableId);
}

void GameProvider::startSession(qint64 tableId, const QString &gameType, double rate, const QString &mode)
{
    m_sessions.start(tableId, gameType, rate, mode, now());
    emit changed();
}

void GameProvider::addGame(qint64 tableId, const QString &gameType, double rate, const QString &mode)
{
    m_sessions.add(tableId, gameType, rate, mode, now());
    emit changed();
}

// Closes the session with the current time. Unlike starting or adding a game, this does not emit
// changed().
void GameProvider::finalizeSession(qint64 tableId)
{
    m_sessions.finalize(tableId, now());
}

void GameProvider::clearSession(qint64 tableId)
{
    m_sessions.clear(tableId);
    emit changed();
}

void GameProvider::saveSession(qint64 tableId)
{
    m_sessions.save(tableId);
}

// Observers are told only when the store found something to load, so opening an idle table causes
// no redraw.
void GameProvider::loadSession(qint64 tableId)
{
    if (m_sessions.load(tableId) != TableSessions::Loaded::Nothing)
        emit changed();
}

void GameProvider::keepRunningExtras(qint64 tableId, const RunningExtras &extras)
{
    m_sessions.keepExtras(tableId, extras);
}

std::optional<GameProvider::RunningExtras> GameProvider::runningExtras(qint64 tableId, qint64 gameId) const
{
    return m_sessions.extras(tableId, gameId);
}

// A failed read is logged and gives an empty list, so an empty result does not prove that the game
// has no canteen items.
QList<GameProduct> GameProvider::canteenLines(qint64 gameId) const
{
    try {
        return repository().canteenLines(gameId);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[GAME] Canteen lines of game %1 not read: %2")
                                    .arg(gameId)
                                    .arg(QString::fromUtf8(e.what()));
        return {};
    }
}

// Moves canteen items that were kept with the session into the database, under the game they
// belong to. Only after that succeeds are they dropped from the session, so a failure in between
// loses nothing.
void GameProvider::adoptKeptCanteen(qint64 tableId, const RunningExtras &kept)
{
    if (kept.canteenItems.isEmpty())
        return;
    QList<GameProduct> lines;
    // Each line's total is worked out in whole paisa and then turned back into rupees, the same
    // way chargeAtStop() counts it. A product without an id is stored with id 0.
    for (const SelectedCanteenItem &item : kept.canteenItems)
        lines.append(GameProduct({.productId = item.product.id().value_or(0),
                                  .name = item.product.name(),
                                  .quantity = item.quantity,
                                  .unitCost = item.product.cost(),
                                  .totalCost = money::toRupees(money::linePaisa(item.product.cost(), item.quantity))}));
    try {
        repository().adoptKeptLines(kept.gameId, lines);
    } catch (const std::exception &e) {
        // Kept where they were: the next restore tries again.
        qWarning().noquote() << QStringLiteral("[GAME] Kept items of table %1 not stored: %2")
                                    .arg(tableId)
                                    .arg(QString::fromUtf8(e.what()));
        return;
    }
    // The extras are written back with the game and member but no items. The next restore then
    // stops at the empty check above instead of adding the same items a second time.
    m_sessions.keepExtras(tableId, {.gameId = kept.gameId, .member = kept.member, .canteenItems = {}});
}

// Returns a copy, so the caller's session stays valid and unchanged when the store later edits or
// clears its own.
std::optional<TableSession> GameProvider::session(qint64 tableId) const
{
    const TableSession *found = m_sessions.find(tableId);
    return found ? std::optional<TableSession>(*found) : std::nullopt;
}

double GameProvider::getTotalCost(qint64 tableId) const
{
    const TableSession *found = m_sessions.find(tableId);
    return found ? found->cost : 0.0;
}

int GameProvider::getGameCount(qint64 tableId) const
{
    const TableSession *found = m_sessions.find(tableId);
    return found ? found->count : 0;
}

QStringList GameProvider::getGameTypes(qint64 tableId) const
{
    const TableSession *found = m_sessions.find(tableId);
    return found ? found->types : QStringList();
}

// The session keeps its games as parallel lists, and the list of types decides how many rows there
// are. With two types but only one cost, the second row still appears, with cost 0.0. A missing
// mode reads as Single, and missing times become invalid variants.
QList<QVariantMap> GameProvider::getSessionBreakdown(qint64 tableId) const
{
    QList<QVariantMap> breakdown;
    const TableSession *found = m_sessions.find(tableId);
    if (!found)
        return breakdown;
    const TableSession &s = *found;
    for (qsizetype i = 0; i < s.types.size(); ++i) {
        QVariantMap game;
        game.insert(QStringLiteral("type"), s.types.at(i));
        game.insert(QStringLiteral("mode"), i < s.modes.size() ? s.modes.at(i) : QStringLiteral("Single"));
        game.insert(QStringLiteral("cost"), i < s.gameCosts.size() ? s.gameCosts.at(i) : 0.0);
        game.insert(QStringLiteral("start"), i < s.startTimes.size() ? QVariant(s.startTimes.at(i)) : QVariant());
        // Two things can be absent here: the list may be shorter than the types, or the entry may
        // exist but be empty. Both mean there is no end time to show, and the size check has to
        // come first.
        const bool hasEnd = i < s.endTimes.size() && s.endTimes.at(i);
        game.insert(QStringLiteral("end"), hasEnd ? QVariant(*s.endTimes.at(i)) : QVariant());
        breakdown.append(game);
    }
    return breakdown;
}

QString GameProvider::formatTime(const QDateTime &dateTime)
{
    return format::gameTime(dateTime);
}

void GameProvider::log(const QString &title, const LogValues &values)
{
    logFrame(title, values);
}

// ── Charging ───────────────────────────────────────────────────────────────────

double GameProvider::gameRate(double priceListCost, PlayerMode mode)
{
    return priceListCost * costMultiplier(mode);
}

double GameProvider::chargeAtStop(qint64 tableId, const QList<GameProduct> &canteenLines) const
{
    // Added in paisa: a bill of 0.01 + 2.01 + 0.48 is 2.50, not 2.4999999999999996.
    qint64 paisa = money::toPaisa(getTotalCost(tableId));
    // Quantities are multiplied line by line in paisa before adding, so rounding happens per line
    // and not on the final sum. A table without a session contributes 0, which leaves just the
    // canteen lines.
    for (const GameProduct &line : canteenLines)
        paisa += money::linePaisa(line.unitCost(), line.quantity());
    return money::toRupees(paisa);
}

// ── Game records ───────────────────────────────────────────────────────────────

QCoro::Task<> GameProvider::loadGames()
{
    // Works in two stages: the local list is shown at once, then the server is asked and the list
    // is read again only if the database changed. An error in either stage ends in the outer
    // handler, and a failed pull leaves the local list on show.
    m_isLoading = true;
    m_error.reset();
    emit changed();
    try {
        setGames(repository().getLocalGames());
        refreshPendingCount();
        // Loading ends here, before the pull, so a slow or absent network does not keep the local
        // list hidden behind a loading state.
        m_isLoading = false;
        emit changed();

        if (m_pulling)
            co_return;
        // Reading a long history again costs far more than asking whether the pull
        // (or anything meanwhile) wrote to the database at all.
        const daosql::ChangeStamp before = repository().changeStamp();
        // The flag stays set across the co_await below. A second loadGames() in that time still
        // refreshes the local list but returns before starting another pull.
        m_pulling = true;
        try {
            co_await repository().syncWithServer();
        } catch (...) {
            // The flag must be cleared on failure too, or no later call would pull again. The
            // rethrow hands the error to the outer handler, which turns it into text.
            m_pulling = false;
            throw;
        }
        m_pulling = false;
        if (repository().changeStamp() != before) {
            setGames(repository().getLocalGames());
            refreshPendingCount();
        }
        emit changed();
    } catch (...) {
        m_error = failureText(std::current_exception());
        m_isLoading = false;
        emit changed();
    }
}

// Reads the local list again without contacting the server. An earlier error message stays when
// this succeeds.
void GameProvider::reloadLocalGames()
{
    try {
        setGames(repository().getLocalGames());
        refreshPendingCount();
        emit changed();
    } catch (...) {
        fail(failureText(std::current_exception()));
    }
}

// The repository stores the game first, and the version it returns is the one that enters the
// lists and goes back to the caller. A refused write adds nothing to them.
std::optional<GameModel> GameProvider::createGame(const GameModel &game)
{
    m_error.reset();
    try {
        const GameModel stored = repository().createGame(game);
        m_games.prepend(stored);
        // The mirrors must be given the game at the front as well. Every older game moves up one
        // position in all three lists, so position i still names the same game in each.
        m_index.prepend(stored);
        m_history.prepend(stored);
        m_unpaidGames.prepend(stored);
        refreshPendingCount();
        emit changed();
        return stored;
    } catch (...) {
        fail(failureText(std::current_exception()));
        return std::nullopt;
    }
}

// Stops a game in the database and then repeats the change in memory. It returns false with a
// message in m_error when the game belongs to another counter, has already ended or cannot be
// stored; the two refusals come before any list is touched.
bool GameProvider::endGame(const QString &endTime, qint64 gameId, const QString &memberIdsJson,
                           const QString &productsJson, double totalPrice)
{
    m_error.reset();
    try {
        if (repository().isStartedElsewhere(gameId)) {
            qWarning().noquote() << QStringLiteral("[GAME STOP] Game %1 was started at another counter; not stopped "
                                                   "here")
                                        .arg(gameId);
            fail(kStartedElsewhere);
            return false;
        }
        // The repository decides whether the game is still open, so a double press or a second
        // stop cannot replace the first end time and total.
        if (!repository().endGame(endTime, gameId, memberIdsJson, productsJson, totalPrice)) {
            qWarning().noquote()
                << QStringLiteral("[GAME STOP] Game %1 has already ended; a second stop is refused").arg(gameId);
            fail(QStringLiteral("This game has already ended"));
            return false;
        }
        const GameModel::Changes ended{.memberIdsRaw = memberIdsJson,
                                       .productsRaw = productsJson,
                                       .endTime = endTime,
                                       .totalPrice = totalPrice,
                                       .isSynced = 0};
        for (qsizetype i = 0; i < m_games.size(); ++i) {
            if (m_games.at(i).id() != gameId)
                continue;
            GameModel::Changes withStatus = ended;
            withStatus.status = QStringLiteral("unpaid");
            m_games[i] = m_games.at(i).copyWith(withStatus);
            // The index compares its old entry with the new one. If this was the only running game
            // of table 3 and its total is 250, the table's active count falls from 1 to 0 and is
            // removed, and 250 is added to the sales of the day it ended.
            m_index.replace(i, m_games.at(i));
            m_history.replace(i, m_games.at(i));
            break; // ids are unique: the rest of a long list need not be read
        }
        for (GameModel &game : m_tableHistory)
            if (game.id() == gameId)
                game = game.copyWith(ended);
        refreshPendingCount();
        emit changed();
        return true;
    } catch (...) {
        fail(failureText(std::current_exception()));
        return false;
    }
}

// Starts from the member ids in the database row of the table's active game, not from the copy in
// m_games, then writes the longer list back and mirrors the same text in memory.
void GameProvider::assignMemberToGame(qint64 tableId, qint64 memberId)
{
    m_error.reset();
    try {
        const auto active = repository().getActiveByTableId(tableId);
        if (!active || !active->id()) {
            fail(QStringLiteral("No active game found for table"));
            return;
        }
        QList<qint64> memberIds = active->memberIdsList();
        memberIds.append(memberId);
        repository().updateMemberIds(*active->id(), memberIds);
        const QString raw = GameModel::encodeMemberIds(memberIds);
        for (qsizetype i = 0; i < m_games.size(); ++i) {
            if (m_games.at(i).id() == active->id()) {
                m_games[i] = m_games.at(i).copyWith({.memberIdsRaw = raw});
                // Members play no part in the index, so the entry stays equal: the active count
                // goes down by one and up again. The call still keeps the rule that every change
                // to m_games is reported.
                m_index.replace(i, m_games.at(i));
                m_history.replace(i, m_games.at(i));
            }
        }
        emit changed();
    } catch (...) {
        fail(failureText(std::current_exception()));
    }
}

// If the read fails, the previous unpaid list stays and only the message changes.
void GameProvider::loadUnpaidGames()
{
    try {
        m_unpaidGames = repository().getUnpaidGames();
        emit changed();
    } catch (...) {
        fail(failureText(std::current_exception()));
    }
}

// Puts the given games under one new ticket and returns its id, or nothing when it could not be
// stored. The id is the clock in milliseconds, or one above the last id if that is larger: with a
// last id of 1000 and a clock reading 990, the new ticket is 1001.
std::optional<qint64> GameProvider::mergeGames(const QList<qint64> &gameIds)
{
    // Two tickets must never share an id (marking one paid would mark both), even
    // when they are made within one millisecond or the clock steps back.
    const qint64 ticketId = std::max(Clock::currentMSecsSinceEpoch(), m_lastTicketId + 1);
    try {
        repository().assignTicket(gameIds, ticketId);
    } catch (...) {
        fail(failureText(std::current_exception()));
        return std::nullopt;
    }
    // Raised only once the ticket is stored, so a failed attempt does not use up an id.
    m_lastTicketId = ticketId;
    loadUnpaidGames();
    return ticketId;
}

// Settles a bill from start to finish and reports how it went. A ticket is created first if the
// request has none; then settleTicket() stores and sends the payment. The request is taken by
// value, so it survives the co_await whatever the caller does with its own.
QCoro::Task<SettlementResult> GameProvider::settle(SettlementRequest request, MemberProvider *members)
{
    // The provider can be destroyed while this coroutine waits. Local variables live on in the
    // coroutine, but members do not, so this pointer is checked after the wait before any member
    // is read.
    const QPointer<GameProvider> self(this);
    SettlementResult result;
    result.ticketId = request.ticketId;
    if (!result.ticketId) {
        qDebug().noquote() << QStringLiteral("⚡ CREATING TICKET ON CONFIRM");
        result.ticketId = mergeGames(request.gameIds);
        if (!result.ticketId) {
            result.failure = m_error.value_or(QStringLiteral("ticket not created"));
            qDebug().noquote() << QStringLiteral("❌ PAYMENT ERROR: ") + result.failure;
            co_return result;
        }
        qDebug().noquote() << QStringLiteral("✅ NEW TICKET: %1").arg(*result.ticketId);
    }
    const bool khata = request.mode == LocalPaymentMode::khata;
    if (khata) {
        qDebug().noquote() << QStringLiteral("💰 KHATA MODE START");
        if (!request.member)
            qDebug().noquote() << QStringLiteral("❌ NO MEMBER FOUND");
        else
            qDebug().noquote() << QStringLiteral("👤 Adding khata to: ") + request.member->name();
    }
    // Worked out before the co_await: GCC 12 destroys temporaries made inside one twice.
    const std::optional<MemberModel> charged = khata ? request.member : std::nullopt;
    const QString mode = toText(request.mode);
    // Outside khata neither the member nor the member list is passed on, so a cash payment by a
    // known member leaves the balance alone.
    MemberProvider *const memberList = khata ? members : nullptr;
    const bool stored = co_await settleTicket(*result.ticketId, mode, charged, request.amount, memberList);
    if (!self) {
        result.failure = QStringLiteral("games gone");
        qDebug().noquote() << QStringLiteral("❌ PAYMENT ERROR: ") + result.failure;
        co_return result;
    }
    if (stored) {
        if (khata)
            qDebug().noquote() << QStringLiteral("✅ KHATA DONE");
        result.outcome = SettlementResult::Outcome::settled;
        co_return result;
    }
    // A false result has two meanings, and m_settledElsewhere, which settleTicket() resets at its
    // start, tells them apart: paid at another counter, or not stored here.
    result.failure = m_error.value_or(QString());
    if (m_settledElsewhere) {
        // Nothing is printed: the games were paid at another counter first, and the
        // lists now show them (and the member's balance) as the service has them.
        result.outcome = SettlementResult::Outcome::settledElsewhere;
        qDebug().noquote() << QStringLiteral("❌ PAYMENT REFUSED: ") + result.failure;
        co_return result;
    }
    // Nothing was stored: a receipt may not say "ADDED TO KHATA".
    result.khataNotCharged = khata && request.member.has_value();
    qDebug().noquote() << QStringLiteral("❌ PAYMENT ERROR: ") + result.failure;
    co_return result;
}

// Stores the settlement, sends it to the service and refreshes the lists. True means it was stored
// and not refused as settled elsewhere; it does not promise that the service was reached. The
// payment mode is a reference and is read only before the first co_await.
QCoro::Task<bool> GameProvider::settleTicket(qint64 ticketId, const QString &paymentMode,
                                             std::optional<MemberModel> member, double amount, MemberProvider *members)
{
    const QPointer<MemberProvider> memberList(members);
    const QPointer<GameProvider> self(this);
    m_settledElsewhere = false;
    std::optional<MemberModel> charged;
    try {
        // Gives back the member as stored after the charge, or nothing when nobody was charged. An
        // error here ends the method before anything is sent.
        charged = repository().settleTicket(ticketId, paymentMode, member ? member->id() : std::nullopt, amount);
    } catch (...) {
        fail(failureText(std::current_exception()));
        co_return false;
    }
    // Shows the new balance at once, without waiting for the service.
    if (charged && memberList)
        memberList->applyStored(*charged);
    // Told to the service before a receipt can be printed: another counter may have
    // settled these games a moment ago.
    const GameRepository::SettlementsSent sent = co_await repository().sendSettlements(ticketId);
    if (!self)
        co_return false;
    // The upload can report other tickets too; only this one decides the result.
    if (sent.settledElsewhere.contains(ticketId)) {
        m_settledElsewhere = true;
        if (memberList)
            co_await memberList->loadMembers(true);
        // Each wait is another chance for the provider to go away, so the check is repeated before
        // its members are used again.
        if (!self)
            co_return false;
        loadUnpaidGames();
        co_await loadGames();
        if (!self)
            co_return false;
        // Has to come after loadGames(), which clears m_error when it starts. Set earlier, the
        // message would be gone by the time settle() reads it.
        fail(settledElsewhereText());
        co_return false;
    }
    if (charged && memberList && sent.sent > 0) {
        // The balance as the service booked it, with anything else still on its way.
        co_await memberList->loadMembers(true);
        if (!self)
            co_return false;
    }
    // Everything owed is stored; what follows only refreshes the lists.
    loadUnpaidGames();
    co_await loadGames();
    emit changed();
    co_return true;
}

// If the read fails, the history loaded before stays in place, and the message tells why it was
// not renewed.
QCoro::Task<> GameProvider::loadTableHistory(qint64 tableId)
{
    m_isLoading = true;
    emit changed();
    m_error.reset();
    try {
        m_tableHistory = co_await repository().getTableHistory(tableId);
    } catch (...) {
        m_error = failureText(std::current_exception());
    }
    m_isLoading = false;
    emit changed();
}

// Takes the game out of all lists in memory, but neither touches the database nor emits changed();
// the caller does both.
void GameProvider::removeGameEverywhere(qint64 id)
{
    // Runs from the back because a removal shifts the later positions. Removing position 2 of 5
    // moves 3 and 4 down, and those have been looked at already.
    for (qsizetype i = m_games.size() - 1; i >= 0; --i) {
        if (m_games.at(i).id() == id) {
            m_games.removeAt(i);
            m_index.removeAt(i);
            m_history.removeAt(i);
        }
    }
    m_tableHistory.removeIf([id](const GameModel &g) { return g.id() == id; });
    // A deleted game must not stay on the unpaid list, where it could be settled.
    m_unpaidGames.removeIf([id](const GameModel &g) { return g.id() == id; });
}

// Gives the reason why a game may not be deleted, or nothing when it may. Both ways of deleting
// ask here first. Deleting a game paid on khata would leave the member's charge without the game
// it came from.
std::optional<QString> GameProvider::deleteRefusal(const GameModel &game)
{
    if (game.status() == QLatin1String("paid") && game.paymentMode() == QStringLiteral("khata"))
        return QStringLiteral("A game settled on khata cannot be deleted; correct the member's balance first.");
    return std::nullopt;
}

// The lists change only after the repository confirms the deletion. The game is a reference and is
// read again after the co_await, so the caller must keep it alive until the task has finished.
QCoro::Task<bool> GameProvider::deleteGame(const GameModel &game)
{
    if (const auto refusal = deleteRefusal(game)) {
        fail(*refusal);
        co_return false;
    }
    m_isLoading = true;
    emit changed();
    m_error.reset();
    try {
        const bool deleted = co_await repository().deleteGame(game);
        if (deleted) {
            if (game.id())
                removeGameEverywhere(*game.id());
        } else {
            m_error = QStringLiteral("Delete failed (check internet)");
        }
        // Cleared before the notice so that no observer is left showing a load.
        m_isLoading = false;
        emit changed();
        co_return deleted;
    } catch (...) {
        m_error = failureText(std::current_exception());
        m_isLoading = false;
        emit changed();
        co_return false;
    }
}

// Deletes the game from the local database alone. A game without an id is ignored without a
// message; a refused or failed deletion leaves the lists as they are.
void GameProvider::deleteLocalOnly(const GameModel &game)
{
    if (!game.id())
        return;
    if (const auto refusal = deleteRefusal(game)) {
        fail(*refusal);
        return;
    }
    try {
        repository().deleteLocalGame(*game.id());
        removeGameEverywhere(*game.id());
        refreshPendingCount();
        emit changed();
    } catch (...) {
        fail(failureText(std::current_exception()));
    }
}

QString GameProvider::settledElsewhereText()
{
    return QStringLiteral("Already settled at another counter");
}

// Sends waiting settlements and touches the lists only when some ticket turns out to be settled
// elsewhere. Errors from the upload are not caught here but reach whoever awaits the task, such as
// syncAllChanges().
QCoro::Task<> GameProvider::sendSettlements()
{
    const QPointer<GameProvider> self(this);
    const GameRepository::SettlementsSent sent = co_await repository().sendSettlements();
    if (!self || sent.settledElsewhere.isEmpty())
        co_return;
    m_error = settledElsewhereText();
    loadUnpaidGames();
    setGames(repository().getLocalGames());
    emit changed();
    // Emitted after the lists are reloaded, so a receiver that looks at them finds the new state.
    emit ticketsSettledElsewhere(sent.settledElsewhere);
}

// Sends finished games first and their settlements second. A call made while any synchronisation
// is running returns at once and changes nothing.
QCoro::Task<> GameProvider::syncPending()
{
    if (m_isSyncing)
        co_return;
    m_isSyncing = true;
    m_error.reset();
    emit changed();
    try {
        int sent = co_await repository().syncPending();
        const GameRepository::SettlementsSent settled = co_await repository().sendSettlements();
        // Games and settlements count together: no games but one settlement gives 1, and the
        // message about nothing being synced is not shown.
        sent += settled.sent;
        if (!settled.settledElsewhere.isEmpty()) {
            loadUnpaidGames();
            emit ticketsSettledElsewhere(settled.settledElsewhere);
        }
        setGames(repository().getLocalGames());
        refreshPendingCount();
        // A ticket settled elsewhere matters more than an empty upload, so it is tested first.
        if (!settled.settledElsewhere.isEmpty())
            m_error = settledElsewhereText();
        else if (sent == 0)
            m_error = QStringLiteral("No games synced (check internet)");
    } catch (...) {
        m_error = failureText(std::current_exception());
    }
    m_isSyncing = false;
    emit changed();
}

// Emits changed() only when one of the two counts differs, so frequent calls cause no needless
// redraws. A failed count is logged and the old numbers stay.
void GameProvider::refreshPendingChanges()
{
    try {
        const int count = pendingChanges::count();
        const int refused = pendingChanges::refused();
        if (count != m_pendingChangeCount || refused != m_refusedChangeCount) {
            m_pendingChangeCount = count;
            m_refusedChangeCount = refused;
            emit changed();
        }
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("[SYNC] Pending changes not counted: %1").arg(QString::fromUtf8(e.what()));
    }
}

QStringList GameProvider::takeSyncNotices()
{
    try {
        return pendingChanges::takeNewNotices();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[SYNC] Notices not read: %1").arg(QString::fromUtf8(e.what()));
        return {};
    }
}

QStringList GameProvider::recentSyncNotices() const
{
    try {
        return pendingChanges::recentNotices(5);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[SYNC] Notices not read: %1").arg(QString::fromUtf8(e.what()));
        return {};
    }
}

// Runs the full synchronisation and names its outcome. Busy means that another one was running,
// either at the start or when syncAll() declined; in the second case the games and settlements
// were already sent.
QCoro::Task<GameProvider::SyncOutcome> GameProvider::syncAllChanges()
{
    if (m_isSyncing || SyncService::instance().isBusy())
        co_return SyncOutcome::Busy;
    m_isSyncing = true;
    m_error.reset();
    emit changed();
    SyncOutcome outcome = SyncOutcome::Synced;
    try {
        if (!co_await ConnectivityService::instance().isConnected()) {
            outcome = SyncOutcome::Offline;
        } else {
            // The full synchronisation pulls games; the finished ones go up first,
            // and the settlements that wait for them.
            co_await repository().syncPending();
            // Uses this class's own method rather than the repository's, so tickets settled
            // elsewhere are also announced.
            co_await sendSettlements();
            if (!co_await SyncService::instance().syncAll())
                outcome = SyncOutcome::Busy;
        }
    } catch (...) {
        m_error = failureText(std::current_exception());
        outcome = SyncOutcome::Failed;
    }
    // Runs after every outcome, even offline or after an error, because part of the work may have
    // been written by then. An error here turns the outcome into Failed.
    try {
        setGames(repository().getLocalGames());
        refreshPendingCount();
        m_pendingChangeCount = pendingChanges::count();
        m_refusedChangeCount = pendingChanges::refused();
    } catch (...) {
        m_error = failureText(std::current_exception());
        outcome = SyncOutcome::Failed;
    }
    m_isSyncing = false;
    emit changed();
    co_return outcome;
}

void GameProvider::clearError()
{
    m_error.reset();
    emit changed();
}

// ── Live queries ───────────────────────────────────────────────────────────────

double GameProvider::todaySales() const
{
    // Every card asks once a second, and a local date-time costs microseconds to
    // make; the bounds of today are worked out once a day and compared in ms.
    const qint64 ms = Clock::isFixed() ? Clock::currentMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    // Today runs from its start up to, but not including, the start of tomorrow. The lower bound
    // also catches a clock that is set back. Tomorrow's start is asked for by date instead of
    // adding 24 hours, since a day with a clock change is shorter or longer.
    if (ms < m_todayStartMs || ms >= m_todayEndMs) {
        const QDateTime now = Clock::now();
        m_today = now.date();
        m_todayStartMs = m_today.startOfDay().toMSecsSinceEpoch();
        m_todayEndMs = m_today.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    return m_index.salesOn(m_today);
}

// ── Selection and keyboard triggers ────────────────────────────────────────────

void GameProvider::setSelectedTable(qint64 tableId)
{
    m_selectedTableId = tableId;
    emit changed();
}

void GameProvider::clearSelectedTable()
{
    m_selectedTableId.reset();
    emit changed();
}

// Creates a table's trigger object on first use and returns the same one afterwards. The provider
// is its parent and deletes it, so callers must not.
TableTriggers *GameProvider::triggersFor(qint64 tableId)
{
    TableTriggers *&triggers = m_triggers[tableId];
    if (!triggers)
        triggers = new TableTriggers(this);
    return triggers;
}

// Reports the request in two ways: m_startTrigger keeps it until clearStartTrigger(), and the
// table's own trigger object signals it once. A table that never called triggersFor() has no such
// object and gets only the first.
void GameProvider::triggerStartFromShortcut(qint64 tableId)
{
    m_startTrigger = tableId;
    emit changed();
    if (TableTriggers *triggers = m_triggers.value(tableId))
        emit triggers->startRequested();
}

void GameProvider::clearStartTrigger()
{
    m_startTrigger.reset();
    emit changed();
}

// Both ids are set before changed(), so an observer never sees a new table paired with the
// previous member.
void GameProvider::triggerAssignMember(qint64 tableId, qint64 memberId)
{
    m_assignMemberTableId = tableId;
    m_assignMemberId = memberId;
    emit changed();
    if (TableTriggers *triggers = m_triggers.value(tableId))
        emit triggers->assignMemberRequested(memberId);
}

// Clears both ids together, without emitting changed().
void GameProvider::clearAssignMemberTrigger()
{
    m_assignMemberTableId.reset();
    m_assignMemberId.reset();
}
