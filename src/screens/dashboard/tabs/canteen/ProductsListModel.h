#pragma once

#include "core/models/ProductModel.h"

#include <QAbstractListModel>

// The products shown by the canteen tab, one row each, for the table and the cards.
class ProductsListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setProducts(QList<ProductModel> products);
    const ProductModel &product(int row) const { return m_products[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // The name for Qt::DisplayRole (accessibility, keyboard search).
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ProductModel> m_products;
};
