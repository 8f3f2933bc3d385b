#include "database/repositories/ProductRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/FieldReaders.h"
#include "core/network/ConnectivityService.h"
#include "database/sync/EntitySync.h"
#include "database/dao/ProductDao.h"
#include "database/repositories/ServerItem.h"
#include "services/ProductService.h"
#include "services/ServicePage.h"

ProductRepository &ProductRepository::instance()
{
    static ProductRepository repository;
    return repository;
}

ProductRepository::ProductRepository()
    : m_dao(ProductDao::instance())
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
    for (const QVariantMap &item : items) {
        try {
            m_dao.insert(productFromServer(item));
        } catch (const entitysync::UnreadableItem &e) {
            entitysync::logUnreadable(QStringLiteral("product"), entitysync::serverIdOf(item), e);
        }
    }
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
    const auto stored = edited.id() ? m_dao.getById(*edited.id()) : std::nullopt;
    if (!stored || edited.quantity() != opened.quantity())
        return updateProduct(edited);
    return updateProduct(edited.copyWith({.quantity = stored->quantity()}));
}

ProductModel ProductRepository::updateProduct(const ProductModel &product)
{
    const ProductModel changed = product.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), *changed.id()),
                           QStringLiteral("Product update"));
    return changed;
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
    co_await entitysync::run(m_dao, m_connectivity, steps());
}

// How this store's rows travel to and from the service.
entitysync::Steps<ProductModel> ProductRepository::steps()
{
    return entitysync::Steps<ProductModel>{
        .noun = QStringLiteral("product"),
        .keyEntity = QStringLiteral("product"),
        .unsentRows = entitysync::UnsentRows::ServiceWinsOverRefused,
        .create =
            [this](const ProductModel &p) {
                return m_service.createProduct(p.name(), p.cost(), p.category(), p.quantity(),
                                               idempotency::keyFor(QStringLiteral("product"), p.id().value_or(0)));
            },
        .update =
            [this](qint64 serverId, const ProductModel &p) {
                return m_service.updateProduct(serverId, p.name(), p.cost(), p.category(), p.quantity());
            },
        .remove = [this](qint64 serverId) { return m_service.deleteProduct(serverId); },
        .fetch = [this] { return m_service.fetchProducts(); },
        .fetchPage = [this](std::optional<QString> since,
                            int limit) { return m_service.fetchProductsPage(std::move(since), limit); },
        .cursorEntity = QStringLiteral("products"),
        .fromItem =
            [](const QVariantMap &item, std::optional<qint64> localId) {
                // The first load's reading, with the service id the merge matches by
                // (0 when "id" does not parse) and the local row's id.
                QVariantMap map = productFromServer(item).toJson();
                map.insert(QStringLiteral("server_id"), entitysync::serverIdOf(item));
                map.insert(QStringLiteral("id"), fieldreaders::orNull(localId));
                return ProductModel::fromJson(map);
            },
    };
}
