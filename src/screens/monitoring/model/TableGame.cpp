#include "screens/monitoring/model/TableGame.h"

#include "core/Clock.h"
#include "core/format/Money.h"
#include "core/format/Format.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableTriggers.h"
#include "screens/monitoring/model/SelectedCanteenItem.h"
#include "screens/monitoring/model/TableCardMemory.h"

#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

TableGame::TableGame(const TableModel &table, const MonitoringProviders &providers, TableCardMemory *memory,
                     QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_providers(providers)
    , m_memory(memory)
{
    GameProvider *games = m_providers.games;
    connect(games, &GameProvider::changed, this, &TableGame::onGamesChanged);
    if (m_providers.pricelists)
        connect(m_providers.pricelists, &PricelistProvider::changed, this, &TableGame::onPricelistsChanged);
    // Only this table's requests reach here, each once.
    TableTriggers *triggers = games->triggersFor(tableId());
    connect(triggers, &TableTriggers::startRequested, this, &TableGame::onStartRequested);
    connect(triggers, &TableTriggers::assignMemberRequested, this, &TableGame::onAssignMemberRequested);
    onPricelistsChanged();
}

// ── Observing ────────────────────────────────────────────────────────────────

void TableGame::onGamesChanged()
{
    GameProvider *games = m_providers.games;
    if (m_running && !m_busy && m_currentGameId && !games->isLoading() && !games->isTableActive(tableId())) {
        // The stored game is over (stopped from elsewhere, or removed): the card
        // shows what the store holds, and a stop from here can no longer bill it.
        qDebug().noquote() << QStringLiteral("[GAME] Table %1: game %2 is no longer running; the card is idle")
                                  .arg(tableId())
                                  .arg(*m_currentGameId);
        m_stoppedGameId = m_currentGameId;
        resetToIdle();
    }
    if (!m_running && !m_busy && !games->isLoading()) {
        if (m_waitingForGames)
            restore();
        else if (m_restoreDone && games->isTableActive(tableId()))
            restore(); // the game arrived after the first look (a late load, another card's start)
    }
}

void TableGame::onPricelistsChanged()
{
    const QList<PriceListModel> rules = m_providers.pricelists ? m_providers.pricelists->pricelists()
                                                               : QList<PriceListModel>();
    // A chosen rule that has gone from the club's list is no choice any more.
    if (m_selectedPricelist) {
        const auto still = std::find_if(rules.begin(), rules.end(),
                                        [&](const PriceListModel &r) { return r.id() == m_selectedPricelist->id(); });
        m_selectedPricelist = still == rules.end() ? std::nullopt : std::optional<PriceListModel>(*still);
    }
    if (!m_selectedPricelist && !rules.isEmpty())
        m_selectedPricelist = rules.first();
    emit selectionChanged();
}

// ── Keyboard requests ────────────────────────────────────────────────────────
// The request stays recorded in GameProvider until the table's game takes it;
// one that finds the table in the wrong state is left there, and never acted on
// later.

void TableGame::onStartRequested()
{
    GameProvider *games = m_providers.games;
    if (games->startTrigger() != tableId() || m_running)
        return;
    games->clearStartTrigger();
    QTimer::singleShot(0, this, [this] {
        if (!m_running)
            start();
    });
}

void TableGame::onAssignMemberRequested()
{
    if (!m_running)
        return;
    QTimer::singleShot(0, this, [this] {
        GameProvider *games = m_providers.games;
        if (games->assignMemberTableId() != tableId() || !m_running)
            return;
        const auto memberId = games->assignMemberId();
        if (memberId && m_providers.members)
            if (const auto member = m_providers.members->getById(*memberId))
                attachMember(*member);
        games->clearAssignMemberTrigger();
    });
}

// ── Restore ──────────────────────────────────────────────────────────────────

void TableGame::restoreOnCreation()
{
    if (m_running)
        return;
    m_providers.games->loadSession(tableId());
    m_waitingForGames = true;
    if (!m_providers.games->isLoading())
        restore();
    // Otherwise the games are on their way; onGamesChanged restores when they land.
}

void TableGame::restore()
{
    m_waitingForGames = false;
    m_restoreDone = true;
    if (m_running)
        return;
    const QList<GameModel> games = m_providers.games->games();
    std::optional<GameModel> oldest;
    for (const GameModel &game : games)
        if (game.tableId() == tableId() && !game.endTime())
            oldest = game; // newest first: the last one found is the oldest
    // A game this card stopped but could not close in the store is not taken up again.
    if (!oldest || !oldest->startTime() || (m_stoppedGameId && oldest->id() == m_stoppedGameId))
        return;
    const auto start = format::parseGameTime(*oldest->startTime());
    if (!start)
        return;

    beginRunning(*start, oldest->gameType(), oldest->playerMode(), oldest->pricePerMinute(), oldest->id());
    // The member of the running game comes back with it: from the card this one
    // replaces, or from the running session's preferences after a restart. Its
    // canteen lines are in the store, written with the stock they took out.
    if (m_memory && m_currentGameId) {
        if (const auto kept = m_memory->take(tableId(), *m_currentGameId))
            m_member = kept->member;
    }
    if (m_currentGameId) {
        if (const auto kept = m_providers.games->runningExtras(tableId(), *m_currentGameId)) {
            if (!m_member)
                m_member = kept->member;
            // An older version kept the lines with the member: they move to the store once.
            m_providers.games->adoptKeptCanteen(tableId(), *kept);
        }
    }
    reloadCanteen();
    if (m_providers.games->getGameCount(tableId()) == 0)
        m_providers.games->startSession(tableId(), m_gameType, m_rate, m_modeLabel);
    emit runningChanged();
}

void TableGame::beginRunning(const QDateTime &startedAt, const QString &gameType, const QString &modeLabel, double rate,
                             std::optional<qint64> gameId)
{
    m_running = true;
    m_startedAt = startedAt;
    m_startedAtMs = startedAt.toMSecsSinceEpoch();
    m_gameType = gameType;
    m_modeLabel = modeLabel;
    m_rate = rate;
    m_member.reset();
    m_canteen.clear();
    m_currentGameId = gameId;
    m_timeLimitReached = false;
    m_blinkOn = false;
    m_lastBeepSlot = -1;
}

// ── Actions ──────────────────────────────────────────────────────────────────

void TableGame::selectPricelist(const PriceListModel &rule)
{
    m_selectedPricelist = rule;
    emit selectionChanged();
}

void TableGame::selectMode(PlayerMode mode)
{
    m_selectedMode = mode;
    emit selectionChanged();
}

bool TableGame::start()
{
    if (m_running || m_busy || !m_selectedPricelist)
        return false;
    GameProvider *games = m_providers.games;
    QDateTime now = Clock::now();
    now = now.addMSecs(-now.time().msec()); // the stored start has whole seconds; so does the clock
    const QString stamp = GameProvider::formatTime(now);
    const PriceListModel rule = *m_selectedPricelist;
    const QString gameType = rule.gameType();
    const QString modeLabel = toText(m_selectedMode);
    const double rate = GameProvider::gameRate(rule.cost(), m_selectedMode);

    // The record first: a clock must never run with no game stored behind it.
    const GameModel game({.tableId = tableId(),
                          .snookerClubId = m_table.snookerClubId(),
                          .gameType = gameType,
                          .playerMode = modeLabel,
                          .startTime = stamp,
                          .pricePerMinute = rate,
                          .isSynced = 0,
                          .status = QStringLiteral("unpaid")});
    const QPointer<TableGame> self(this);
    m_busy = true;
    const auto stored = games->createGame(game);
    if (!self)
        return false;
    m_busy = false;
    if (!stored || !stored->id()) {
        const QString why = games->error().value_or(tr("the game could not be saved"));
        qWarning().noquote() << QStringLiteral("[GAME START] FAILED to save game locally: ") + why;
        emit failed(tr("Game not started: %1").arg(why));
        return false;
    }

    beginRunning(now, gameType, modeLabel, rate, stored->id());
    m_restoreDone = true; // a game started here needs no restoring
    qDebug().noquote() << QStringLiteral("[GAME START] Table=%1 localId=%2 serverId=%3 time=%4")
                              .arg(tableId())
                              .arg(*stored->id())
                              .arg(stored->serverId() ? QString::number(*stored->serverId()) : QStringLiteral("null"))
                              .arg(stamp);

    m_busy = true;
    if (games->getGameCount(tableId()) > 0)
        games->addGame(tableId(), m_gameType, m_rate, m_modeLabel);
    else
        games->startSession(tableId(), m_gameType, m_rate, m_modeLabel);
    if (!self)
        return true;
    m_busy = false;
    remember();
    emit runningChanged();
    return true;
}

bool TableGame::stop()
{
    if (!m_running || m_busy)
        return false;
    GameProvider *games = m_providers.games;
    const qint64 id = tableId();
    // The bill takes the lines the store holds for the game: every sale into it was
    // written there with its stock, whatever this card has seen.
    const QList<GameProduct> products = m_currentGameId ? games->canteenLines(*m_currentGameId) : QList<GameProduct>();
    qint64 canteenPaisa = 0;
    for (const GameProduct &line : products)
        canteenPaisa += money::linePaisa(line.unitCost(), line.quantity());
    const double canteen = money::toRupees(canteenPaisa);
    const double sessionCost = games->getTotalCost(id);
    const double total = games->chargeAtStop(id, products);
    const QString endStamp = GameProvider::formatTime(Clock::now());
    const QString gameIdText = m_currentGameId ? QString::number(*m_currentGameId) : QStringLiteral("null");
    qDebug().noquote() << QStringLiteral("[GAME STOP] Table=%1 localId=%2 endTime=%3 totalPrice=%4")
                              .arg(id)
                              .arg(gameIdText, endStamp)
                              .arg(total, 0, 'g', 15);

    QList<qint64> memberIds;
    if (m_member && m_member->id())
        memberIds.append(*m_member->id());

    const QPointer<TableGame> self(this);
    if (!m_currentGameId) {
        qWarning().noquote() << QStringLiteral("[GAME STOP] WARNING: _currentGameId is null — endGame skipped!");
    } else {
        m_busy = true;
        const bool ended = games->endGame(endStamp, *m_currentGameId, GameModel::encodeMemberIds(memberIds),
                                          GameModel::encodeProducts(products), total);
        if (!self)
            return ended;
        if (!ended) {
            m_busy = false;
            const QString why = games->error().value_or(tr("the game could not be saved"));
            qWarning().noquote() << QStringLiteral("[GAME STOP] ERROR updating SQLite: ") + why;
            if (games->isTableActive(id)) {
                // Nothing was written: the game runs on, with its bill, so the
                // staff can stop it again.
                emit failed(tr("Game not stopped: %1").arg(why));
                return false;
            }
            // Ended already (from elsewhere): its bill stands as it was stored, and
            // the card and the session follow the store.
            m_stoppedGameId = m_currentGameId;
            resetToIdle();
            games->clearSession(id);
            return false;
        }
        qDebug().noquote()
            << QStringLiteral("[GAME STOP] SQLite updated with members/products. localId=%1").arg(*m_currentGameId);
    }

    // Until the card is idle, the store's notices are about this stop.
    m_busy = true;
    games->finalizeSession(id);
    // The store's list now; the one pull of the service comes at the end.
    games->reloadLocalGames();
    if (!self)
        return true;

    QVariantList memberList;
    for (qint64 m : std::as_const(memberIds))
        memberList.append(m);
    GameProvider::log(QStringLiteral("END GAME FINAL"),
                      {{QStringLiteral("tableId"), id},
                       {QStringLiteral("gameTypes"), games->getGameTypes(id)},
                       {QStringLiteral("gameCount"), games->getGameCount(id)},
                       {QStringLiteral("sessionTotalCost"), sessionCost},
                       {QStringLiteral("canteenTotal"), canteen},
                       {QStringLiteral("members"), memberList},
                       {QStringLiteral("productsCount"), int(products.size())},
                       {QStringLiteral("finalTotalPrice"), total},
                       {QStringLiteral("startedAt"), m_startedAt ? QVariant(m_startedAt->toString()) : QVariant()},
                       {QStringLiteral("endedAt"), endStamp}});

    m_stoppedGameId = m_currentGameId;
    m_busy = false;
    resetToIdle();

    games->clearSession(id);
    games->loadGames();
    games->loadUnpaidGames();
    qDebug().noquote() << QStringLiteral("[GAME STOP] COMPLETE FLOW DONE ✅");
    return true;
}

void TableGame::addGame(const PriceListModel &rule, PlayerMode mode)
{
    if (!m_running)
        return;
    m_providers.games->addGame(tableId(), rule.gameType(), GameProvider::gameRate(rule.cost(), mode), toText(mode));
}

bool TableGame::attachCanteenItems(const QList<SelectedCanteenItem> &items)
{
    if (!m_running || !m_currentGameId)
        return false;
    if (items.isEmpty())
        return true;
    // One write: the stock goes out and the lines join this game, or neither.
    if (!m_providers.products || !m_providers.products->sellToGame(*m_currentGameId, items)) {
        const QString why = m_providers.products
                                ? m_providers.products->error().value_or(tr("the sale could not be saved"))
                                : tr("the canteen is not available");
        qWarning().noquote()
            << QStringLiteral("[GAME] Canteen items for table %1 not added: %2").arg(tableId()).arg(why);
        emit failed(tr("Items not added: %1").arg(why));
        return false;
    }
    reloadCanteen();
    emit billChanged();
    return true;
}

void TableGame::reloadCanteen()
{
    m_canteen.clear();
    if (!m_currentGameId)
        return;
    for (const GameProduct &line : m_providers.games->canteenLines(*m_currentGameId))
        m_canteen.append({ProductModel({.id = line.productId(),
                                        .snookerClubId = m_table.snookerClubId(),
                                        .name = line.name(),
                                        .cost = line.unitCost()}),
                          line.quantity()});
}

bool TableGame::attachMember(const MemberModel &member)
{
    if (!m_running)
        return false;
    m_member = member;
    remember();
    emit billChanged();
    return true;
}

void TableGame::resetToIdle()
{
    m_running = false;
    m_startedAt.reset();
    m_member.reset();
    m_canteen.clear();
    m_currentGameId.reset();
    m_timeLimitReached = false;
    m_blinkOn = false;
    if (m_memory)
        m_memory->forget(tableId());
    emit runningChanged();
}

void TableGame::remember()
{
    if (!m_running || !m_currentGameId)
        return;
    // The canteen lines are in the store already; only the member is kept here.
    if (m_memory)
        m_memory->put(tableId(), {.gameId = *m_currentGameId, .member = m_member, .canteenItems = {}});
    m_providers.games->keepRunningExtras(tableId(),
                                         {.gameId = *m_currentGameId, .member = m_member, .canteenItems = {}});
}

// ── Tick ─────────────────────────────────────────────────────────────────────

void TableGame::tick(qint64 nowMs)
{
    if (!m_running || !m_startedAt)
        return;
    const int limit = m_table.defaultMinutes().value_or(0);
    if (limit > 0) {
        const qint64 elapsed = std::max<qint64>(0, (nowMs - m_startedAtMs) / 1000);
        if (elapsed / 60 >= limit) {
            // Beeps at the limit and at every whole ten seconds after it; a late tick
            // still gives the beep of the ten seconds it landed in.
            const qint64 slot = elapsed / 10;
            if (!m_timeLimitReached) {
                m_timeLimitReached = true;
                m_lastBeepSlot = slot;
                emit alert();
            } else if (slot > m_lastBeepSlot) {
                m_lastBeepSlot = slot;
                emit alert();
            }
        }
    }
    if (m_timeLimitReached)
        m_blinkOn = !m_blinkOn;
}
