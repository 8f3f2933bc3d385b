#include "database/repositories/ProductRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/FieldReaders.h"
#include "core/network/ConnectivityService.h"
#include "core/sync/EntitySync.h"
#include "database/dao/ProductDao.h"
#include "database/repositories/ServerItem.h"
#include "services/ProductService.h"


ProductRepository &ProductRepository::instance()
{
    static ProductRepository repository;
    return repository;
}

ProductRepository::ProductRepository()
    : m_dao(ProductDao::instance())
    , m_service(ProductService::instance())
    , m_connectivity(ConnectivityService::instance())
{
}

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
    const qint64 quantity = serveritem::integerFromText(item.value(QStringLiteral("quantity"))).value_or(0);
    QVariantMap map{
        {QStringLiteral("server_id"), fieldreaders::orNull(serverId)},
        {QStringLiteral("snooker_club_id"),
         serveritem::integerFromText(item.value(QStringLiteral("snooker_club_id"))).value_or(serveritem::clubId())},
        {QStringLiteral("name"), item.value(QStringLiteral("name"))},
        {QStringLiteral("cost"), serveritem::numberFromText(item.value(QStringLiteral("cost"))).value_or(0)},
        {QStringLiteral("category"), item.value(QStringLiteral("category"))},
        // A stock count that does not fit is as unreadable as one that is not a number.
        {QStringLiteral("quantity"), fieldreaders::clampToInt(quantity) == quantity ? quantity : 0},
        {QStringLiteral("created_at"), item.value(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), item.value(QStringLiteral("updated_at"))},
        {QStringLiteral("is_synced"), 1},
    };
    return ProductModel::fromJson(map);
}

QCoro::Task<> ProductRepository::fetchFromServerAndSave()
{
    const QList<QVariantMap> items = co_await m_service.fetchProducts();
    for (const QVariantMap &item : items)
        m_dao.insert(productFromServer(item));
}

ProductModel ProductRepository::createProduct(const QString &category, const QString &name, int quantity, double cost)
{
    const QString now = format::isoTimestamp(Clock::now());
    ProductModel product({.snookerClubId = serveritem::clubId(), .name = name, .cost = cost, .category = category,
                          .quantity = quantity, .createdAt = now, .updatedAt = now, .isSynced = 0});
    const qint64 id = m_dao.insert(product);
    m_background.start(sendCreate(id, name, cost, category, quantity), QStringLiteral("Product create"));
    return product.copyWith({.id = id});
}

QCoro::Task<> ProductRepository::sendCreate(qint64 id, QString name, double cost, QString category, int quantity)
{
    const auto sent = m_dao.getById(id);
    if (!co_await m_connectivity.isConnected())
        co_return;
    const qint64 serverId = co_await m_service.createProduct(name, cost, category, quantity);
    // The row may have been edited or deleted while the create was on its way
    // (the reachability check alone can take seconds).
    const auto now = m_dao.getById(id);
    if (!now) {
        co_await m_service.deleteProduct(serverId);
        co_return;
    }
    if (now == sent) {
        m_dao.markSynced(id, serverId);
        co_return;
    }
    m_dao.recordServerId(id, serverId);
    co_await sendUpdate(id);
}

ProductModel ProductRepository::updateProduct(const ProductModel &product)
{
    const ProductModel changed = product.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(sendUpdate(*changed.id()), QStringLiteral("Product update"));
    return changed;
}

// The row, not the caller's copy, says what to send (see TableRepository).
QCoro::Task<> ProductRepository::sendUpdate(qint64 id)
{
    // A row deleted meanwhile is the delete's business.
    const auto before = m_dao.getLiveById(id);
    if (!before || !before->serverId())
        co_return;
    if (!co_await m_connectivity.isConnected())
        co_return;
    const auto row = m_dao.getLiveById(id);
    if (!row || !row->serverId())
        co_return;
    co_await m_service.updateProduct(*row->serverId(), row->name(), row->cost(), row->category(), row->quantity());
    // A change written while this one was on its way is still unsent.
    if (m_dao.getLiveById(id) == row)
        m_dao.markSynced(id, *row->serverId());
}

void ProductRepository::deleteProduct(const ProductModel &product)
{
    if (!product.id())
        return;
    m_dao.softDelete(*product.id());
    m_background.start(sendDelete(*product.id()), QStringLiteral("Product delete"));
}

QCoro::Task<> ProductRepository::sendDelete(qint64 id)
{
    const auto row = m_dao.getById(id);
    if (!row)
        co_return;
    if (!row->serverId()) {
        m_dao.hardDelete(id);
        co_return;
    }
    if (!co_await m_connectivity.isConnected())
        co_return;
    co_await m_service.deleteProduct(*row->serverId());
    m_dao.hardDelete(id);
}

QCoro::Task<> ProductRepository::syncWithServer()
{
    co_await entitysync::run(m_dao, m_connectivity, entitysync::Steps<ProductModel>{
        .noun = QStringLiteral("product"),
        .unsentRows = entitysync::UnsentRows::ServiceWinsOverRefused,
        .create = [this](const ProductModel &p) {
            return m_service.createProduct(p.name(), p.cost(), p.category(), p.quantity());
        },
        .update = [this](qint64 serverId, const ProductModel &p) {
            return m_service.updateProduct(serverId, p.name(), p.cost(), p.category(), p.quantity());
        },
        .remove = [this](qint64 serverId) { return m_service.deleteProduct(serverId); },
        .fetch = [this] { return m_service.fetchProducts(); },
        .fromItem = [](const QVariantMap &item, std::optional<qint64> localId) {
            // The first load's reading, with the service id the merge matches by
            // (0 when "id" does not parse) and the local row's id.
            QVariantMap map = productFromServer(item).toJson();
            map.insert(QStringLiteral("server_id"), entitysync::serverIdOf(item));
            map.insert(QStringLiteral("id"), fieldreaders::orNull(localId));
            return ProductModel::fromJson(map);
        },
    });
}

