#pragma once

#include "core/models/ProductModel.h"
#include "screens/dashboard/tabs/canteen/ProductCatalog.h"

#include "widgets/records/RecordTab.h"

class ProductProvider;
class ProductsListModel;
class QLabel;
class QToolButton;

// "Canteen Inventory": the products sold at the tables with their stock. A
// table on the desktop and cards on the mobile layout over one list model;
// search (Enter or "SEARCH"), add, edit, delete, the sync button and the error
// banner of ProductProvider. The tab keeps only its search text.
class CanteenInventoryTab : public RecordTab
{
    Q_OBJECT
public:
    explicit CanteenInventoryTab(ProductProvider *provider, QWidget *parent = nullptr);

    const ProductCatalog &catalog() const { return m_catalog; }
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorText() const { return m_bannerText; }
    QToolButton *errorCloseButton() const { return m_bannerClose; }
    QLabel *countBadge() const { return m_count; }

    QCoro::Task<> openAdd();
    QCoro::Task<> openEdit(ProductModel product);
    QCoro::Task<> confirmDelete(ProductModel product);

private:
    void refresh();
    void applySearch();
    void showVisible();

    QPointer<ProductProvider> m_provider;
    ProductCatalog m_catalog;
    ProductsListModel *m_model;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QToolButton *m_bannerClose;
    QLabel *m_count;
};
