/*
 * Connects the expense provider to a ledger that filters and sums, and the ledger to one list
 * model that feeds both the table and the cards. A change at the provider runs refresh(), which
 * hands the whole list to the ledger; a search or a period change alters the ledger alone. These
 * paths meet in showVisible(), which puts rows and total on screen. Adding, editing and deleting
 * go to the provider and leave ledger and model alone; what is shown follows from the provider's
 * changed signal.
 */
#include "screens/dashboard/tabs/expenses/ExpenseTrackerTab.h"

#include "core/theme/AppTextStyles.h"
#include "providers/ExpenseProvider.h"
#include "screens/dashboard/tabs/expenses/ExpenseDelegates.h"
#include "screens/dashboard/tabs/expenses/ExpenseDialog.h"
#include "screens/dashboard/tabs/expenses/ExpensesListModel.h"
#include "widgets/AppDropdown.h"
#include "widgets/AppIcons.h"
#include "widgets/records/DeleteConfirm.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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
    : RecordTab(new RecordHeader({.title = tr("Club Expenses"),
                                  .searchHint = tr("Search anything..."),
                                  .mobileSearchHint = tr("Search expenses..."),
                                  .addText = tr("ADD EXPENSE"),
                                  .mobileAddText = tr("Add"),
                                  .addIcon = QIcon(AppIcons::pixmap(AppIcons::Name::Plus, Qt::white, 18)),
                                  .searchButtonText = tr("SEARCH")}),
                parent)
    , m_provider(provider)
    , m_model(new ExpensesListModel(this))
    , m_period(new AppDropdown)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("expensesTab"));
    RecordHeader *header = this->header();
    header->setObjectName(QStringLiteral("expensesHeader"));
    // The provider may be null; the tab then stands with an empty list, and load and refresh()
    // test for it.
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

    QWidget *lists = makeLists({.heading = tr("Expense Logs"),
                                .icon = AppIcons::pixmap(AppIcons::Name::ReceiptTorn, QColor(0xEF4444), 20),
                                .noun = tr("records"),
                                .emptyText = tr("No expenses found"),
                                .emptyStateName = QStringLiteral("expensesEmptyState"),
                                .tableName = QStringLiteral("expensesTable"),
                                .cardsName = QStringLiteral("expensesCards")},
                               m_model, expenseDelegates::row(), expenseDelegates::card());
    m_tableTotal = makeTotalBadge(desktopTable());
    m_cardsTotal = makeTotalBadge(mobileList());
    // On the phone layout the heading is a red-tinted strip over the cards.
    if (auto *strip = mobileList()->findChild<QWidget *>(QStringLiteral("recordHeading")))
        strip->setStyleSheet(QStringLiteral("QWidget#recordHeading { background: #FEF2F2; border: 1px solid #FECACA;"
                                            " border-radius: 14px; }"));
    setBody(lists);

    // Shared by onLoadWanted() and the timer. m_provider is a QPointer, so a tick after the
    // provider has gone does nothing.
    const auto load = [this] {
        if (m_provider)
            m_provider->loadExpenses();
    };
    onLoadWanted(load);
    // The quiet reload: no message, the rows stay while it runs.
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, load);
    m_timer->start();

    connect(header, &RecordHeader::searchSubmitted, this, &ExpenseTrackerTab::applySearch);
    // The drop-down's value is the translated period name, which periodFromName() turns back. The
    // ledger refilters before showVisible() takes its rows and total.
    connect(m_period, &AppDropdown::changed, this, [this](const QVariant &item) {
        m_period->setValue(item);
        m_ledger.setPeriod(ExpenseLedger::periodFromName(item.toString()));
        showVisible();
    });
    // The returned task is dropped: a QCoro task starts at the call and runs on without its
    // handle.
    connect(header, &RecordHeader::addClicked, this, [this] { openAdd(); });
    // The handlers take the expense by value, as a reload can replace the model's rows while a
    // dialog is open.
    onRowAction(m_model, &ExpensesListModel::expense,
                {{expenseActions::edit, [this](ExpenseModel expense) { openEdit(expense); }},
                 {expenseActions::remove, [this](ExpenseModel expense) { confirmDelete(expense); }}});
    if (provider)
        connect(provider, &ExpenseProvider::changed, this, &ExpenseTrackerTab::refresh);
    // Fills the tab from what the provider already holds; the signal reports later changes. It
    // comes last because showVisible() needs the model and both badges.
    refresh();
}

QLabel *ExpenseTrackerTab::totalBadge() const
{
    return currentList() == desktopTable() ? m_tableTotal : m_cardsTotal;
}

void ExpenseTrackerTab::refresh()
{
    const QList<ExpenseModel> expenses = m_provider ? m_provider->expenses() : QList<ExpenseModel>();
    // The spinner stands in for a list that has nothing to show yet; with rows present a reload,
    // such as the one by timer, leaves them on screen.
    const bool spinner = m_provider && m_provider->isLoading() && expenses.isEmpty();
    setListsLoading(spinner);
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
    // Both badges are written, though one list is on screen, so a switch of layout shows the right
    // total at once.
    m_tableTotal->setText(total);
    m_cardsTotal->setText(total);
}

namespace {

// The dialog's answer for a change the provider stored (or did not).
AppDialog::SaveOutcome outcomeOf(bool stored, const ExpenseProvider *provider)
{
    // An empty outcome means stored; a text is the reason it was not, the provider's own when it
    // has one.
    if (stored)
        return std::nullopt;
    return provider ? provider->saveError().value_or(QObject::tr("the expense could not be stored"))
                    : QObject::tr("the expense could not be stored");
}

} // namespace

QCoro::Task<> ExpenseTrackerTab::openAdd()
{
    // The closure runs later, when the dialog saves, so it holds its own QPointer: with the
    // provider gone, stored is false and the general message is answered.
    const QPointer<ExpenseProvider> provider = m_provider;
    // Named before the wait: a closure made inside the awaited call's arguments is
    // destroyed twice by the compiler we build with.
    ExpenseDialog::SaveInput<ExpenseInput> save = [provider](ExpenseInput input) {
        const bool stored = provider && provider->addExpense(input.date, input.name, input.cost);
        return AppDialog::answered(outcomeOf(stored, provider));
    };
    // save is a local of the coroutine and stays alive through the wait, which makes capturing it
    // by reference valid.
    co_await askAfterSearch([this, &save] { return ExpenseDialog::showAdd(this, save); });
}

QCoro::Task<> ExpenseTrackerTab::openEdit(ExpenseModel expense)
{
    const QPointer<ExpenseProvider> provider = m_provider;
    ExpenseDialog::SaveInput<ExpenseInput> save = [provider, expense](ExpenseInput input) {
        // The input is laid over the expense as it was when the dialog opened, not over the row
        // the list holds at saving.
        const bool stored = provider
                            && provider->editExpense(
                                expense.copyWith({.name = input.name, .cost = input.cost, .date = input.date}));
        return AppDialog::answered(outcomeOf(stored, provider));
    };
    co_await askAfterSearch([this, &expense, &save] { return ExpenseDialog::showEdit(this, expense, save); });
}

QCoro::Task<> ExpenseTrackerTab::confirmDelete(ExpenseModel expense)
{
    const bool confirmed = co_await askAfterSearch([this, &expense] {
        // The question names the expense: the staff see which one goes.
        return DeleteConfirm::ask(this, tr("Delete Expense?"),
                                  tr("Delete \"%1\"?").arg(expense.name()) + QLatin1Char('\n')
                                      + tr("This action cannot be undone."),
                                  tr("DELETE"), tr("Cancel"));
    });
    // Tested after the wait, in which the provider may have gone.
    if (confirmed && m_provider)
        m_provider->removeExpense(expense);
}
