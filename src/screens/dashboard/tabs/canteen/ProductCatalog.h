#pragma once

#include "core/models/ProductModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// The canteen tab's list without the screen: the provider's products, the
// applied search text and the products shown, with the texts and colours a row
// is drawn with.
//
// A product matches when its name or its category, lower-cased, contains the
// search lower-cased. An empty search shows every product; so does a search
// that matches none (the catalogue never goes blank while products exist). The
// provider's order is kept.
class ProductCatalog
{
public:
    // The categories the dialogs offer, in order; the first is the default.
    static const QStringList &categories();
    static QString defaultCategory() { return categories().first(); }
    // A category as shown: one of the above in the screens' language, any other as stored.
    static QString categoryText(const QString &category);
    // The badge colour of a category: the six above, the older "Drinks" in the
    // blue of drinks, anything else grey.
    static QColor categoryColor(const QString &category);

    // Five pieces or fewer is low.
    static constexpr int kLowStock = 5;
    static bool isLowStock(int quantity) { return quantity <= kLowStock; }
    // "SKU: #PRD-" and the row's position in the visible list, from 1.
    static QString rowCode(int row);
    // "PKR 150.00".
    static QString priceText(double cost);
    // "12 ITEMS IN STOCK": products shown, not pieces.
    static QString countText(int products);

    void setProducts(QList<ProductModel> products);
    // The applied search text (already trimmed by the screen).
    void setSearch(const QString &search);
    QString search() const { return m_search; }

    const QList<ProductModel> &products() const { return m_products; }
    const QList<ProductModel> &visible() const { return m_visible; }

    static bool matches(const ProductModel &product, const QString &search);

private:
    void refilter();

    QList<ProductModel> m_products;
    QStringList m_lowerKeys; // name and category lower-cased, once per list
    QString m_search;
    QList<ProductModel> m_visible;
};
