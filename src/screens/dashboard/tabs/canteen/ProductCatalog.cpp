#include "screens/dashboard/tabs/canteen/ProductCatalog.h"

const QStringList &ProductCatalog::categories()
{
    static const QStringList list{
        QStringLiteral("Drinks & Beverages"), QStringLiteral("Food / Snacks"), QStringLiteral("Smoking Items"),
        QStringLiteral("Equipment"),          QStringLiteral("Accessories"),   QStringLiteral("Other Items"),
    };
    return list;
}

QColor ProductCatalog::categoryColor(const QString &category)
{
    static const QList<QColor> colors{QColor(0x3B82F6), QColor(0x10B981), QColor(0x6366F1),
                                      QColor(0xF59E0B), QColor(0x8B5CF6), QColor(0x64748B)};
    if (category == QLatin1String("Drinks"))
        return colors[0];
    const qsizetype index = categories().indexOf(category);
    return index >= 0 ? colors[index] : QColor(0x64748B);
}

QString ProductCatalog::rowCode(int row)
{
    return QStringLiteral("SKU: #PRD-%1").arg(row + 1);
}

QString ProductCatalog::priceText(double cost)
{
    return QStringLiteral("PKR ") + QString::number(cost, 'f', 2);
}

QString ProductCatalog::countText(int products)
{
    return QStringLiteral("%1 ITEMS IN STOCK").arg(products);
}

void ProductCatalog::setProducts(QList<ProductModel> products)
{
    m_products = std::move(products);
    m_lowerKeys.clear();
    m_lowerKeys.reserve(m_products.size() * 2);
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
    const QString lower = search.toLower();
    return product.name().toLower().contains(lower) || product.category().toLower().contains(lower);
}

void ProductCatalog::refilter()
{
    if (m_search.isEmpty()) {
        m_visible = m_products;
        return;
    }
    const QString lower = m_search.toLower();
    QList<ProductModel> found;
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        if (m_lowerKeys[2 * i].contains(lower) || m_lowerKeys[2 * i + 1].contains(lower))
            found.append(m_products[i]);
    }
    m_visible = found.isEmpty() ? m_products : found;
}
