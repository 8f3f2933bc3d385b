/*
 * Keeps the product list shown on screen in step with the product store. Loads, additions and
 * edits go through helpers of the base class, while a sale or removal catches the store's
 * exceptions here. Additions and edits write the store first and then put the record it returned
 * into m_list, so a store that throws leaves the list alone. Failure texts end up in m_error,
 * which fail() and clearError() change together with the changed signal.
 */
#include "providers/ProductProvider.h"

#include "database/repositories/ProductRepository.h"

namespace {
ProductRepository &repository()
{
    return ProductRepository::instance();
}
} // namespace

ProductProvider::ProductProvider(QObject *parent)
    : CatalogueProvider(parent)
{}

QString ProductProvider::logName() const
{
    return QStringLiteral("PRODUCTS");
}

void ProductProvider::fail(const QString &text)
{
    m_error = text;
    emit changed();
}

void ProductProvider::clearError()
{
    m_error.reset();
    emit changed();
}

QCoro::Task<> ProductProvider::loadProducts()
{
    // Reset without a signal, unlike clearError(); a failure of this load comes back through the
    // last callback.
    m_error.reset();
    co_await loadList<ProductModel>(
        m_list, [] { return repository().getProducts(); }, {}, [this](const QString &text) { m_error = text; });
}

std::optional<ProductModel> ProductProvider::addProduct(const QString &category, const QString &name, int quantity,
                                                        double cost)
{
    return changeUnderLoading<ProductModel>(
        [&] {
            ProductModel stored = repository().createProduct(category, name, quantity, cost);
            m_list.append(stored);
            return stored;
        },
        &m_error);
}

std::optional<ProductModel> ProductProvider::editProduct(const ProductModel &product)
{
    return changeUnderLoading<ProductModel>(
        [&] {
            ProductModel stored = repository().updateProduct(product);
            m_list.replaceById(stored);
            return stored;
        },
        &m_error);
}

std::optional<ProductModel> ProductProvider::editProduct(const ProductModel &edited, const ProductModel &opened)
{
    return changeUnderLoading<ProductModel>(
        [&] {
            // The repository gets both copies, so it can tell what the operator changed from stock
            // that moved while the dialog was open.
            ProductModel stored = repository().updateProduct(edited, opened);
            m_list.replaceById(stored);
            return stored;
        },
        &m_error);
}

// On a throw this returns before m_list is touched. After a sale the products are read back one by
// one: an item without a local id is skipped, and a product the store no longer finds keeps its
// old entry. The signal goes out once, after the loop.
bool ProductProvider::sellToGame(qint64 gameId, const QList<SelectedCanteenItem> &items)
{
    try {
        repository().sellToGame(gameId, items);
    } catch (...) {
        const QString why = failureText(std::current_exception());
        qWarning().noquote() << QStringLiteral("[PRODUCTS] Sale into game %1 failed: %2").arg(gameId).arg(why);
        fail(why);
        return false;
    }
    // The list shows the stock as the store now holds it.
    for (const SelectedCanteenItem &item : items)
        if (item.product.id())
            if (const auto stored = repository().productById(*item.product.id()))
                m_list.replaceById(*stored);
    emit changed();
    return true;
}

QCoro::Task<bool> ProductProvider::removeProduct(ProductModel product)
{
    // Off the list first, so the inventory does not show it while the store works.
    const auto id = product.id();
    // The server id decides the match only for a product without a local id; one with neither
    // removes nothing.
    const auto serverId = product.serverId();
    QList<ProductModel> remaining = m_list.items();
    remaining.removeIf(
        [&](const ProductModel &entry) { return id ? entry.id() == id : (serverId && entry.serverId() == serverId); });
    m_list.assign(std::move(remaining));
    emit changed();

    // Kept outside the handler because C++ forbids co_await inside a catch block, and the failure
    // path has to await the reload.
    std::optional<QString> failure;
    try {
        repository().deleteProduct(product);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!failure)
        co_return true;

    qWarning().noquote() << QStringLiteral("[PRODUCTS] Delete failed: %1").arg(*failure);
    // What the store holds is the truth again; the failure is told after the
    // reload, which clears the previous text.
    const QPointer<ProductProvider> self(this);
    co_await loadProducts();
    if (self)
        fail(*failure);
    co_return false;
}

QCoro::Task<> ProductProvider::syncNow()
{
    co_await syncList<ProductModel>(
        m_list, [] { return repository().syncWithServer(); }, [] { return repository().getProducts(); }, {},
        [this](const QString &text) { m_error = text; });
}
