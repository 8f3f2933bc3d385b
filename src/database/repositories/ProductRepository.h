#pragma once

#include "core/models/ProductModel.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

class ConnectivityService;
class ProductDao;
class ProductService;

// The canteen's products and their stock, local first: changes are stored at once
// and sent in the background when online; failures leave the row for the
// synchronisation. Database errors reach the caller.
class ProductRepository
{
public:
    static ProductRepository &instance();

    // The local products; when there are none, the service's list is fetched and
    // stored first. Overlapping calls share one fetch, so the service's rows are
    // never inserted twice (products are not matched by server id on insert).
    QCoro::Task<QList<ProductModel>> getProducts();
    ProductModel createProduct(const QString &category, const QString &name, int quantity, double cost);
    ProductModel updateProduct(const ProductModel &product);
    // Saves an edit made on a copy read when the dialog opened: a stock count the
    // operator left as it was (equal to the opened copy's) keeps the count stored
    // now, so a sale made meanwhile is not undone; only a changed count replaces it.
    ProductModel updateProduct(const ProductModel &edited, const ProductModel &opened);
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

    ProductDao &m_dao;
    ProductService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
};
