/*
 * Joins a page frame with two lists over one model, of which the page's layout mode picks the
 * visible one. makeLists() builds both lists and ties their stack to the page's layout signal;
 * setBody() then puts that stack in the page. Texts and the loading flag go to both lists, so a
 * layout switch shows the same state. The list setters and the row-press wiring use the list
 * pointers directly, so makeLists() has to run before them.
 */
#include "widgets/records/RecordTab.h"

#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

RecordTab::RecordTab(RecordHeader *header, QWidget *parent)
    : QWidget(parent)
    , m_page(new RecordTabPage(header, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

RecordHeader *RecordTab::header() const
{
    return m_page->header();
}

RecordTable *RecordTab::currentList() const
{
    return m_page->isDesktop() ? m_table : m_cards;
}

QWidget *RecordTab::makeLists(const Lists &lists, QAbstractItemModel *model, RecordRowDelegate *rowDelegate,
                              RecordRowDelegate *cardDelegate)
{
    auto *bodies = new QStackedWidget;
    // Both lists come from this one recipe, so they differ in style, delegate and object name,
    // plus whatever `extra` does with its mobile flag.
    const auto make = [&](RecordTable::Style style, RecordRowDelegate *delegate) {
        auto *list = new RecordTable(style, bodies);
        list->setHeading(lists.heading, lists.icon);
        list->setNoun(lists.noun);
        list->setEmptyText(lists.emptyText);
        if (!lists.emptyStateName.isEmpty())
            list->emptyState()->setObjectName(lists.emptyStateName);
        if (lists.extra)
            lists.extra(list, style == RecordTable::Style::Cards);
        list->setModel(model);
        list->setDelegate(delegate);
        bodies->addWidget(list);
        return list;
    };
    m_table = make(RecordTable::Style::Table, rowDelegate);
    m_table->setObjectName(lists.tableName);
    m_cards = make(RecordTable::Style::Cards, cardDelegate);
    m_cards->setObjectName(lists.cardsName);

    const auto showMode = [this, bodies](bool desktop) { bodies->setCurrentWidget(desktop ? m_table : m_cards); };
    // The signal reports later switches, so the stack is set once by hand for the page's present
    // mode.
    showMode(m_page->isDesktop());
    connect(m_page, &RecordTabPage::layoutModeChanged, this, showMode);
    return bodies;
}

void RecordTab::setBody(QWidget *lists, QWidget *above)
{
    if (!above) {
        m_page->setBody(lists);
        return;
    }
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(above);
    layout->addWidget(lists, 1);
    m_page->setBody(body);
}

void RecordTab::onLoadWanted(const std::function<void()> &load)
{
    onLoadWanted(load, load);
}

void RecordTab::onLoadWanted(const std::function<void()> &first, const std::function<void()> &again)
{
    // The page emits firstShown a single time, so this has to be connected before then or `first`
    // never runs.
    connect(m_page, &RecordTabPage::firstShown, this, first);
    connect(m_page, &RecordTabPage::refreshRequested, this, again);
}

void RecordTab::setListsLoading(bool loading)
{
    m_table->setLoading(loading);
    m_cards->setLoading(loading);
}

void RecordTab::setListsEmptyText(const QString &text)
{
    m_table->setEmptyText(text);
    m_cards->setEmptyText(text);
}

void RecordTab::setListsEmptyText(bool anyRecords, const QString &search, const QString &noMatch, const QString &none)
{
    // With no records at all the search is not what empties the list, so `none` stays. With
    // records, searching " ann " puts "ann" into noMatch, while a search of blanks counts as no
    // search.
    const bool searching = !search.trimmed().isEmpty() && anyRecords;
    setListsEmptyText(searching ? noMatch.arg(search.trimmed()) : none);
}

void RecordTab::setSyncSource(SyncSource source)
{
    header()->setSyncSource(std::move(source));
}

void RecordTab::releaseSearchFocus()
{
    header()->searchField()->clearFocus();
}

void RecordTab::connectRowPresses(std::function<void(int row, const QString &action)> handler)
{
    // The delegates are looked up once, here: a list given another delegate later would not report
    // its presses to this handler.
    for (RecordTable *list : {m_table, m_cards})
        connect(list->delegate(), &RecordRowDelegate::actionPressed, this, handler);
}
