/*
 * Connects the tables page to its providers. Data flows one way: reload() asks TableProvider to
 * load, its changed signal leads to refresh(), and refresh() filters the tables by the search text
 * into the one model that the desktop table and the mobile cards share. Buttons start coroutines
 * that wait on dialogs. The tab or a provider can go away during such a wait, so the delete path
 * holds a QPointer to the tab and tests it before touching members again.
 */
#include "screens/dashboard/tabs/table_control/TableControlTab.h"

#include "database/repositories/GameRepository.h"
#include "providers/FailureText.h"
#include "providers/GameProvider.h"
#include "providers/TableProvider.h"
#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/table_control/AddTableDialog.h"
#include "screens/dashboard/tabs/table_control/MigrateDeleteDialog.h"
#include "screens/dashboard/tabs/table_control/TableDelegates.h"
#include "screens/dashboard/tabs/table_control/TableRules.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/ShimmerBody.h"
#include "widgets/Toast.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordListModel.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QDebug>
#include <QListView>
#include <QTimer>

TableControlTab::TableControlTab(TableProvider *tables, GameProvider *games, QWidget *parent)
    : RecordTab(new RecordHeader({.title = tr("Club Tables"),
                                  .breadcrumb = tr("Manage Tables"),
                                  .searchHint = tr("Search anything..."),
                                  .mobileSearchHint = tr("Search tables..."),
                                  .addText = tr("ADD NEW TABLE"),
                                  .mobileAddText = tr("Add Table"),
                                  .addIcon = AppIcons::icon(AppIcons::Name::Plus, Qt::white, 18)}),
                parent)
    , m_tables(tables)
    , m_games(games)
    , m_model(new RecordListModel<TableModel>([](const TableModel &t) { return t.tableName(); }, this))
    , m_reload(new QTimer(this))
{
    qDebug().noquote() << "TableControlTab.initState called";
    setObjectName(QStringLiteral("tableControlTab"));
    header()->setObjectName(QStringLiteral("tablesHeader"));
    if (tables)
        setSyncThenLoad(tables, &TableProvider::loadTables);

    // The row and card delegates get this test as a callback, so they can ask for the current
    // state instead of a stored flag. Without a game provider no table counts as active.
    const TableActive active = [this](qint64 id) { return m_games && m_games->isTableActive(id); };
    setBody(
        makeLists({.heading = tr("Table Inventory"),
                   .icon = AppIcons::pixmap(AppIcons::Name::Sync, QColor(0x10B981), 18),
                   .noun = tr("entries"),
                   .emptyText = tr("No tables added yet"),
                   .tableName = QStringLiteral("tablesTable"),
                   .cardsName = QStringLiteral("tablesCards"),
                   .extra = [](RecordTable *list, bool mobile) { list->setLoadingWidget(new ShimmerBody(mobile)); }},
                  m_model, tableDelegates::row(active), tableDelegates::card(active)));

    onLoadWanted([this] { reload(); });
    connect(header(), &RecordHeader::searchChanged, this, [this](const QString &text) {
        m_search = text;
        refresh();
    });
    // The lambdas here and below drop the task they start; a QCoro task runs on without an owner.
    connect(header(), &RecordHeader::addClicked, this, [this] { openAdd(); });
    onRowAction(m_model, &RecordListModel<TableModel>::record,
                {{tableActions::edit, [this](TableModel table) { openEdit(table); }},
                 {tableActions::remove, [this](TableModel table) { requestDelete(table); }}});
    if (tables)
        connect(tables, &TableProvider::changed, this, &TableControlTab::refresh);
    // A game starting or ending greys or frees a row's buttons.
    if (games)
        connect(games, &GameProvider::changed, this, [this] {
            // The records are unchanged when a game starts or ends, so repainting both views is
            // enough and the model is left alone.
            desktopTable()->view()->viewport()->update();
            mobileList()->view()->viewport()->update();
        });

    m_reload->setInterval(kReloadMs);
    // The timer only triggers a load; the lists themselves are updated when the provider reports a
    // change.
    connect(m_reload, &QTimer::timeout, this, &TableControlTab::reload);
    m_reload->start();
    // Fills the lists from what the provider already holds, without waiting for its next change.
    refresh();
}

QList<TableModel> TableControlTab::shownTables() const
{
    return m_model->records();
}

// The provider is held by a QPointer, so a timer tick after it is gone does nothing.
void TableControlTab::reload()
{
    if (m_tables)
        m_tables->loadTables();
}

// Rebuilds the shown records from the provider's full list, so clearing the search brings every
// table back. With no provider the list is empty.
void TableControlTab::refresh()
{
    setListsLoading(m_tables && m_tables->isLoading());
    const QList<TableModel> all = m_tables ? m_tables->tables() : QList<TableModel>();
    m_model->setRecords(TableRules::filter(all, m_search));
    // Whether tables exist is judged on the unfiltered list: with five tables and a search that
    // matches none, the page names the search text instead of claiming that no tables were added.
    setListsEmptyText(!all.isEmpty(), m_search, tr("No tables match \"%1\""), tr("No tables added yet"));
}

// A table without an id can't be looked up among the running games and counts as not active.
bool TableControlTab::isActive(const TableModel &table) const
{
    return table.id() && m_games && m_games->isTableActive(*table.id());
}

QCoro::Task<> TableControlTab::openAdd()
{
    AddTableDialog::Save save = saveHandler();
    co_await AddTableDialog::present(this, std::move(save));
}

// Built as a named value before it is handed to a co_await: a closure made
// inside the awaited call's arguments is destroyed twice by this compiler.
AddTableDialog::Save TableControlTab::saveHandler()
{
    // The handler is kept by the dialog and may be called after the tab is gone. It then answers
    // with a failure text instead of calling into a deleted object.
    const QPointer<TableControlTab> self(this);
    return [self](QString name, int minutes, std::optional<TableModel> existing) {
        return self ? self->addOrUpdateTable(name, minutes, existing)
                    : AppDialog::answered(tr("the table could not be stored"));
    };
}

// The table is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle by then.
QCoro::Task<> TableControlTab::openEdit(TableModel table)
{
    if (isActive(table)) {
        Toast::show(this, tr("%1 currently has an active game").arg(table.tableName()), Toast::Kind::Warning);
        co_return;
    }
    AddTableDialog::Save save = saveHandler();
    co_await AddTableDialog::present(this, std::move(save), std::move(table));
}

// Does the storing for both dialogs, new and edit; existing decides which. An empty outcome closes
// the dialog and a text keeps it open, so each failure to store must return a text.
QCoro::Task<AppDialog::SaveOutcome> TableControlTab::addOrUpdateTable(QString name, int minutes,
                                                                      std::optional<TableModel> existing)
{
    const QString notStored = tr("the table could not be stored");
    if (!m_tables)
        co_return notStored;
    // A duplicate is told as a floating message and the dialog closes.
    if (TableRules::isDuplicate(m_tables->tables(), name, existing ? existing->id() : std::nullopt)) {
        Toast::show(this, tr("'%1 already exists'").arg(name), Toast::Kind::Error);
        co_return std::nullopt;
    }
    std::optional<TableModel> stored;
    // Starts from the existing table and replaces just the name and the duration.
    if (existing)
        stored = m_tables->editTable(existing->copyWith({.tableName = name, .defaultMinutes = minutes}));
    else
        stored = m_tables->addTable(name, minutes);
    if (stored)
        co_return std::nullopt;
    // Prefers the provider's own reason and falls back to the general text, so a failure is never
    // returned as the empty outcome, which would mean stored.
    co_return m_tables->saveError().value_or(notStored);
}

QCoro::Task<> TableControlTab::requestDelete(TableModel table)
{
    if (isActive(table)) {
        Toast::show(this, tr("Cannot delete %1 while game is active").arg(table.tableName()), Toast::Kind::Error);
        co_return;
    }
    co_await handleDeleteTable(std::move(table));
}

// Runs the delete in a fixed order: pick a target, ask whether removal is refused, move the games,
// remove the table, reload the games. Each step that fails or is cancelled before the removal ends
// the run with the table still in place.
QCoro::Task<> TableControlTab::handleDeleteTable(TableModel table)
{
    if (!m_tables)
        co_return;
    const QList<TableModel> others = TableRules::otherTables(m_tables->tables(), table);
    // The last table can't be deleted, as there would be no other to take its games.
    if (others.isEmpty()) {
        const QString title = tr("Cannot Delete Table");
        const QString message = tr("At least one table must exist in the club. Add another table before "
                                   "deleting this one.");
        const QString ok = tr("Got it");
        QCoro::Task<> shown = ConfirmDialog::alert(this, title, message, ok, AppIcons::Name::Block);
        co_await std::move(shown);
        co_return;
    }
    const QPointer<TableControlTab> self(this);
    QCoro::Task<std::optional<TableModel>> asking = MigrateDeleteDialog::ask(this, others, table);
    const std::optional<TableModel> target = co_await std::move(asking);
    // The dialog may have been open for long, so everything is tested again. self comes before
    // m_tables because m_tables is a member and must not be read once the tab is gone. Both ids
    // are needed for moving the games, so a table without one ends the run here.
    if (!target || !self || !m_tables || !table.id() || !target->id())
        co_return;

    // The service first: while a game runs on the table at any counter, the table
    // stays, and nothing here is moved or deleted.
    const QPointer<TableProvider> tables = m_tables;
    const std::optional<QString> refused = co_await tables->refusalToRemove(table);
    // Asking was another wait, so the tab and the provider are tested once more before the toast
    // or the move uses them.
    if (!self || !m_tables)
        co_return;
    if (refused) {
        qWarning().noquote() << QStringLiteral("[TABLES] %1 not deleted: %2").arg(table.tableName(), *refused);
        Toast::show(this, tr("Cannot delete %1: a game is running on it at another counter").arg(table.tableName()),
                    Toast::Kind::Error, 4000);
        co_return;
    }

    // Moving the games and removing the table are one step for the operator. The
    // games move first, so a removal that fails leaves them safe on the target.
    try {
        // Reports failure by throwing. The catch returns before removeTable(), so a table whose
        // games could not be moved is not deleted.
        GameRepository::instance().migrateGames(*table.id(), *target->id());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[TABLES] Moving the games of %1 failed: %2")
                                    .arg(table.tableName(), failureText(std::current_exception()));
        Toast::show(this, tr("The games of %1 could not be moved; nothing was deleted").arg(table.tableName()),
                    Toast::Kind::Error);
        co_return;
    }
    // A failed removal is reported but does not end the run: the games have already moved to the
    // target.
    if (!m_tables->removeTable(table))
        Toast::show(
            this,
            tr("The games were moved to %1, but %2 could not be removed").arg(target->tableName(), table.tableName()),
            Toast::Kind::Error);
    // Reloads the games whether or not the removal worked, since the move has changed which table
    // they belong to.
    if (self && m_games)
        co_await m_games->loadGames();
}
