#include "screens/dashboard/tabs/canteen/CanteenInventoryTab.h"

#include "core/theme/AppTextStyles.h"
#include "providers/ProductProvider.h"
#include "screens/dashboard/tabs/canteen/ProductDelegates.h"
#include "screens/dashboard/tabs/canteen/ProductDialog.h"
#include "screens/dashboard/tabs/canteen/ProductsListModel.h"
#include "widgets/AppIcons.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/monitoring/MonitoringIcons.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordIcons.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

RecordTable *makeList(RecordTable::Style style, ProductsListModel *model, RecordRowDelegate *delegate, QWidget *parent)
{
    auto *list = new RecordTable(style, parent);
    list->setHeading(QObject::tr("Product Catalog"),
                     RecordIcons::pixmap(RecordIcons::Name::Store, QColor(0x10B981), 20));
    list->setNoun(QObject::tr("products"));
    list->setEmptyText(QObject::tr("No products found"));
    list->emptyState()->setObjectName(QStringLiteral("productsEmptyState"));
    list->setModel(model);
    list->setDelegate(delegate);
    return list;
}

} // namespace

CanteenInventoryTab::CanteenInventoryTab(ProductProvider *provider, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_model(new ProductsListModel(this))
{
    setObjectName(QStringLiteral("canteenTab"));
    auto *header = new RecordHeader({.title = tr("Canteen Inventory"),
                                     .breadcrumb = tr("All Products"),
                                     .searchHint = tr("Search anything..."),
                                     .mobileSearchHint = tr("Search products..."),
                                     .addText = tr("ADD NEW PRODUCT"),
                                     .mobileAddText = tr("Add Item"),
                                     .addIcon = MonitoringIcons::icon(MonitoringIcons::Name::Plus, Qt::white, 18),
                                     .searchButtonText = tr("SEARCH")});
    header->setObjectName(QStringLiteral("canteenHeader"));
    if (provider)
        header->setSyncSource(SyncSource::of(provider));
    m_page = new RecordTabPage(header, this);

    // The error banner: the provider's failure text until it is closed or the
    // next load clears it.
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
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
    bannerLayout->addWidget(m_bannerText, 1);
    bannerLayout->addWidget(m_bannerClose, 0, Qt::AlignTop);
    m_banner->hide();
    connect(m_bannerClose, &QToolButton::clicked, this, [this] {
        if (m_provider)
            m_provider->clearError();
    });

    auto *bodies = new QStackedWidget;
    m_table = makeList(RecordTable::Style::Table, m_model, new ProductRowDelegate, bodies);
    m_table->setObjectName(QStringLiteral("productsTable"));
    m_cards = makeList(RecordTable::Style::Cards, m_model, new ProductCardDelegate, bodies);
    m_cards->setObjectName(QStringLiteral("productsCards"));
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("countBadge"));
    m_count->setFont(AppTextStyles::font(11, QFont::Bold, 0.4));
    m_count->setStyleSheet(QStringLiteral("color: #059669; background: #ECFDF5; border: 1px solid #A7F3D0;"
                                          " border-radius: 8px; padding: 4px 10px;"));
    m_table->addHeadingWidget(m_count);
    bodies->addWidget(m_table);
    bodies->addWidget(m_cards);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(12);
    bodyLayout->addWidget(m_banner);
    bodyLayout->addWidget(bodies, 1);
    m_page->setBody(body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    const auto showMode = [this, bodies](bool desktop) { bodies->setCurrentWidget(desktop ? m_table : m_cards); };
    showMode(m_page->isDesktop());
    connect(m_page, &RecordTabPage::layoutModeChanged, this, showMode);
    const auto load = [this] {
        if (m_provider)
            m_provider->loadProducts();
    };
    connect(m_page, &RecordTabPage::firstShown, this, load);
    connect(m_page, &RecordTabPage::refreshRequested, this, load);
    // Typing alone changes nothing: only Return or "SEARCH" applies the text.
    connect(header, &RecordHeader::searchSubmitted, this, &CanteenInventoryTab::applySearch);
    connect(header, &RecordHeader::addClicked, this, [this] { openAdd(); });
    for (RecordTable *list : {m_table, m_cards})
        connect(list->delegate(), &RecordRowDelegate::actionTriggered, this, &CanteenInventoryTab::onAction);
    if (provider)
        connect(provider, &ProductProvider::changed, this, &CanteenInventoryTab::refresh);
    refresh();
}

RecordHeader *CanteenInventoryTab::header() const
{
    return m_page->header();
}

RecordTable *CanteenInventoryTab::currentList() const
{
    return m_page->isDesktop() ? m_table : m_cards;
}

void CanteenInventoryTab::refresh()
{
    const QList<ProductModel> products = m_provider ? m_provider->products() : QList<ProductModel>();
    // The spinner only stands in for an empty list; rows already shown stay.
    const bool spinner = m_provider && m_provider->isLoading() && products.isEmpty();
    m_table->setLoading(spinner);
    m_cards->setLoading(spinner);
    const std::optional<QString> error = m_provider ? m_provider->error() : std::nullopt;
    m_bannerText->setText(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
    m_catalog.setProducts(products);
    showVisible();
}

void CanteenInventoryTab::applySearch()
{
    header()->searchField()->clearFocus();
    m_catalog.setSearch(header()->searchText().trimmed());
    showVisible();
}

void CanteenInventoryTab::showVisible()
{
    m_model->setProducts(m_catalog.visible());
    m_count->setText(ProductCatalog::countText(int(m_catalog.visible().size())));
}

void CanteenInventoryTab::onAction(int row, const QString &action)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ProductModel product = m_model->product(row);
    if (action == productActions::edit)
        openEdit(product);
    else if (action == productActions::remove)
        confirmDelete(product);
}

QCoro::Task<> CanteenInventoryTab::openAdd()
{
    header()->searchField()->clearFocus();
    const QPointer<CanteenInventoryTab> self(this);
    const std::optional<ProductInput> input = co_await ProductDialog::showAdd(this);
    if (!input || !self || !m_provider)
        co_return;
    m_provider->addProduct(input->category, input->name, input->quantity, input->cost);
}

QCoro::Task<> CanteenInventoryTab::openEdit(ProductModel product)
{
    header()->searchField()->clearFocus();
    const QPointer<CanteenInventoryTab> self(this);
    const std::optional<ProductInput> input = co_await ProductDialog::showEdit(this, product);
    if (!input || !self || !m_provider)
        co_return;
    const ProductModel edited = product.copyWith(
        {.name = input->name, .cost = input->cost, .category = input->category, .quantity = input->quantity});
    m_provider->editProduct(edited, product);
}

QCoro::Task<> CanteenInventoryTab::confirmDelete(ProductModel product)
{
    header()->searchField()->clearFocus();
    const QPointer<CanteenInventoryTab> self(this);
    const bool confirmed = co_await ConfirmDialog::ask(this, tr("Delete Product?"),
                                                       tr("Are you sure you want to delete this product?")
                                                           + QLatin1Char('\n') + tr("This action cannot be undone."),
                                                       tr("YES, DELETE"), tr("CANCEL"), true, AppIcons::Name::Warning);
    if (confirmed && self && m_provider)
        co_await m_provider->removeProduct(product);
}
