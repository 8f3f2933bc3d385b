#include "screens/dashboard/tabs/expenses/ExpenseTrackerTab.h"

#include "core/theme/AppTextStyles.h"
#include "providers/ExpenseProvider.h"
#include "screens/dashboard/tabs/expenses/ExpenseDelegates.h"
#include "screens/dashboard/tabs/expenses/ExpenseDialog.h"
#include "screens/dashboard/tabs/expenses/ExpensesListModel.h"
#include "widgets/AppDropdown.h"
#include "widgets/monitoring/MonitoringIcons.h"
#include "widgets/records/DeleteConfirm.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

RecordTable *makeList(RecordTable::Style style, ExpensesListModel *model, RecordRowDelegate *delegate, QWidget *parent)
{
    auto *list = new RecordTable(style, parent);
    list->setHeading(QObject::tr("Expense Logs"),
                     MonitoringIcons::pixmap(MonitoringIcons::Name::Receipt, QColor(0xEF4444), 20));
    list->setNoun(QObject::tr("records"));
    list->setEmptyText(QObject::tr("No expenses found"));
    list->emptyState()->setObjectName(QStringLiteral("expensesEmptyState"));
    list->setModel(model);
    list->setDelegate(delegate);
    return list;
}

QLabel *makeTotalBadge(RecordTable *list)
{
    auto *badge = new QLabel;
    badge->setObjectName(QStringLiteral("totalBadge"));
    badge->setFont(AppTextStyles::font(12, QFont::Bold, 0.3));
    badge->setStyleSheet(QStringLiteral("color: #DC2626; background: #FEF2F2; border: 1px solid #FECACA;"
                                        " border-radius: 8px; padding: 4px 10px;"));
    list->addHeadingWidget(badge);
    return badge;
}

} // namespace

ExpenseTrackerTab::ExpenseTrackerTab(ExpenseProvider *provider, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_model(new ExpensesListModel(this))
    , m_period(new AppDropdown)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("expensesTab"));
    auto *header = new RecordHeader({.title = tr("Club Expenses"),
                                     .searchHint = tr("Search anything..."),
                                     .mobileSearchHint = tr("Search expenses..."),
                                     .addText = tr("ADD EXPENSE"),
                                     .mobileAddText = tr("Add"),
                                     .addIcon = MonitoringIcons::icon(MonitoringIcons::Name::Plus, Qt::white, 18),
                                     .searchButtonText = tr("SEARCH")});
    header->setObjectName(QStringLiteral("expensesHeader"));
    if (provider)
        header->setSyncSource(SyncSource::of(provider));

    m_period->setObjectName(QStringLiteral("periodField"));
    QVariantList periods;
    for (const QString &name : ExpenseLedger::periodNames())
        periods << name;
    m_period->setItems(periods);
    m_period->setHint(tr("Select..."));
    m_period->setValue(ExpenseLedger::periodName(ExpenseLedger::Period::AllTime));
    m_period->setMinimumWidth(170);
    header->addSearchRowWidget(m_period);
    m_page = new RecordTabPage(header, this);

    auto *bodies = new QStackedWidget;
    m_table = makeList(RecordTable::Style::Table, m_model, new ExpenseRowDelegate, bodies);
    m_table->setObjectName(QStringLiteral("expensesTable"));
    m_cards = makeList(RecordTable::Style::Cards, m_model, new ExpenseCardDelegate, bodies);
    m_cards->setObjectName(QStringLiteral("expensesCards"));
    m_tableTotal = makeTotalBadge(m_table);
    m_cardsTotal = makeTotalBadge(m_cards);
    // On the phone layout the heading is a red-tinted strip over the cards.
    if (auto *strip = m_cards->findChild<QWidget *>(QStringLiteral("recordHeading")))
        strip->setStyleSheet(QStringLiteral("QWidget#recordHeading { background: #FEF2F2; border: 1px solid #FECACA;"
                                            " border-radius: 14px; }"));
    bodies->addWidget(m_table);
    bodies->addWidget(m_cards);
    m_page->setBody(bodies);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    const auto showMode = [this, bodies](bool desktop) { bodies->setCurrentWidget(desktop ? m_table : m_cards); };
    showMode(m_page->isDesktop());
    connect(m_page, &RecordTabPage::layoutModeChanged, this, showMode);
    const auto load = [this] {
        if (m_provider)
            m_provider->loadExpenses();
    };
    connect(m_page, &RecordTabPage::firstShown, this, load);
    connect(m_page, &RecordTabPage::refreshRequested, this, load);
    // The quiet reload: no message, the rows stay while it runs.
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, load);
    m_timer->start();

    connect(header, &RecordHeader::searchSubmitted, this, &ExpenseTrackerTab::applySearch);
    connect(m_period, &AppDropdown::changed, this, [this](const QVariant &item) {
        m_period->setValue(item);
        m_ledger.setPeriod(ExpenseLedger::periodFromName(item.toString()));
        showVisible();
    });
    connect(header, &RecordHeader::addClicked, this, [this] { openAdd(); });
    for (RecordTable *list : {m_table, m_cards})
        connect(list->delegate(), &RecordRowDelegate::actionTriggered, this, &ExpenseTrackerTab::onAction);
    if (provider)
        connect(provider, &ExpenseProvider::changed, this, &ExpenseTrackerTab::refresh);
    refresh();
}

RecordHeader *ExpenseTrackerTab::header() const
{
    return m_page->header();
}

RecordTable *ExpenseTrackerTab::currentList() const
{
    return m_page->isDesktop() ? m_table : m_cards;
}

QLabel *ExpenseTrackerTab::totalBadge() const
{
    return m_page->isDesktop() ? m_tableTotal : m_cardsTotal;
}

void ExpenseTrackerTab::refresh()
{
    const QList<ExpenseModel> expenses = m_provider ? m_provider->expenses() : QList<ExpenseModel>();
    const bool spinner = m_provider && m_provider->isLoading() && expenses.isEmpty();
    m_table->setLoading(spinner);
    m_cards->setLoading(spinner);
    m_ledger.setExpenses(expenses);
    showVisible();
}

void ExpenseTrackerTab::applySearch()
{
    header()->searchField()->clearFocus();
    m_ledger.setSearch(header()->searchText().trimmed());
    showVisible();
}

void ExpenseTrackerTab::showVisible()
{
    m_model->setExpenses(m_ledger.visible());
    const QString total = ExpenseLedger::totalText(m_ledger.total());
    m_tableTotal->setText(total);
    m_cardsTotal->setText(total);
}

void ExpenseTrackerTab::onAction(int row, const QString &action)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ExpenseModel expense = m_model->expense(row);
    if (action == expenseActions::edit)
        openEdit(expense);
    else if (action == expenseActions::remove)
        confirmDelete(expense);
}

QCoro::Task<> ExpenseTrackerTab::openAdd()
{
    header()->searchField()->clearFocus();
    const QPointer<ExpenseTrackerTab> self(this);
    const std::optional<ExpenseInput> input = co_await ExpenseDialog::showAdd(this);
    if (!input || !self || !m_provider)
        co_return;
    m_provider->addExpense(input->date, input->name, input->cost);
}

QCoro::Task<> ExpenseTrackerTab::openEdit(ExpenseModel expense)
{
    header()->searchField()->clearFocus();
    const QPointer<ExpenseTrackerTab> self(this);
    const std::optional<ExpenseInput> input = co_await ExpenseDialog::showEdit(this, expense);
    if (!input || !self || !m_provider)
        co_return;
    m_provider->editExpense(expense.copyWith({.name = input->name, .cost = input->cost, .date = input->date}));
}

QCoro::Task<> ExpenseTrackerTab::confirmDelete(ExpenseModel expense)
{
    header()->searchField()->clearFocus();
    const QPointer<ExpenseTrackerTab> self(this);
    const bool confirmed = co_await DeleteConfirm::ask(this, tr("Delete Expense?"), tr("This action cannot be undone."),
                                                       tr("DELETE"), tr("Cancel"));
    if (confirmed && self && m_provider)
        m_provider->removeExpense(expense);
}
