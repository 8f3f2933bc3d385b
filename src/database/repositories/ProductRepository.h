#pragma once

#include "core/models/GameProduct.h"
#include "core/models/ProductModel.h"
#include "core/models/SelectedCanteenItem.h"
#include "database/dao/StockChangeDao.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QVariantMap>

class ConnectivityService;
class GameDao;
class GameLineDao;
class ProductDao;
class ProductService;

// The canteen's products and their stock, local first: changes are stored at once
// and sent in the background when online; failures leave the row for the
// synchronisation. Database errors reach the caller.
//
// The stock moves by changes, never by totals: every sale, receipt or correction
// made here is a stock_changes row, written in the same transaction as the shown
// products.quantity, and sent to the service on its own with its own key, oldest
// first. The shown stock is the service's last count plus the changes it has not
// booked yet; the product's other fields travel as the row, without the stock.
class ProductRepository
{
public:
    static ProductRepository &instance();

    // The local products; when there are none, the service's list is fetched and
    // stored first. Overlapping calls share one fetch, so the service's rows are
    // never inserted twice (products are not matched by server id on insert).
    QCoro::Task<QList<ProductModel>> getProducts();
    ProductModel createProduct(const QString &category, const QString &name, int quantity, double cost);
    // Saves the name, cost and category; a stock count that differs from the stored
    // one becomes a correction of the difference.
    ProductModel updateProduct(const ProductModel &product);
    // Saves an edit made on a copy read when the dialog opened: a changed stock
    // count becomes a correction of the difference from the count the dialog showed,
    // so what was sold or booked while it was open still counts.
    ProductModel updateProduct(const ProductModel &edited, const ProductModel &opened);
    // Sells the items into the running game `gameId`: for each, the stock change,
    // the products row (read from the store, not from the caller's copy) and the
    // game's canteen line, all in one transaction. Throws, and writes nothing, when
    // the game is not running or a product is gone. Answers the lines written.
    QList<GameProduct> sellToGame(qint64 gameId, const QList<SelectedCanteenItem> &items);
    std::optional<ProductModel> productById(qint64 id) const;
    // Sends the pending stock changes, oldest first; answers how many the service
    // booked. Stops at the first that cannot reach it (they go later, in order); one
    // it refuses is marked so and no longer counted in the shown stock.
    QCoro::Task<int> sendStockChanges();
    void deleteProduct(const ProductModel &product);
    // The full synchronisation of products with the service.
    QCoro::Task<> syncWithServer();

    // A service list item as the first load stores it. Throws RecordReadError
    // when "name" or "category" is missing or not a text.
    static ProductModel productFromServer(const QVariantMap &item);

    QCoro::Task<> waitForBackground() { return m_background.waitForIdle(); }

    ProductRepository(const ProductRepository &) = delete;
    ProductRepository &operator=(const ProductRepository &) = delete;

private:
    ProductRepository();

    QCoro::Task<> fetchFromServerAndSave();
    entitysync::Steps<ProductModel> steps();
    ProductModel applyEdit(const ProductModel &edited, qint64 stockDelta);
    void sendStockInBackground();
    QCoro::Task<> sendStockChangesQuietly();
    QCoro::Task<int> sendPendingStock();
    enum class StockSend { Booked, Refused, NotHeard };
    std::optional<StockChangeDao::Change> nextToSend(const QSet<qint64> &tried, const QSet<qint64> &waiting) const;
    QCoro::Task<StockSend> sendOne(qint64 serverId, StockChangeDao::Change change);
    // One sender of stock changes at a time, and none while a pull merges the
    // service's counts: a change booked there while the list is on its way would
    // be in neither the list nor the pending sum.
    QCoro::Task<> acquireStockLane();
    void releaseStockLane() { m_stockLaneBusy = false; }

    ProductDao &m_dao;
    StockChangeDao &m_changes;
    GameDao &m_games;
    GameLineDao &m_lines;
    ProductService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
    bool m_stockLaneBusy = false;
};
