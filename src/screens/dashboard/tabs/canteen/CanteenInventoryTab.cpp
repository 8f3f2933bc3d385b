/*
 * Connects the product provider, the searchable catalog and the list model behind both layouts.
 * The provider's changed signal runs refresh(), which updates spinner, banner and catalog; a
 * submitted search runs applySearch(). Both end in showVisible(), which fills the model and the
 * count. Add, edit and delete open a dialog and write to the provider without touching the list,
 * so the rows change only when the provider signals. The provider may be null or be destroyed
 * early, and is therefore checked before each use.
 */
#include "screens/dashboard/tabs/canteen/CanteenInventoryTab.h"

#include "core/theme/AppTextStyles.h"
#include "providers/ProductProvider.h"
#include "screens/dashboard/tabs/canteen/ProductDelegates.h"
#include "screens/dashboard/tabs/canteen/ProductDialog.h"
#include "screens/dashboard/tabs/canteen/ProductsListModel.h"
#include "widgets/AppIcons.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the header, banner and lists, then connects them, and calls refresh() last because that
// uses the banner, the count and the model.
CanteenInventoryTab::CanteenInventoryTab(ProductProvider *provider, QWidget *parent)
    : RecordTab(new RecordHeader({.title = tr("Canteen Inventory"),
                                  .breadcrumb = tr("All Products"),
                                  .searchHint = tr("Search anything..."),
                                  .mobileSearchHint = tr("Search products..."),
                                  .addText = tr("ADD NEW PRODUCT"),
                                  .mobileAddText = tr("Add Item"),
                                  .addIcon = QIcon(AppIcons::pixmap(AppIcons::Name::Plus, Qt::white, 18)),
                                  .searchButtonText = tr("SEARCH")}),
                parent)
    , m_provider(provider)
    , m_model(new ProductsListModel(this))
{
    setObjectName(QStringLiteral("canteenTab"));
    header()->setObjectName(QStringLiteral("canteenHeader"));
    if (provider)
        header()->setSyncSource(SyncSource::of(provider));

    // The error banner: the provider's failure text until it is closed or the
    // next load clears it.
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the fill and border to the banner itself; a rule without it would
    // also reach the labels and the button inside.
    m_banner->setStyleSheet(QStringLiteral("QWidget#errorBanner { background: #FEF2F2; border: 1px solid #FECACA;"
                                           " border-radius: 10px; }"));
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(14, 10, 10, 10);
    bannerLayout->setSpacing(10);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, QColor(0xEF4444), 18));
    bannerIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("errorText"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(AppTextStyles::font(13, QFont::Medium));
    m_bannerText->setStyleSheet(QStringLiteral("color: #B91C1C; background: transparent; border: none;"));
    m_bannerClose = new QToolButton(m_banner);
    m_bannerClose->setObjectName(QStringLiteral("errorClose"));
    m_bannerClose->setIcon(AppIcons::icon(AppIcons::Name::Close, QColor(0xB91C1C), 14));
    m_bannerClose->setIconSize(QSize(14, 14));
    m_bannerClose->setFixedSize(26, 26);
    m_bannerClose->setCursor(Qt::PointingHandCursor);
    m_bannerClose->setToolTip(tr("Close"));
    m_bannerClose->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 13px; }"
                       "QToolButton:hover { background: #FEE2E2; }"));
    bannerLayout->addWidget(bannerIcon, 0, Qt::AlignTop);
    // The text takes all spare width and wraps, while icon and close button stay level with its
    // first line.
    bannerLayout->addWidget(m_bannerText, 1);
    bannerLayout->addWidget(m_bannerClose, 0, Qt::AlignTop);
    m_banner->hide();
    // The click only clears the provider's error. The banner disappears when the provider signals
    // the change and refresh() finds no error.
    connect(m_bannerClose, &QToolButton::clicked, this, [this] {
        if (m_provider)
            m_provider->clearError();
    });

    // The row and card delegates draw from the same model, so the two layouts cannot show
    // different products.
    QWidget *lists = makeLists({.heading = tr("Product Catalog"),
                                .icon = AppIcons::pixmap(AppIcons::Name::Store, QColor(0x10B981), 20),
                                .noun = tr("products"),
                                .emptyText = tr("No products found"),
                                .emptyStateName = QStringLiteral("productsEmptyState"),
                                .tableName = QStringLiteral("productsTable"),
                                .cardsName = QStringLiteral("productsCards")},
                               m_model, productDelegates::row(), productDelegates::card());
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("countBadge"));
    m_count->setFont(AppTextStyles::font(11, QFont::Bold, 0.4));
    m_count->setStyleSheet(QStringLiteral("color: #059669; background: #ECFDF5; border: 1px solid #A7F3D0;"
                                          " border-radius: 8px; padding: 4px 10px;"));
    desktopTable()->addHeadingWidget(m_count);
    setBody(lists, m_banner);

    // Runs later, at a time the base class chooses, so it tests the guarded member and not the
    // constructor's argument.
    onLoadWanted([this] {
        if (m_provider)
            m_provider->loadProducts();
    });
    // Typing alone changes nothing: only Return or "SEARCH" applies the text.
    connect(header(), &RecordHeader::searchSubmitted, this, &CanteenInventoryTab::applySearch);
    // The returned task is dropped here: QCoro starts a task at once and lets it run on without
    // its handle.
    connect(header(), &RecordHeader::addClicked, this, [this] { openAdd(); });
    // The handlers take the product by value, so an open dialog keeps its own copy even if the
    // rows are replaced meanwhile.
    onRowAction(m_model, &ProductsListModel::product,
                {{productActions::edit, [this](ProductModel product) { openEdit(product); }},
                 {productActions::remove, [this](ProductModel product) { confirmDelete(product); }}});
    if (provider)
        connect(provider, &ProductProvider::changed, this, &CanteenInventoryTab::refresh);
    // Shows what the provider already holds, since changes from before the connection were not
    // heard.
    refresh();
}

void CanteenInventoryTab::refresh()
{
    // Without a provider the tab shows an empty list, no spinner and no banner.
    const QList<ProductModel> products = m_provider ? m_provider->products() : QList<ProductModel>();
    // The spinner only stands in for an empty list; rows already shown stay.
    const bool spinner = m_provider && m_provider->isLoading() && products.isEmpty();
    setListsLoading(spinner);
    const std::optional<QString> error = m_provider ? m_provider->error() : std::nullopt;
    m_bannerText->setText(error.value_or(QString()));
    // Visibility depends on whether an error is present, not on its text.
    m_banner->setVisible(error.has_value());
    // The catalog keeps its search text, so a reload leaves the applied search in force.
    m_catalog.setProducts(products);
    showVisible();
}

void CanteenInventoryTab::applySearch()
{
    header()->searchField()->clearFocus();
    // Blanks around the text are dropped, so a search of spaces only becomes empty and shows the
    // full list.
    m_catalog.setSearch(header()->searchText().trimmed());
    showVisible();
}

void CanteenInventoryTab::showVisible()
{
    m_model->setProducts(m_catalog.visible());
    // Counts the rows shown, not the pieces in stock: three visible products give 3, whatever
    // their quantities.
    m_count->setText(ProductCatalog::countText(int(m_catalog.visible().size())));
}

namespace {

// The dialog's answer for a change the provider stored (or did not).
AppDialog::SaveOutcome outcomeOf(bool stored, const ProductProvider *provider)
{
    // An empty outcome means stored, which lets the form close; a text keeps it open and is shown
    // as the reason.
    if (stored)
        return std::nullopt;
    // The general text covers both a provider that is gone and one that gives no reason.
    return provider ? provider->saveError().value_or(QObject::tr("the product could not be stored"))
                    : QObject::tr("the product could not be stored");
}

} // namespace

QCoro::Task<> CanteenInventoryTab::openAdd()
{
    // The save closure holds this guarded copy and not the tab, and it may run long after this
    // line.
    const QPointer<ProductProvider> provider = m_provider;
    // Named before the wait: a closure made inside the awaited call's arguments is
    // destroyed twice by the compiler we build with.
    ProductDialog::SaveInput<ProductInput> save = [provider](ProductInput input) {
        // A destroyed provider stops the test before the call, so stored is false and the form
        // stays open with a message.
        const bool stored = provider && provider->addProduct(input.category, input.name, input.quantity, input.cost);
        // The provider answers at once with a bool; answered() puts the outcome into the task type
        // a save handler must return.
        return AppDialog::answered(outcomeOf(stored, provider));
    };
    // The awaited answer is not used, as the handler has already stored the input. Capturing save
    // by reference works because it lives in this coroutine's frame until the wait ends.
    co_await askAfterSearch([this, &save] { return ProductDialog::showAdd(this, save); });
}

QCoro::Task<> CanteenInventoryTab::openEdit(ProductModel product)
{
    const QPointer<ProductProvider> provider = m_provider;
    ProductDialog::SaveInput<ProductInput> save = [provider, product](ProductInput input) {
        // Only these four values come from the form. editProduct() gets the new record along with
        // the one the dialog was opened on.
        const ProductModel edited = product.copyWith(
            {.name = input.name, .cost = input.cost, .category = input.category, .quantity = input.quantity});
        const bool stored = provider && provider->editProduct(edited, product);
        return AppDialog::answered(outcomeOf(stored, provider));
    };
    // product and save are referenced, not copied; as a by-value parameter and a local, both
    // outlast the wait.
    co_await askAfterSearch([this, &product, &save] { return ProductDialog::showEdit(this, product, save); });
}

QCoro::Task<> CanteenInventoryTab::confirmDelete(ProductModel product)
{
    const bool confirmed = co_await askAfterSearch([this, &product] {
        // The question names the product: the staff see which one goes.
        return ConfirmDialog::ask(this, tr("Delete Product?"),
                                  tr("Are you sure you want to delete \"%1\"?").arg(product.name()) + QLatin1Char('\n')
                                      + tr("This action cannot be undone."),
                                  tr("YES, DELETE"), tr("CANCEL"), true, AppIcons::Name::Warning);
    });
    // Checked after the wait, since the provider can be destroyed while the question is open.
    if (confirmed && m_provider)
        co_await m_provider->removeProduct(product);
}
