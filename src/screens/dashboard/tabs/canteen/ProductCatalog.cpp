/*
 * Holds the product list, the search text and the resulting visible list, and supplies the texts
 * and colours for showing a product. setProducts() and setSearch() both end in refilter(), so the
 * visible list follows a change of either, in any order of calls. Lower-case names and categories
 * are prepared once per product list, so a new search does not convert them again.
 */
#include "screens/dashboard/tabs/canteen/ProductCatalog.h"

#include <QCoreApplication>

const QStringList &ProductCatalog::categories()
{
    // Stored and sent as written here; categoryText() is what a person reads.
    static const QStringList list{
        QStringLiteral(QT_TRANSLATE_NOOP("ProductCatalog", "Drinks & Beverages")),
        QStringLiteral(QT_TRANSLATE_NOOP("ProductCatalog", "Food / Snacks")),
        QStringLiteral(QT_TRANSLATE_NOOP("ProductCatalog", "Smoking Items")),
        QStringLiteral(QT_TRANSLATE_NOOP("ProductCatalog", "Equipment")),
        QStringLiteral(QT_TRANSLATE_NOOP("ProductCatalog", "Accessories")),
        QStringLiteral(QT_TRANSLATE_NOOP("ProductCatalog", "Other Items")),
    };
    return list;
}

QString ProductCatalog::categoryText(const QString &category)
{
    // Only the listed categories are translated; any other text is shown as stored.
    return categories().contains(category)
               ? QCoreApplication::translate("ProductCatalog", category.toUtf8().constData())
               : category;
}

QColor ProductCatalog::categoryColor(const QString &category)
{
    // Matches categories() by position, so "Food / Snacks" at index 1 gets the second colour. A
    // category added there needs a colour here at the same place, or the index runs past the end.
    static const QList<QColor> colors{QColor(0x3B82F6), QColor(0x10B981), QColor(0x6366F1),
                                      QColor(0xF59E0B), QColor(0x8B5CF6), QColor(0x64748B)};
    // This short name is not in the list and would otherwise get the grey of unknown categories.
    if (category == QLatin1String("Drinks"))
        return colors[0];
    const qsizetype index = categories().indexOf(category);
    return index >= 0 ? colors[index] : QColor(0x64748B);
}

QString ProductCatalog::rowCode(int row)
{
    // Rows count from 0, so row 0 reads #PRD-1. The number belongs to the row, not to the product.
    return QCoreApplication::translate("ProductCatalog", "SKU: #PRD-%1").arg(row + 1);
}

QString ProductCatalog::priceText(double cost)
{
    // Two decimals with a point and no grouping in every locale: 1250.5 gives "PKR 1250.50".
    return QStringLiteral("PKR ") + QString::number(cost, 'f', 2);
}

QString ProductCatalog::countText(int products)
{
    return QCoreApplication::translate("ProductCatalog", "%1 ITEMS IN STOCK").arg(products);
}

void ProductCatalog::setProducts(QList<ProductModel> products)
{
    m_products = std::move(products);
    m_lowerKeys.clear();
    m_lowerKeys.reserve(m_products.size() * 2);
    // Each product adds two keys, name then category, and refilter() relies on that order: product
    // 2 has its name at 4 and its category at 5.
    for (const ProductModel &product : std::as_const(m_products)) {
        m_lowerKeys.append(product.name().toLower());
        m_lowerKeys.append(product.category().toLower());
    }
    refilter();
}

void ProductCatalog::setSearch(const QString &search)
{
    m_search = search;
    refilter();
}

bool ProductCatalog::matches(const ProductModel &product, const QString &search)
{
    if (search.isEmpty())
        return true;
    // Both sides are lowered, so "COLA" finds "Cola"; a match may start anywhere in the name or
    // category.
    const QString lower = search.toLower();
    return product.name().toLower().contains(lower) || product.category().toLower().contains(lower);
}

void ProductCatalog::refilter()
{
    if (m_search.isEmpty()) {
        m_visible = m_products;
        return;
    }
    // Lowered once per pass, because the stored keys are lower-case already.
    const QString lower = m_search.toLower();
    QList<ProductModel> found;
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        if (m_lowerKeys[2 * i].contains(lower) || m_lowerKeys[2 * i + 1].contains(lower))
            found.append(m_products[i]);
    }
    m_visible = found.isEmpty() ? m_products : found;
}
