#pragma once

#include "core/models/ProductModel.h"
#include "core/models/SelectedCanteenItem.h"
#include "providers/CatalogueProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The canteen's products and their stock, loaded from ProductRepository. Unlike
// the other catalogues, failures are kept as a text in error().
class ProductProvider : public CatalogueProvider
{
    Q_OBJECT
public:
    explicit ProductProvider(QObject *parent = nullptr);

    QList<ProductModel> products() const { return m_list.items(); }
    int unsyncedCount() const { return m_list.unsyncedCount(); }
    std::optional<QString> error() const { return m_error; }

    QCoro::Task<> loadProducts();
    std::optional<ProductModel> addProduct(const QString &category, const QString &name, int quantity, double cost);
    std::optional<ProductModel> editProduct(const ProductModel &product);
    // An edit of a copy taken when the dialog opened: the stock stored at the
    // moment of saving is kept unless the operator changed it.
    std::optional<ProductModel> editProduct(const ProductModel &edited, const ProductModel &opened);
    // Sells the items into the running game `gameId` (the stock change, the product's
    // stock and the game's line, in one write of the store). False, with error() saying
    // why, when the store refused: then nothing was sold and nothing is billed.
    bool sellToGame(qint64 gameId, const QList<SelectedCanteenItem> &items);
    // Takes the product off the list at once; when the store refuses, the list is
    // reloaded, error() says why, and the answer is false.
    QCoro::Task<bool> removeProduct(ProductModel product);
    QCoro::Task<> syncNow();
    std::optional<ProductModel> getById(qint64 id) const { return m_list.findById(id); }
    void clearError();

private:
    QString logName() const override;
    void fail(const QString &text);

    RecordList<ProductModel> m_list;
    std::optional<QString> m_error;
};
