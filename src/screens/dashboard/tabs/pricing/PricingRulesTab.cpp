/*
 * Shows the price rules in a table and in cards over one shared model, and turns the user's
 * actions into provider calls. The provider holds the rules: its changed signal leads to
 * refresh(), which reads them again, applies the search and updates counts and empty texts. Adding
 * and editing share openForm(), deleting goes through confirmDelete(); both wait for a dialog, so
 * they have to allow for the tab or the provider disappearing meanwhile. A missing provider leaves
 * the lists empty.
 */
#include "screens/dashboard/tabs/pricing/PricingRulesTab.h"

#include "core/theme/AppTextStyles.h"
#include "providers/PricelistProvider.h"
#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/pricing/PricingDelegates.h"
#include "screens/dashboard/tabs/pricing/PricingFormDialog.h"
#include "screens/dashboard/tabs/pricing/PricingRules.h"
#include "widgets/ShimmerBody.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordListModel.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QDebug>
#include <QLabel>
#include <QListView>
#include <QTimer>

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
    : RecordTab(new RecordHeader({.title = tr("Game Pricing Rules"),
                                  .breadcrumb = tr("Pricing List"),
                                  .searchHint = tr("Search anything..."),
                                  .mobileSearchHint = tr("Search pricing..."),
                                  .addText = tr("ADD NEW PRICELIST"),
                                  .mobileAddText = tr("Add Rate"),
                                  .addIcon = AppIcons::icon(AppIcons::Name::Plus, Qt::white, 18)}),
                parent)
    , m_provider(provider)
    , m_model(new RecordListModel<PriceListModel>([](const PriceListModel &r) { return r.gameType(); }, this))
    , m_reload(new QTimer(this))
{
    qDebug().noquote() << "PricingRulesTab.initState called";
    setObjectName(QStringLiteral("pricingRulesTab"));
    header()->setObjectName(QStringLiteral("pricingHeader"));
    if (provider)
        setSyncThenLoad(provider, &PricelistProvider::loadPricelists);

    const auto extra = [this](RecordTable *list, bool mobile) {
        // A reference to the pointer, so the assignment below sets the member itself. refresh()
        // uses both labels unchecked, so both lists must have been built before its first call.
        QLabel *&count = mobile ? m_mobileCount : m_desktopCount;
        count = countPill(list);
        list->addHeadingWidget(count);
        list->setLoadingWidget(new ShimmerBody(mobile, nullptr, 88));
    };
    setBody(makeLists({.heading = tr("Operational Rates"),
                       .icon = AppIcons::pixmap(AppIcons::Name::Coin, QColor(0x10B981), 20),
                       .noun = tr("plans"),
                       .emptyText = tr("No pricing rules added yet"),
                       .tableName = QStringLiteral("pricingTable"),
                       .cardsName = QStringLiteral("pricingCards"),
                       .extra = extra},
                      m_model, pricingDelegates::row(), pricingDelegates::card()));
    // The desktop's count line shows under an empty list too.
    desktopTable()->setFooterWhenEmpty(true);

    onLoadWanted([this] { reload(); });
    connect(header(), &RecordHeader::searchChanged, this, [this](const QString &text) {
        m_search = text;
        refresh();
    });
    connect(header(), &RecordHeader::addClicked, this, [this] { openAdd(); });
    // Handlers take the rule by value: the dialogs stay open across reloads that replace the
    // model's records.
    onRowAction(m_model, &RecordListModel<PriceListModel>::record,
                {{pricingActions::edit, [this](PriceListModel rule) { openEdit(rule); }},
                 {pricingActions::remove, [this](PriceListModel rule) { confirmDelete(rule); }}});
    // Redraws follow from this signal, so the add, edit and delete paths do not call refresh()
    // themselves.
    if (provider)
        connect(provider, &PricelistProvider::changed, this, &PricingRulesTab::refresh);

    m_reload->setInterval(kReloadMs);
    connect(m_reload, &QTimer::timeout, this, &PricingRulesTab::reload);
    m_reload->start();
    // Has to come after setBody(), which needs the lists and their count labels. It shows what the
    // provider already holds and loads nothing.
    refresh();
}

// The rules left after the search, not all that the provider has.
QList<PriceListModel> PricingRulesTab::shownRules() const
{
    return m_model->records();
}

QString PricingRulesTab::countText() const
{
    return m_desktopCount->text();
}

// Only asks the provider to load; the lists are redrawn when it signals changed.
void PricingRulesTab::reload()
{
    if (m_provider)
        m_provider->loadPricelists();
}

void PricingRulesTab::refresh()
{
    setListsLoading(m_provider && m_provider->isLoading());
    const QList<PriceListModel> all = m_provider ? m_provider->pricelists() : QList<PriceListModel>();
    m_model->setRecords(PricingRules::filter(all, m_search));
    // Counts all rules whatever the search: with seven rules and a search for "century" one row
    // shows under "7 ACTIVE RATES".
    m_desktopCount->setText(tr("%1 ACTIVE RATES").arg(all.size()));
    m_mobileCount->setText(tr("%1 ACTIVE").arg(all.size()));
    // Whether rules exist at all is passed along, so a search without a match can be told apart
    // from a list with nothing in it.
    setListsEmptyText(!all.isEmpty(), m_search, tr("No pricing rules match \"%1\""), tr("No pricing rules added yet"));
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
    // The save handler captures this copy and not the tab, so it can still run, or report failure,
    // when the tab is gone.
    const QPointer<PricelistProvider> provider = m_provider;
    // The full list and not the shown one: a type hidden by the search is still taken. It is read
    // once, when the form opens.
    const QList<PriceListModel> rules = provider ? provider->pricelists() : QList<PriceListModel>();
    // A named value, not a closure inside the awaited call's arguments (this
    // compiler destroys such a temporary twice).
    PricingFormDialog::Save save = [provider, rule](QString gameType, double cost, QString rateType) {
        // The reason given when the provider is gone or reports none of its own.
        const QString notStored = tr("the price rule could not be stored");
        if (!provider)
            return AppDialog::answered(notStored);
        std::optional<PriceListModel> stored;
        // Mind the order of arguments: the handler receives the cost before the billing type,
        // while addPricelist() takes the billing type first. An edit works on a copy of the
        // original rule with the three form fields replaced.
        if (rule)
            stored = provider->editPricelist(
                rule->copyWith({.gameType = gameType, .cost = cost, .rateType = rateType}));
        else
            stored = provider->addPricelist(gameType, rateType, cost);
        // An empty answer tells the dialog that the rule was stored; a text is shown as the reason
        // and keeps it open for another attempt.
        if (stored)
            return AppDialog::answered(std::nullopt);
        return AppDialog::answered(provider->saveError().value_or(notStored));
    };
    co_await PricingFormDialog::present(this, std::move(save), rule, rules);
}

QCoro::Task<> PricingRulesTab::confirmDelete(PriceListModel rule)
{
    const QPointer<PricingRulesTab> self(this);
    // The rule is a by-value parameter, so it lives in the coroutine and is still valid after the
    // answer.
    QCoro::Task<bool> asking = DeletePricingDialog::show(this, rule.gameType());
    const bool confirmed = co_await std::move(asking);
    // `self` must be tested before m_provider, because reading a member of a destroyed tab would
    // touch freed memory. The provider can also have gone while the question was open.
    if (confirmed && self && m_provider)
        m_provider->removePricelist(rule);
}
