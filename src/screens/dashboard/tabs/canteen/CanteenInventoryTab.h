#pragma once

#include "core/models/ProductModel.h"
#include "screens/dashboard/tabs/canteen/ProductCatalog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ProductProvider;
class ProductsListModel;
class QLabel;
class QToolButton;
class RecordHeader;
class RecordTabPage;
class RecordTable;

// "Canteen Inventory": the products sold at the tables with their stock. A
// table on the desktop and cards on the mobile layout over one list model;
// search (Enter or "SEARCH"), add, edit, delete, the sync button and the error
// banner of ProductProvider. The tab keeps only its search text.
class CanteenInventoryTab : public QWidget
{
    Q_OBJECT
public:
    explicit CanteenInventoryTab(ProductProvider *provider, QWidget *parent = nullptr);

    RecordHeader *header() const;
    RecordTable *desktopTable() const { return m_table; }
    RecordTable *mobileList() const { return m_cards; }
    RecordTable *currentList() const;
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
    void onAction(int row, const QString &action);

    QPointer<ProductProvider> m_provider;
    ProductCatalog m_catalog;
    RecordTabPage *m_page;
    ProductsListModel *m_model;
    RecordTable *m_table;
    RecordTable *m_cards;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QToolButton *m_bannerClose;
    QLabel *m_count;
};
