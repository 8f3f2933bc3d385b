#include "database/repositories/ProductRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/format/Money.h"
#include "core/models/FieldReaders.h"
#include "core/network/ConnectivityService.h"
#include "database/sync/EntitySync.h"
#include "database/sync/ServiceRestore.h"
#include "core/network/ApiException.h"
#include "database/dao/DaoSql.h"
#include "database/dao/GameDao.h"
#include "database/dao/GameLineDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/StockChangeDao.h"
#include "database/db/DatabaseError.h"
#include "database/repositories/ServerItem.h"
#include "services/ProductService.h"
#include "services/ServicePage.h"

#include <QCoroTimer>
#include <QtDebug>

#include <chrono>

ProductRepository &ProductRepository::instance()
{
    static ProductRepository repository;
    return repository;
}

ProductRepository::ProductRepository()
    : m_dao(ProductDao::instance())
    , m_changes(StockChangeDao::instance())
    , m_games(GameDao::instance())
    , m_lines(GameLineDao::instance())
    , m_service(ProductService::instance())
    , m_connectivity(ConnectivityService::instance())
{}

QCoro::Task<QList<ProductModel>> ProductRepository::getProducts()
{
    QList<ProductModel> products = m_dao.getAll();
    if (!products.isEmpty())
        co_return products;
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    co_return m_dao.getAll();
}

ProductModel ProductRepository::productFromServer(const QVariantMap &item)
{
    const auto serverId = serveritem::integerFromText(item.value(QStringLiteral("id")));
    const qint64 quantity = serveritem::requiredInteger(item, QStringLiteral("quantity"));
    // A stock count that does not fit is as unreadable as one that is not a number.
    if (fieldreaders::clampToInt(quantity) != quantity)
        throw entitysync::UnreadableItem("\"quantity\" is out of range");
    QVariantMap map{
        {QStringLiteral("server_id"), fieldreaders::orNull(serverId)},
        {QStringLiteral("snooker_club_id"),
         serveritem::integerFromText(item.value(QStringLiteral("snooker_club_id"))).value_or(serveritem::clubId())},
        {QStringLiteral("name"), item.value(QStringLiteral("name"))},
        {QStringLiteral("cost"), serveritem::requiredNumber(item, QStringLiteral("cost"))},
        {QStringLiteral("category"), item.value(QStringLiteral("category"))},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("created_at"), item.value(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), item.value(QStringLiteral("updated_at"))},
        {QStringLiteral("is_synced"), 1},
    };
    return ProductModel::fromJson(map);
}

QCoro::Task<> ProductRepository::fetchFromServerAndSave()
{
    const QList<QVariantMap> items = co_await m_service.fetchProducts();
    entitysync::saveFirstLoad(m_dao, QStringLiteral("product"), items,
                              [](const QVariantMap &item) { return productFromServer(item); });
}

ProductModel ProductRepository::createProduct(const QString &category, const QString &name, int quantity, double cost)
{
    const QString now = format::isoTimestamp(Clock::now());
    ProductModel product({.snookerClubId = serveritem::clubId(),
                          .name = name,
                          .cost = cost,
                          .category = category,
                          .quantity = quantity,
                          .createdAt = now,
                          .updatedAt = now,
                          .isSynced = 0});
    const qint64 id = m_dao.insert(product);
    m_background.start(entitysync::sendCreate(m_dao, m_connectivity, steps(), id), QStringLiteral("Product create"));
    return product.copyWith({.id = id});
}

ProductModel ProductRepository::updateProduct(const ProductModel &edited, const ProductModel &opened)
{
    return applyEdit(edited, qint64(edited.quantity()) - opened.quantity());
}

ProductModel ProductRepository::updateProduct(const ProductModel &product)
{
    const auto stored = product.id() ? m_dao.getById(*product.id()) : std::nullopt;
    return applyEdit(product, stored ? qint64(product.quantity()) - stored->quantity() : 0);
}

ProductModel ProductRepository::applyEdit(const ProductModel &edited, qint64 stockDelta)
{
    if (!edited.id())
        throw DatabaseError(QStringLiteral("[DB] A product without a local id cannot be edited"));
    const qint64 id = *edited.id();
    const int delta = fieldreaders::clampToInt(stockDelta);
    ProductModel result;
    bool fieldsChanged = false;
    daosql::inTransaction([&] {
        const auto stored = m_dao.getById(id);
        if (!stored)
            throw DatabaseError(QStringLiteral("[DB] Product %1 is not in the store").arg(id));
        fieldsChanged = edited.name() != stored->name() || edited.cost() != stored->cost()
                        || edited.category() != stored->category();
        // The count moves from what the store holds now: a sale or a pull since the
        // caller's copy was read stays counted.
        result = stored->copyWith({.name = edited.name(),
                                   .cost = edited.cost(),
                                   .category = edited.category(),
                                   .quantity = fieldreaders::clampToInt(qint64(stored->quantity()) + delta),
                                   .updatedAt = format::isoTimestamp(Clock::now()),
                                   .isSynced = fieldsChanged ? 0 : stored->isSynced()});
        m_dao.update(result);
        if (delta != 0)
            m_changes.add(id, QStringLiteral("correction"), delta);
    });
    if (fieldsChanged)
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), id),
                           QStringLiteral("Product update"));
    if (delta != 0)
        sendStockInBackground();
    return result;
}

QList<GameProduct> ProductRepository::sellToGame(qint64 gameId, const QList<SelectedCanteenItem> &items)
{
    QList<GameProduct> lines;
    daosql::inTransaction([&] {
        const auto game = m_games.getById(gameId);
        if (!game || (game->endTime() && !game->endTime()->trimmed().isEmpty()))
            throw DatabaseError(QStringLiteral("The game on that table has ended"));
        for (const SelectedCanteenItem &item : items) {
            if (item.quantity < 1)
                continue;
            const auto row = item.product.id() ? m_dao.getLiveById(*item.product.id()) : std::nullopt;
            if (!row)
                throw DatabaseError(QStringLiteral("%1 is no longer in the canteen").arg(item.product.name()));
            const qint64 productId = *row->id();
            // The sale happened whatever the count says: two counters may both have sold
            // the last bottle, and the stock then shows below 0 until it is corrected.
            m_dao.update(
                row->copyWith({.quantity = fieldreaders::clampToInt(qint64(row->quantity()) - item.quantity)}));
            m_changes.add(productId, QStringLiteral("sale"), -item.quantity, gameId);
            const GameProduct line({.productId = productId,
                                    .name = row->name(),
                                    .quantity = item.quantity,
                                    .unitCost = row->cost(),
                                    .totalCost = money::toRupees(money::linePaisa(row->cost(), item.quantity))});
            m_lines.add(gameId, line);
            lines.append(line);
        }
    });
    if (!lines.isEmpty())
        sendStockInBackground();
    return lines;
}

std::optional<ProductModel> ProductRepository::productById(qint64 id) const
{
    return m_dao.getLiveById(id);
}

void ProductRepository::deleteProduct(const ProductModel &product)
{
    if (!product.id())
        return;
    m_dao.softDelete(*product.id());
    m_background.start(entitysync::sendDelete(m_dao, m_connectivity, steps(), *product.id()),
                       QStringLiteral("Product delete"));
}

QCoro::Task<> ProductRepository::syncWithServer()
{
    // Changes first, so the pull finds them booked; the lane stays ours through the
    // pull; what was sold while it ran goes after it.
    co_await acquireStockLane();
    try {
        co_await sendPendingStock();
        co_await entitysync::run(m_dao, m_connectivity, steps());
        co_await sendPendingStock();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[SYNC ERROR] product stock changes: %1").arg(entitysync::describe(e));
    }
    releaseStockLane();
}

QCoro::Task<> ProductRepository::acquireStockLane()
{
    while (m_stockLaneBusy)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    m_stockLaneBusy = true;
}

QCoro::Task<int> ProductRepository::sendStockChanges()
{
    co_await acquireStockLane();
    int sent = 0;
    try {
        sent = co_await sendPendingStock();
    } catch (...) {
        releaseStockLane();
        throw;
    }
    releaseStockLane();
    co_return sent;
}

void ProductRepository::sendStockInBackground()
{
    m_background.start(sendStockChangesQuietly(), QStringLiteral("Stock changes"));
}

QCoro::Task<> ProductRepository::sendStockChangesQuietly()
{
    co_await sendStockChanges();
}

namespace {

// The service looked at the change and will not book it: sending it again changes nothing.
bool isRefusal(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    // A service that lost the product (restored from a backup) has not looked at the
    // change: it waits until the products were read again.
    if (!api || serviceRestore::isServiceRestored(e))
        return false;
    const int status = api->status();
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

} // namespace

QCoro::Task<int> ProductRepository::sendPendingStock()
{
    // After the service lost records, the products' full pull first tells which it has.
    if (m_changes.pending().isEmpty() || serviceRestore::isRestoring(QStringLiteral("products")))
        co_return 0;
    const bool online = co_await m_connectivity.isConnected();
    if (!online)
        co_return 0;
    int sent = 0;
    QSet<qint64> tried;
    QSet<qint64> waiting; // products the service does not have yet: their changes wait, in order
    bool heard = true;
    while (heard) {
        // Read again after every answer: changes written meanwhile go in this same run.
        const std::optional<StockChangeDao::Change> next = nextToSend(tried, waiting);
        if (!next)
            break;
        tried.insert(next->id);
        const auto product = m_dao.getById(next->productId);
        if (!product) {
            m_changes.markRefused(next->id, QStringLiteral("the product was deleted before the service had it"));
        } else if (!product->serverId()) {
            waiting.insert(next->productId);
        } else {
            const StockSend outcome = co_await sendOne(*product->serverId(), *next);
            if (outcome == StockSend::Booked)
                ++sent;
            // Not heard (no connection, a time-out, a fault of the service): this one and
            // every later one wait for the next run, so they stay in order.
            heard = outcome != StockSend::NotHeard;
        }
    }
    co_return sent;
}

std::optional<StockChangeDao::Change> ProductRepository::nextToSend(const QSet<qint64> &tried,
                                                                    const QSet<qint64> &waiting) const
{
    for (const StockChangeDao::Change &c : m_changes.pending())
        if (!tried.contains(c.id) && !waiting.contains(c.productId))
            return c;
    return std::nullopt;
}

QCoro::Task<ProductRepository::StockSend> ProductRepository::sendOne(qint64 serverId, StockChangeDao::Change change)
{
    std::optional<QString> refused;
    try {
        co_await m_service.recordStockChange(serverId, change.kind, change.quantity, change.idempotencyKey);
    } catch (const std::exception &e) {
        if (!isRefusal(e)) {
            entitysync::logRowFailure(QStringLiteral("stock change"), change.id, "send", e);
            co_return StockSend::NotHeard;
        }
        refused = entitysync::describe(e);
    }
    if (refused) {
        qDebug().noquote() << QStringLiteral("[SYNC ERROR] stock change %1 refused: %2").arg(change.id).arg(*refused);
        m_changes.markRefused(change.id, *refused);
        co_return StockSend::Refused;
    }
    m_changes.markSent(change.id);
    co_return StockSend::Booked;
}

// How this store's rows travel to and from the service.
entitysync::Steps<ProductModel> ProductRepository::steps()
{
    return entitysync::Steps<ProductModel>{
        .noun = QStringLiteral("product"),
        .keyEntity = QStringLiteral("product"),
        .label = [](const ProductModel &p) { return QStringLiteral("product “%1”").arg(p.name()); },
        .create =
            [this](const ProductModel &p) {
                // The stock it starts with: what shows here, less the changes that
                // will follow it to the service on their own.
                const qint64 pending = p.id() ? m_changes.pendingSum(*p.id()) : 0;
                return m_service.createProduct(p.name(), p.cost(), p.category(),
                                               fieldreaders::clampToInt(qint64(p.quantity()) - pending),
                                               m_dao.recordKeyOf(p.id().value_or(0), QStringLiteral("product")));
            },
        .update =
            [this](qint64 serverId, const ProductModel &p) {
                return m_service.updateProduct(serverId, p.name(), p.cost(), p.category());
            },
        .remove = [this](qint64 serverId) { return m_service.deleteProduct(serverId); },
        .fetch = [this] { return m_service.fetchProducts(); },
        .fetchPage = [this](std::optional<QString> since,
                            int limit) { return m_service.fetchProductsPage(std::move(since), limit); },
        .cursorEntity = QStringLiteral("products"),
        .fromItem =
            [this](const QVariantMap &item, std::optional<qint64> localId) {
                // The first load's reading, with the service id the merge matches by
                // (0 when "id" does not parse) and the local row's id. The stock shown
                // is the service's plus what was moved here and is not booked there yet.
                QVariantMap map = productFromServer(item).toJson();
                if (localId) {
                    const qint64 pending = m_changes.pendingSum(*localId);
                    map.insert(QStringLiteral("quantity"),
                               fieldreaders::clampToInt(map.value(QStringLiteral("quantity")).toLongLong() + pending));
                }
                map.insert(QStringLiteral("server_id"), entitysync::serverIdOf(item));
                map.insert(QStringLiteral("id"), fieldreaders::orNull(localId));
                return ProductModel::fromJson(map);
            },
    };
}
