/*
 * Holds the products to show as a flat list, one row each, and replaces them as a whole.
 */
#include "screens/dashboard/tabs/canteen/ProductsListModel.h"

void ProductsListModel::setProducts(QList<ProductModel> products)
{
    // The reset makes views drop their old indexes; pointers taken from product() end here too.
    beginResetModel();
    m_products = std::move(products);
    endResetModel();
}

int ProductsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant ProductsListModel::data(const QModelIndex &index, int role) const
{
    // Guards the list access below, which does not check its range.
    if (!index.isValid() || index.row() >= m_products.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_products[index.row()].name();
    return {};
}
