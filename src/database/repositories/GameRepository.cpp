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
#include "database/sync/ServiceRestore.h"
#include "database/dao/DaoSql.h"
#include "database/dao/DeletionMarkDao.h"
#include "database/dao/GameDao.h"
#include "database/dao/GameLineDao.h"
#include "database/dao/MemberChangeDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/SettlementDao.h"
#include "database/dao/SyncNoticeDao.h"
#include "database/dao/TableDao.h"
#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/ServerItem.h"
#include "database/repositories/TableRepository.h"
#include "services/GameService.h"
#include "services/GameUpload.h"
#include "services/ServicePage.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QtDebug>

#include <cmath>

namespace {

// The entity in the keys of games' first sends.
const QString kKeyEntity = QStringLiteral("game");

// After the service lost records, games and settlements name tables, members and
// products by the ids those lists' full pull gives them: they wait for it.
bool listsStillRestoring()
{
    for (const char *list : {"tables", "members", "products"})
        if (serviceRestore::isRestoring(QLatin1String(list)))
            return true;
    return false;
}

} // namespace

namespace {

const QString kServiceRefs = QStringLiteral("service");

bool namesServiceIds(const QVariantMap &item)
{
    return item.value(QStringLiteral("refs")).toString() == kServiceRefs;
}

// The local rows holding service ids, looked up once per list: a long history names
// the same few tables, members and products over and over.
class LocalIds
{
public:
    std::optional<qint64> table(qint64 serverId) { return find(m_tables, TableDao::instance(), serverId); }
    std::optional<qint64> member(qint64 serverId) { return find(m_members, MemberDao::instance(), serverId); }
    std::optional<qint64> product(qint64 serverId) { return find(m_products, ProductDao::instance(), serverId); }
    void keptTable(qint64 serverId, qint64 localId) { m_tables.insert(serverId, localId); }

private:
    template <typename Dao>
    static std::optional<qint64> find(QHash<qint64, std::optional<qint64>> &known, const Dao &dao, qint64 serverId)
    {
        const auto it = known.constFind(serverId);
        if (it != known.cend())
            return *it;
        const std::optional<qint64> id = dao.localIdOf(serverId);
        known.insert(serverId, id);
        return id;
    }
    QHash<qint64, std::optional<qint64>> m_tables, m_members, m_products;
};

// An id in a service list: a JSON number (or its text), none otherwise.
std::optional<qint64> idIn(const QVariant &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return qint64(d);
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
        qDebug().noquote()
            << QStringLiteral("[GAME] Canteen lines of game %1 joined its bill after it ended elsewhere").arg(gameId);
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
    // the writes would leave games paid on khata and the member never charged, or a
    // settlement the service never hears of.
    QSqlDatabase db = DatabaseHelper::instance().database();
    daosql::run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (SettlementDao::instance().byTicket(ticketId))
            throw DatabaseError(QStringLiteral("[DB] Ticket %1 is settled already").arg(ticketId));
        m_dao.markTicketPaid(paymentMode, ticketId);
        const qint64 paisa = std::llround(amount * 100.0);
        std::optional<MemberModel> charged;
        if (memberId) {
            const auto row = MemberDao::instance().getLiveById(*memberId);
            if (!row)
                throw DatabaseError(
                    QStringLiteral("[DB] Member %1 is not in the store; nothing charged").arg(*memberId));
            // The debit travels with the settlement, never on its own: the service
            // books both at once or neither. The balance grows from what the store
            // holds now, not from a copy read when the ticket was opened.
            MemberChangeDao::instance().add(*memberId, QStringLiteral("debit"), paisa,
                                            QStringLiteral("Khata: ticket #%1").arg(ticketId), ticketId);
            charged = row->copyWith(
                {.currentBalance = double(std::llround(row->currentBalance() * 100.0) + paisa) / 100.0,
                 .updatedAt = format::isoTimestamp(Clock::now())});
            MemberDao::instance().update(*charged);
        }
        SettlementDao::instance().add(
            Settlement{.ticketId = ticketId,
                       .paymentMode = paymentMode,
                       .memberId = memberId,
                       .amountPaisa = paisa,
                       .idempotencyKey = idempotency::keyFor(QStringLiteral("settlement"), ticketId)});
        daosql::run(QStringLiteral("COMMIT"));
        return charged;
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

namespace {

const QString kSettledElsewhere = QStringLiteral("Already settled at another counter");

// The service will not take the game as it stands (400, 422): it is marked refused with
// the reason, the staff are told, and it is not sent again until it changes.
void refuseGame(qint64 id, const GameModel &sent, const QString &reason)
{
    qDebug().noquote() << QStringLiteral("[SYNC ERROR] Game %1 refused by the service: %2").arg(id).arg(reason);
    daosql::inTransaction([&] {
        // A change made while it was on its way is new: it is sent as ever.
        const auto now = GameDao::instance().getById(id);
        if (!now || *now != sent)
            return;
        SyncNoticeDao::instance().refuse(QStringLiteral("games"), id, reason);
        const auto table = TableDao::instance().getById(sent.tableId());
        QString why = reason.trimmed();
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        SyncNoticeDao::instance().add(
            QStringLiteral("The service refused the game started %1 on %2: %3 It stays on this counter and is sent "
                           "again when it changes.")
                .arg(sent.startTime().value_or(QString()),
                     table ? table->tableName() : QStringLiteral("a table removed since"), why));
    });
}

bool isSettledElsewhere(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    return api && api->status() == 409;
}

QVariantMap settlementIn(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    return api ? api->answer().value(QStringLiteral("settlement")).toMap() : QVariantMap();
}

std::optional<qint64> integerIn(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QLatin1String(key));
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QCoro::Task<GameRepository::SettlementsSent> GameRepository::sendSettlements(std::optional<qint64> onlyTicket)
{
    SettlementsSent result;
    try {
        QList<Settlement> waiting = SettlementDao::instance().pending();
        if (onlyTicket)
            waiting.removeIf([&](const Settlement &s) { return s.ticketId != *onlyTicket; });
        if (waiting.isEmpty() || listsStillRestoring() || !co_await m_connectivity.isConnected())
            co_return result;
        for (const Settlement &s : waiting) {
            // The service settles games it has, as they ended: those not sent yet (or
            // changed since) go first, as unpaid while this settlement waits.
            const QList<GameModel> ticketGames = m_dao.getByTicketId(s.ticketId);
            if (ticketGames.isEmpty()) {
                // Its games took another counter's settlement before this run (a pull or
                // an earlier upload did): ours can never be sent, and its debit goes.
                applySettledElsewhere(s.ticketId, {});
                result.settledElsewhere.append(s.ticketId);
                continue;
            }
            for (const GameModel &game : ticketGames) {
                if (!game.serverId() || game.isSynced() == 0)
                    co_await uploadGame(game);
            }
            const auto now = SettlementDao::instance().byTicket(s.ticketId);
            if (!now || now->state != QLatin1String("pending"))
                continue; // another sender dealt with it meanwhile
            // A game the service refused to take back to unpaid was settled at another
            // counter, and the upload took that settlement over.
            std::optional<GameModel> takenOver;
            for (const GameModel &game : ticketGames) {
                const auto stored = m_dao.getById(*game.id());
                if (stored && stored->ticketId() != s.ticketId && stored->status() == QLatin1String("paid")) {
                    takenOver = stored;
                    break;
                }
            }
            if (takenOver) {
                applySettledElsewhere(
                    s.ticketId,
                    QVariantMap{
                        {QStringLiteral("ticket_id"),
                         takenOver->ticketId() ? QVariant(*takenOver->ticketId()) : QVariant()},
                        {QStringLiteral("payment_mode"),
                         takenOver->paymentMode() ? QVariant(*takenOver->paymentMode()) : QVariant()},
                        {QStringLiteral("game_ids"), QVariantList{QVariant(takenOver->serverId().value_or(0))}}});
                result.settledElsewhere.append(s.ticketId);
                continue;
            }
            QList<qint64> gameIds;
            bool ready = true;
            for (const GameModel &game : m_dao.getByTicketId(s.ticketId)) {
                if (!game.serverId() || game.isSynced() == 0)
                    ready = false;
                else
                    gameIds.append(*game.serverId());
            }
            std::optional<qint64> memberServerId;
            if (s.memberId) {
                const auto member = MemberDao::instance().getById(*s.memberId);
                memberServerId = member ? member->serverId() : std::nullopt;
                ready = ready && memberServerId.has_value();
            }
            if (!ready || gameIds.isEmpty()) {
                qDebug().noquote()
                    << QStringLiteral("[SYNC] settlement of ticket %1 waits for its games or member").arg(s.ticketId);
                continue;
            }
            try {
                const QVariantMap answer = co_await m_service.settle(s.ticketId, s.paymentMode, gameIds, memberServerId,
                                                                     double(s.amountPaisa) / 100.0, s.idempotencyKey);
                applySettled(s.ticketId, answer);
                ++result.sent;
            } catch (const std::exception &e) {
                if (isSettledElsewhere(e)) {
                    applySettledElsewhere(s.ticketId, settlementIn(e));
                    result.settledElsewhere.append(s.ticketId);
                    continue;
                }
                if (entitysync::isTransportFailure(e))
                    throw;
                // Kept to be sent again: dropping it would leave the games paid here
                // and unpaid there.
                qDebug().noquote()
                    << QStringLiteral("[SYNC ERROR] settlement of ticket %1: %2").arg(s.ticketId).arg(describe(e));
            }
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC ERROR] settlements: %1 (kept for the next run)").arg(describe(e));
    }
    co_return result;
}

void GameRepository::applySettled(qint64 ticketId, const QVariantMap &answer)
{
    daosql::inTransaction([&] {
        SettlementDao::instance().markSent(ticketId);
        const auto debit = MemberChangeDao::instance().debitOfTicket(ticketId);
        if (!debit || debit->state != QLatin1String("pending"))
            return;
        MemberChangeDao::instance().markSent(debit->id);
        const QVariantMap member = answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("member")).toMap();
        bool ok = false;
        const double balance = member.value(QStringLiteral("current_balance")).toString().toDouble(&ok);
        const auto row = MemberDao::instance().getById(debit->memberId);
        if (!row || !ok || !std::isfinite(balance))
            return;
        // The service's balance with the debit in it, and what is still on its way from here.
        const qint64 shown = std::llround(balance * 100.0) + MemberChangeDao::instance().pendingPaisa(debit->memberId);
        QVariantMap map = row->toJson();
        map.insert(QStringLiteral("current_balance"), double(shown) / 100.0);
        const QVariant history = member.value(QStringLiteral("history_log"));
        if (history.metaType().id() == QMetaType::QVariantList)
            map.insert(
                QStringLiteral("history_log"),
                QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromVariantList(history.toList())).toJson(QJsonDocument::Compact)));
        map.insert(QStringLiteral("updated_at"), format::isoTimestamp(Clock::now()));
        MemberDao::instance().update(MemberModel::fromJson(map));
    });
}

void GameRepository::applySettledElsewhere(qint64 ticketId, const QVariantMap &settlement)
{
    qDebug().noquote() << QStringLiteral("[SYNC] ticket %1 was settled at another counter first; taken as the "
                                         "service has it")
                              .arg(ticketId);
    daosql::inTransaction([&] {
        const auto ours = SettlementDao::instance().byTicket(ticketId);
        if (!ours || ours->state != QLatin1String("pending"))
            return;
        SettlementDao::instance().markRefused(ticketId, kSettledElsewhere);
        // Our debit was never booked: the member owes what the service says.
        if (const auto debit = MemberChangeDao::instance().debitOfTicket(ticketId);
            debit && debit->state == QLatin1String("pending")) {
            MemberChangeDao::instance().markRefused(debit->id, kSettledElsewhere);
            if (const auto row = MemberDao::instance().getById(debit->memberId))
                MemberDao::instance().update(row->copyWith(
                    {.currentBalance = double(std::llround(row->currentBalance() * 100.0) - debit->amountPaisa) / 100.0,
                     .updatedAt = format::isoTimestamp(Clock::now())}));
        }
        QSet<qint64> settledThere;
        for (const QVariant &id : settlement.value(QStringLiteral("game_ids")).toList())
            settledThere.insert(id.toLongLong());
        const std::optional<QString> mode = settlement.value(QStringLiteral("payment_mode")).isNull()
                                                ? std::nullopt
                                                : std::optional<QString>(
                                                    settlement.value(QStringLiteral("payment_mode")).toString());
        const std::optional<qint64> theirTicket = integerIn(settlement, "ticket_id");
        for (const GameModel &game : m_dao.getByTicketId(ticketId)) {
            if (game.serverId() && settledThere.contains(*game.serverId()))
                m_dao.setSettlementFromService(*game.id(), QStringLiteral("paid"), mode, theirTicket);
            else // sent up unpaid while our settlement waited, and so it is there
                m_dao.setSettlementFromService(*game.id(), QStringLiteral("unpaid"), std::nullopt, game.ticketId());
        }
    });
}

void GameRepository::assignTicket(const QList<qint64> &gameIds, qint64 ticketId)
{
    m_dao.assignTicket(gameIds, ticketId);
}

void GameRepository::deleteLocalGame(qint64 id)
{
    // Its first send may have reached the service with the answer lost: the mark keeps
    // the service's copy, if there is one, from coming back with the next pull.
    daosql::inTransaction([&] {
        const auto game = m_dao.getById(id);
        if (game && !game->serverId())
            DeletionMarkDao::instance().add(kKeyEntity, m_dao.recordKeyOf(id, kKeyEntity));
        m_dao.deleteGame(id);
    });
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

std::optional<GameUpload> GameRepository::uploadOf(const GameModel &game, QString *waiting) const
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
    if (!game.id() || !m_dao.refsOf(*game.id()))
        return upload; // an older counter's game, as it came

    // Local ids mean nothing to another counter, nor to this one after a reinstall.
    upload.refs = kServiceRefs;
    const auto table = TableDao::instance().getById(game.tableId());
    if (!table || !table->serverId()) {
        *waiting = QStringLiteral("table %1 is not on the service yet").arg(game.tableId());
        return std::nullopt;
    }
    upload.tableId = *table->serverId();
    upload.memberIds.clear();
    for (const qint64 id : game.memberIdsList()) {
        const auto member = MemberDao::instance().getById(id);
        if (!member) {
            // Removed here, so removed from the service too: nobody to name.
            qDebug().noquote() << QStringLiteral("[SYNC] game %1 names member %2, who is gone; sent without them")
                                      .arg(*game.id())
                                      .arg(id);
            continue;
        }
        if (!member->serverId()) {
            *waiting = QStringLiteral("member %1 is not on the service yet").arg(id);
            return std::nullopt;
        }
        upload.memberIds.append(*member->serverId());
    }
    for (GameUpload::Product &line : upload.products) {
        if (line.productId == 0)
            continue;
        const auto product = ProductDao::instance().getById(line.productId);
        if (!product) {
            line.productId = 0; // gone: the line keeps its name and price
            continue;
        }
        if (!product->serverId()) {
            *waiting = QStringLiteral("product %1 is not on the service yet").arg(line.productId);
            return std::nullopt;
        }
        line.productId = *product->serverId();
    }
    return upload;
}

bool GameRepository::namesUnknownRecords(const QList<QVariantMap> &items) const
{
    LocalIds ids;
    for (const QVariantMap &item : items) {
        if (!namesServiceIds(item))
            continue;
        if (!ids.table(GameModel::fromJson(item).tableId()))
            return true;
        for (const QVariant &id : item.value(QStringLiteral("member_ids")).toList())
            if (const auto serverId = idIn(id); serverId && !ids.member(*serverId))
                return true;
        for (const QVariant &line : item.value(QStringLiteral("products")).toList()) {
            const auto serverId = idIn(line.toMap().value(QStringLiteral("productId")));
            if (serverId && *serverId != 0 && !ids.product(*serverId))
                return true;
        }
    }
    return false;
}

QList<QVariantMap> GameRepository::mapToLocal(const QList<QVariantMap> &items) const
{
    LocalIds ids;
    QList<QVariantMap> mapped;
    mapped.reserve(items.size());
    for (QVariantMap item : items) {
        if (!namesServiceIds(item)) {
            mapped.append(std::move(item));
            continue;
        }
        const qint64 serviceTable = GameModel::fromJson(item).tableId();
        std::optional<qint64> table = ids.table(serviceTable);
        if (!table) {
            table = TableDao::instance().insertKept(serviceTable, serveritem::clubId());
            ids.keptTable(serviceTable, *table);
        }
        item.insert(QStringLiteral("table_id"), *table);

        QVariantList members;
        for (const QVariant &id : item.value(QStringLiteral("member_ids")).toList()) {
            const auto serverId = idIn(id);
            const auto local = serverId ? ids.member(*serverId) : std::nullopt;
            if (local)
                members.append(*local);
            else
                qDebug().noquote() << QStringLiteral("[SYNC] a game names member %1 of the service, not known here; "
                                                     "left out")
                                          .arg(id.toString());
        }
        item.insert(QStringLiteral("member_ids"), members);

        QVariantList lines;
        for (const QVariant &value : item.value(QStringLiteral("products")).toList()) {
            QVariantMap line = value.toMap();
            const auto serverId = idIn(line.value(QStringLiteral("productId")));
            const auto local = serverId && *serverId != 0 ? ids.product(*serverId) : std::nullopt;
            line.insert(QStringLiteral("productId"), local.value_or(0));
            lines.append(line);
        }
        item.insert(QStringLiteral("products"), lines);
        mapped.append(std::move(item));
    }
    return mapped;
}

QCoro::Task<> GameRepository::pullReferencedLists()
{
    qDebug().noquote() << QStringLiteral("[SYNC] games name tables, members or products not here yet; pulling those "
                                         "first");
    co_await TableRepository::instance().syncWithServer();
    co_await MemberRepository::instance().syncWithServer();
    co_await ProductRepository::instance().syncWithServer();
}

QCoro::Task<bool> GameRepository::pullListsNamedBy(QList<QVariantMap> items)
{
    if (!namesUnknownRecords(items))
        co_return false;
    co_await pullReferencedLists();
    co_return true;
}

void GameRepository::followRefs(qint64 localId, const QVariantMap &item, bool inserted) const
{
    if (!namesServiceIds(item)) {
        m_dao.setRefs(localId, std::nullopt);
        return;
    }
    if (inserted || !m_dao.refsOf(localId))
        m_dao.setRefs(localId, GameDao::kElsewhereRefs);
}

bool GameRepository::isStartedElsewhere(qint64 id) const
{
    const auto game = m_dao.getById(id);
    return game && !game->endTime() && m_dao.refsOf(id) == GameDao::kElsewhereRefs;
}

QCoro::Task<QList<GameModel>> GameRepository::getTableHistory(qint64 tableId)
{
    if (!co_await m_connectivity.isConnected())
        co_return m_dao.getByTableId(tableId);
    const auto table = TableDao::instance().getById(tableId);
    if (!table || !table->serverId())
        co_return m_dao.getByTableId(tableId); // the service has no history of it yet
    try {
        // The table's games as they were when the history was asked for: one
        // changed or sent meanwhile is newer than the history and keeps its state.
        QHash<qint64, GameModel> before;
        for (const GameModel &game : m_dao.getByTableId(tableId))
            before.insert(*game.id(), game);

        QList<QVariantMap> fetched = co_await m_service.fetchTableHistory(*table->serverId());
        // An older counter's games there name some counter's own table ids, which only
        // look like this table's: they come with the whole list instead.
        fetched.removeIf([](const QVariantMap &item) { return !namesServiceIds(item); });
        if (namesUnknownRecords(fetched))
            co_await pullReferencedLists();
        const QList<QVariantMap> items = mapToLocal(fetched);
        for (const QVariantMap &item : items) {
            const GameModel serverGame = GameModel::fromJson(item);
            if (!serverGame.serverId())
                throw RecordReadError(QStringLiteral("GameModel"), QStringLiteral("server_id"),
                                      QStringLiteral("is missing in the table history"));
            const auto local = m_dao.getByServerId(*serverGame.serverId());
            if (!local) {
                if (!mapByKey(item, *serverGame.serverId()))
                    insertPulled(serverGame, item);
            } else if (local->isSynced() == 1) {
                const auto was = before.constFind(*local->id());
                if (was != before.cend() && *was == *local) {
                    m_dao.updateFromServer(*local->id(), serverGame);
                    followRefs(*local->id(), item, false);
                }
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
        if (game.id()) {
            const qint64 id = *game.id();
            daosql::inTransaction([&] {
                // Remembered a while: a service restored from a backup lists it again.
                DeletionMarkDao::instance().addConfirmed(kKeyEntity, m_dao.recordKeyOf(id, kKeyEntity));
                m_dao.deleteGame(id);
            });
        }
        co_return true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC] Game delete failed: %1").arg(describe(e));
        // The service refused, and says why (a game settled on khata there): that
        // reaches the staff rather than a word about the connection.
        if (const auto *api = dynamic_cast<const ApiException *>(&e); api && api->status() == 409)
            throw;
        co_return false;
    }
}

QCoro::Task<int> GameRepository::syncPending()
{
    if (!co_await m_connectivity.isConnected())
        co_return 0;
    if (listsStillRestoring()) {
        qDebug().noquote() << QStringLiteral("[SYNC] games wait for the lists the service lost to be read again");
        co_return 0;
    }
    int sent = 0;
    for (const GameModel &game : m_dao.getPendingSync()) {
        if (co_await uploadGame(game))
            ++sent;
    }
    co_return sent;
}

QCoro::Task<bool> GameRepository::uploadGame(GameModel game)
{
    const qint64 id = *game.id();
    try {
        QString waiting;
        std::optional<GameUpload> prepared = uploadOf(game, &waiting);
        if (!prepared) {
            // It names a table, a member or a product the service does not have yet.
            qDebug().noquote() << QStringLiteral("[SYNC] Game %1 waits: %2").arg(id).arg(waiting);
            co_return false;
        }
        GameUpload upload = std::move(*prepared);
        // While its ticket's settlement waits to be sent, the game goes up unpaid: the
        // settlement reaches the service once, through the settlement itself.
        if (game.ticketId()) {
            const auto settlement = SettlementDao::instance().byTicket(*game.ticketId());
            if (settlement && settlement->state == QLatin1String("pending")) {
                upload.status = QStringLiteral("unpaid");
                upload.paymentMode.reset();
            }
        }
        // A first send repeated (its answer was lost) must not make a second game.
        if (!game.serverId())
            upload.idempotencyKey = m_dao.recordKeyOf(id, kKeyEntity);
        // Sent again after the service lost it (afresh, or over the older copy a backup
        // gave back): paid only through a settlement, so that the khata the settlement
        // books goes with it. Without one here it was settled elsewhere, and that counter
        // sends its settlement again.
        if (game.ticketId() && m_dao.wasOnService(id) && !SettlementDao::instance().byTicket(*game.ticketId())) {
            upload.status = QStringLiteral("unpaid");
            upload.paymentMode.reset();
        }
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
        else if (!upload.idempotencyKey.isEmpty())
            // Deleted here while it was on its way: the service's copy goes too.
            DeletionMarkDao::instance().claim(upload.idempotencyKey, *serverId);
        co_return true;
    } catch (const std::exception &e) {
        if (game.serverId() && entitysync::isDeletedOnService(e)) {
            goneFromService(id, *game.serverId());
            co_return true;
        }
        if (game.serverId() && isSettledElsewhere(e)) {
            // Paid on the service with another settlement than ours: that one stands.
            const QVariantMap settlement = settlementIn(e);
            const QVariant mode = settlement.value(QStringLiteral("payment_mode"));
            m_dao.setSettlementFromService(id, QStringLiteral("paid"),
                                           mode.isNull() ? std::nullopt : std::optional<QString>(mode.toString()),
                                           integerIn(settlement, "ticket_id"));
            qDebug().noquote() << QStringLiteral("[SYNC] game %1 was settled at another counter; taken as the service "
                                                 "has it")
                                      .arg(id);
            co_return true;
        }
        if (entitysync::isRefusedByService(e)) {
            refuseGame(id, game, describe(e));
            co_return false;
        }
        qDebug().noquote() << QStringLiteral("[SYNC ERROR] Game %1: %2").arg(id).arg(describe(e));
        co_return false;
    }
}

bool GameRepository::mapByKey(const QVariantMap &item, qint64 serverId)
{
    const QString key = idempotency::keyOf(item);
    if (key.isEmpty())
        return false;
    // This device's key names a game started here; another's, a game that came with it
    // (sent again after the service lost it).
    std::optional<qint64> localId = idempotency::localIdOf(key, kKeyEntity);
    if (localId && m_dao.recordKeyOf(*localId, kKeyEntity) != key)
        localId.reset();
    if (!localId)
        localId = m_dao.idWithRecordKey(key);
    const auto row = localId ? m_dao.getById(*localId) : std::nullopt;
    if (!row) {
        // Deleted here before its first send was answered: deleted on the service too.
        if (!DeletionMarkDao::instance().claim(key, serverId))
            return false;
        qDebug().noquote() << QStringLiteral("[SYNC] game %1 was deleted here; the service's copy %2 goes too")
                                  .arg(localId.value_or(0))
                                  .arg(serverId);
        return true;
    }
    // A key names one game on the service at a time: a game holding another id for it
    // holds one the service lost (restored from a backup) and made again since.
    if (row->serverId() == serverId)
        return false;
    // Sent before, but the answer never came back: this is that game, not a new
    // one. It stays unsent, so what it holds now (its end, its settlement) goes
    // out as an update of that record.
    m_dao.recordServerId(*localId, serverId);
    // One with nothing of its own to send (started at another counter, waiting for it
    // after the service lost it) takes the service's copy: it may have ended or been
    // paid since.
    if (row->isSynced() == 1) {
        m_dao.updateFromServer(*localId, keepingSettlement(item, *row));
        followRefs(*localId, item, false);
    }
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

namespace {

// What the games pull notes of the games before a page is asked for: whether anything
// was written since (the store's change stamp), and for a whole pull the games synced
// then, as they were. Only those can be judged by their absence from the list (a game
// sent meanwhile may be missing from a list the service made before it arrived), and
// only one still as it was may take the list's copy (a game settled and sent meanwhile
// is newer than the list, which would make it unpaid again).
struct GameRows
{
    daosql::ChangeStamp stamp;
    QHash<qint64, GameModel> synced;

    bool operator==(const GameRows &other) const { return stamp == other.stamp; }
};

} // namespace

QCoro::Task<> GameRepository::syncWithServer()
{
    try {
        if (!co_await m_connectivity.isConnected())
            co_return;
        int merged = 0, removed = 0, lost = 0;
        entitysync::PagedPull<GameRows> pull(entitysync::PullSteps<GameRows>{
            .noun = QStringLiteral("game"),
            .cursorEntity = kCursorEntity,
            .fetchPage = [this](std::optional<QString> since,
                                int limit) { return m_service.fetchGamesPage(std::move(since), limit); },
            .note =
                [this](bool whole) {
                    GameRows rows{daosql::changeStamp(), {}};
                    if (whole) {
                        for (const GameModel &game : m_dao.getAll()) {
                            if (game.isSynced() == 1 && game.serverId())
                                rows.synced.insert(*game.id(), game);
                        }
                    }
                    return rows;
                },
            // Games name tables, members and products: those not here yet are pulled
            // first, and the page is asked for again.
            .prepare = [this](const QList<QVariantMap> &items) { return pullListsNamedBy(items); },
            .applyPage =
                [this, &merged, &removed](ServicePage &page, const GameRows &, QSet<qint64> *seen) {
                    m_restoringPull = seen && serviceRestore::isRestoring(kCursorEntity);
                    page.items = mapToLocal(page.items);
                    const QList<GameModel> games = readGames(page.items);
                    applyPage(page.items, games, page.deleted, seen, &merged, &removed);
                },
            .removeAbsent =
                [this, &removed, &lost](const GameRows &first, const QSet<qint64> &seen, bool serviceLost) {
                    if (serviceLost) {
                        // Restored from a backup: every game started here that it does not
                        // list goes to it again, under its key. One started at another
                        // counter waits for that counter, which holds it as it stands, to
                        // send it again; the pull then finds it by its key.
                        for (const GameModel &game : m_dao.getAll()) {
                            if (!game.serverId() || seen.contains(*game.serverId()))
                                continue;
                            if (m_dao.isFromElsewhere(*game.id(), kKeyEntity)) {
                                m_dao.forgetServerId(*game.id());
                            } else {
                                m_dao.resendAsNew(*game.id(), kKeyEntity);
                                ++lost;
                            }
                        }
                        return;
                    }
                    for (auto it = first.synced.cbegin(); it != first.synced.cend(); ++it) {
                        if (seen.contains(*it->serverId()))
                            continue;
                        const auto now = m_dao.getById(it.key());
                        if (now && now->isSynced() == 1 && now->serverId() == it->serverId()) {
                            m_dao.deleteGame(it.key());
                            ++removed;
                        }
                    }
                },
            .mergeWholeList = [this](const QList<QVariantMap> &items,
                                     const GameRows &before) { mergeWholeList(mapToLocal(items), before.synced); },
        });
        const qint64 marksBefore = DeletionMarkDao::instance().newest(kKeyEntity);
        co_await sendMarkedDeletes();
        co_await pull.run();
        qDebug().noquote() << QStringLiteral("[SYNC] game pull: %1 merged, %2 removed").arg(merged).arg(removed);
        // A mark made before this pull that it did not find has nothing left to send.
        DeletionMarkDao::instance().closeUnfound(kKeyEntity, marksBefore);
        co_await sendMarkedDeletes();
        if (lost > 0) {
            qDebug().noquote() << QStringLiteral("[SYNC] %1 games the service lost are sent again").arg(lost);
            co_await syncPending();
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

namespace {

// Whether two copies of a game say the same of its end, bill and settlement.
bool sameState(const GameModel &a, const GameModel &b)
{
    const auto ended = [](const GameModel &g) { return g.endTime().value_or(QString()).trimmed(); };
    return ended(a) == ended(b) && a.status() == b.status()
           && a.paymentMode().value_or(QString()) == b.paymentMode().value_or(QString()) && a.ticketId() == b.ticketId()
           && a.totalPrice() == b.totalPrice();
}

} // namespace

void GameRepository::insertPulled(const GameModel &serverGame, const QVariantMap &item)
{
    const qint64 id = m_dao.insertOrReplace(serverGame.copyWith({.isSynced = 1}));
    // Started at another counter: its key goes with it, should it have to be sent again.
    m_dao.setRecordKey(id, idempotency::keyOf(item));
    followRefs(id, item, true);
}

QCoro::Task<> GameRepository::sendMarkedDeletes()
{
    for (const DeletionMarkDao::Mark &mark : DeletionMarkDao::instance().found(kKeyEntity)) {
        try {
            co_await m_service.deleteGame(mark.serverId);
        } catch (const std::exception &e) {
            const auto *api = dynamic_cast<const ApiException *>(&e);
            if (api && api->status() == 409) {
                // Settled on khata at another counter meanwhile: that game stands. The next
                // pull reads every game again and brings it back.
                qDebug().noquote() << QStringLiteral("[SYNC] game %1 deleted here stays on the service: %2")
                                          .arg(mark.serverId)
                                          .arg(describe(e));
                SyncNoticeDao::instance().add(
                    QStringLiteral("A game deleted here was settled on khata at another counter; it is kept."));
                syncCursors::forget(kCursorEntity);
                DeletionMarkDao::instance().drop(mark.id);
                continue;
            } else if (!entitysync::isGoneFromService(e)) {
                qDebug().noquote() << QStringLiteral("[SYNC ERROR] game %1 delete: %2 (kept for the next run)")
                                          .arg(mark.serverId)
                                          .arg(describe(e));
                continue;
            }
        }
        DeletionMarkDao::instance().confirm(mark.id);
    }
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
                insertPulled(serverGame, items.at(i));
            ++*merged;
        } else if (local->isSynced() == 1) {
            const GameModel theirs = keepingSettlement(items.at(i), *local);
            if (m_restoringPull && !m_dao.isFromElsewhere(*local->id(), kKeyEntity) && !sameState(theirs, *local)) {
                // The service went back to a backup: its copy of a game started here is
                // older than ours (ended or paid since); ours goes to it again.
                m_dao.markUnsent(*local->id(), kKeyEntity);
                continue;
            }
            m_dao.updateFromServer(*local->id(), theirs);
            followRefs(*local->id(), items.at(i), false);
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
    // Nor does a copy older than a settlement made here (the service has not taken
    // it yet, or its page left before it did) turn a paid game unpaid.
    if (mine.value(QStringLiteral("status")).toString() == QLatin1String("paid")
        && item.value(QStringLiteral("status")).toString() != QLatin1String("paid")) {
        for (const char *key : {"status", "payment_mode", "ticket_id"})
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
                insertPulled(serverGame, items.at(i));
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
            followRefs(*local->id(), items.at(i), false);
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
