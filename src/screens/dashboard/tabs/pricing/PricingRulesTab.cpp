#include "screens/dashboard/tabs/pricing/PricingRulesTab.h"

#include "core/theme/AppTextStyles.h"
#include "providers/PricelistProvider.h"
#include "screens/dashboard/tabs/AdminIcons.h"
#include "screens/dashboard/tabs/pricing/PricingDelegates.h"
#include "screens/dashboard/tabs/pricing/PricingFormDialog.h"
#include "screens/dashboard/tabs/pricing/PricingRules.h"
#include "screens/shell/ShellIcons.h"
#include "widgets/ShimmerBody.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordListModel.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QDebug>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *countPill(QWidget *parent)
{
    auto *pill = new QLabel(parent);
    pill->setObjectName(QStringLiteral("ratesCount"));
    pill->setFont(AppTextStyles::font(11, QFont::Bold, 0.4));
    pill->setStyleSheet(QStringLiteral("color: #047857; background: #D1FAE5; border: none; border-radius: 11px;"
                                       " padding: 4px 10px;"));
    return pill;
}

} // namespace

PricingRulesTab::PricingRulesTab(PricelistProvider *provider, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_model(new RecordListModel<PriceListModel>([](const PriceListModel &r) { return r.gameType(); }, this))
    , m_reload(new QTimer(this))
{
    qDebug().noquote() << "PricingRulesTab.initState called";
    setObjectName(QStringLiteral("pricingRulesTab"));
    auto *header = new RecordHeader({.title = tr("Game Pricing Rules"),
                                     .breadcrumb = tr("Pricing List"),
                                     .searchHint = tr("Search anything..."),
                                     .mobileSearchHint = tr("Search pricing..."),
                                     .addText = tr("ADD NEW PRICELIST"),
                                     .mobileAddText = tr("Add Rate"),
                                     .addIcon = AdminIcons::icon(AdminIcons::Name::Plus, Qt::white, 18)});
    header->setObjectName(QStringLiteral("pricingHeader"));
    if (provider) {
        SyncSource source = SyncSource::of(provider);
        source.syncNow = [this] { syncAndReload(); };
        header->setSyncSource(std::move(source));
    }
    m_page = new RecordTabPage(header, this);

    auto *bodies = new QStackedWidget;
    const QPixmap coin = ShellIcons::pixmap(ShellIcons::Name::Coin, QColor(0x10B981), 20);
    m_table = new RecordTable(RecordTable::Style::Table, bodies);
    m_cards = new RecordTable(RecordTable::Style::Cards, bodies);
    m_desktopCount = countPill(m_table);
    m_mobileCount = countPill(m_cards);
    for (RecordTable *list : {m_table, m_cards}) {
        const bool mobile = list == m_cards;
        list->setHeading(tr("Operational Rates"), coin);
        list->addHeadingWidget(mobile ? m_mobileCount : m_desktopCount);
        list->setNoun(tr("plans"));
        list->setEmptyText(tr("No pricing rules added yet"));
        list->setLoadingWidget(new ShimmerBody(mobile, nullptr, 88));
        list->setModel(m_model);
        if (mobile)
            list->setDelegate(new PricingCardDelegate);
        else
            list->setDelegate(new PricingRowDelegate);
    }
    // The desktop's count line shows under an empty list too.
    m_table->setFooterWhenEmpty(true);
    m_table->setObjectName(QStringLiteral("pricingTable"));
    m_cards->setObjectName(QStringLiteral("pricingCards"));
    bodies->addWidget(m_table);
    bodies->addWidget(m_cards);
    m_page->setBody(bodies);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    const auto showMode = [this, bodies](bool desktop) { bodies->setCurrentWidget(desktop ? m_table : m_cards); };
    showMode(m_page->isDesktop());
    connect(m_page, &RecordTabPage::layoutModeChanged, this, showMode);
    connect(m_page, &RecordTabPage::firstShown, this, &PricingRulesTab::reload);
    connect(m_page, &RecordTabPage::refreshRequested, this, &PricingRulesTab::reload);
    connect(header, &RecordHeader::searchChanged, this, [this](const QString &text) {
        m_search = text;
        refresh();
    });
    connect(header, &RecordHeader::addClicked, this, [this] { openAdd(); });
    for (RecordTable *list : {m_table, m_cards})
        connect(list->delegate(), &RecordRowDelegate::actionTriggered, this, &PricingRulesTab::onAction);
    if (provider)
        connect(provider, &PricelistProvider::changed, this, &PricingRulesTab::refresh);

    m_reload->setInterval(kReloadMs);
    connect(m_reload, &QTimer::timeout, this, &PricingRulesTab::reload);
    m_reload->start();
    refresh();
}

RecordHeader *PricingRulesTab::header() const
{
    return m_page->header();
}

RecordTable *PricingRulesTab::currentList() const
{
    return m_page->isDesktop() ? m_table : m_cards;
}

QList<PriceListModel> PricingRulesTab::shownRules() const
{
    return m_model->records();
}

QString PricingRulesTab::countText() const
{
    return m_desktopCount->text();
}

void PricingRulesTab::reload()
{
    if (m_provider)
        m_provider->loadPricelists();
}

QCoro::Task<> PricingRulesTab::syncAndReload()
{
    const QPointer<PricelistProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->syncNow();
    if (provider)
        co_await provider->loadPricelists();
}

void PricingRulesTab::refresh()
{
    const bool loading = m_provider && m_provider->isLoading();
    m_table->setLoading(loading);
    m_cards->setLoading(loading);
    const QList<PriceListModel> all = m_provider ? m_provider->pricelists() : QList<PriceListModel>();
    m_model->setRecords(PricingRules::filter(all, m_search));
    m_desktopCount->setText(tr("%1 ACTIVE RATES").arg(all.size()));
    m_mobileCount->setText(tr("%1 ACTIVE").arg(all.size()));
    const bool searching = !m_search.trimmed().isEmpty() && !all.isEmpty();
    const QString empty = searching ? tr("No pricing rules match \"%1\"").arg(m_search.trimmed())
                                    : tr("No pricing rules added yet");
    m_table->setEmptyText(empty);
    m_cards->setEmptyText(empty);
}

void PricingRulesTab::onAction(int row, const QString &action)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const PriceListModel rule = m_model->record(row);
    if (action == pricingActions::edit)
        openEdit(rule);
    else if (action == pricingActions::remove)
        confirmDelete(rule);
}

QCoro::Task<> PricingRulesTab::openAdd()
{
    co_await openForm(std::nullopt);
}

QCoro::Task<> PricingRulesTab::openEdit(PriceListModel rule)
{
    co_await openForm(std::move(rule));
}

QCoro::Task<> PricingRulesTab::openForm(std::optional<PriceListModel> rule)
{
    const QPointer<PricelistProvider> provider = m_provider;
    const QList<PriceListModel> rules = provider ? provider->pricelists() : QList<PriceListModel>();
    // A named value, not a closure inside the awaited call's arguments (this
    // compiler destroys such a temporary twice).
    PricingFormDialog::Save save = [provider, rule](QString gameType, double cost, QString rateType) -> QCoro::Task<> {
        if (!provider)
            co_return;
        if (rule)
            provider->editPricelist(rule->copyWith({.gameType = gameType, .cost = cost, .rateType = rateType}));
        else
            provider->addPricelist(gameType, rateType, cost);
        co_return;
    };
    co_await PricingFormDialog::present(this, std::move(save), rule, rules);
}

QCoro::Task<> PricingRulesTab::confirmDelete(PriceListModel rule)
{
    const QPointer<PricingRulesTab> self(this);
    QCoro::Task<bool> asking = DeletePricingDialog::show(this, rule.gameType());
    const bool confirmed = co_await std::move(asking);
    if (confirmed && self && m_provider)
        m_provider->removePricelist(rule);
}
