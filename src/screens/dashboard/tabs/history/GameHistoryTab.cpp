/*
 * Shows the provider's games grouped as tickets, filtered by search text, table and period, in a
 * table and cards that share one model. Changes from both providers arrive in refresh(), which
 * chooses between two paths: showChanges() edits single rows in place, showVisible() filters anew
 * and replaces them. The search, table and period fields go straight to m_filter and then
 * showVisible(). Row actions come in through onAction() and run as coroutines; what they use after
 * a wait has to be checked again, since the tab, the provider and the history may have changed.
 */
#include "screens/dashboard/tabs/history/GameHistoryTab.h"

#include "core/Clock.h"
#include "core/theme/AppTextStyles.h"
#include "providers/GameProvider.h"
#include "providers/TableProvider.h"
#include "screens/dashboard/tabs/history/HistoryDelegates.h"
#include "screens/dashboard/tabs/history/HistoryTicketDialog.h"
#include "widgets/AppDropdown.h"
#include "widgets/AppIcons.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/Toast.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordListModel.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

RecordTable *makeList(RecordTable::Style style, const QString &heading, QAbstractItemModel *model,
                      RecordRowDelegate *delegate, QWidget *parent)
{
    auto *list = new RecordTable(style, parent);
    list->setHeading(heading, AppIcons::pixmap(AppIcons::Name::Filter, QColor(0x10B981), 18));
    list->setNoun(QObject::tr("sessions"));
    list->setEmptyText(QObject::tr("No sessions found"));
    list->emptyState()->setObjectName(QStringLiteral("historyEmptyState"));
    list->setFooterVisible(false);
    list->setModel(model);
    list->setDelegate(delegate);
    return list;
}

// One badge per list: a widget has a single parent, so the same label could not sit in both
// headings.
QLabel *makeTotalBadge(RecordTable *list)
{
    auto *badge = new QLabel;
    badge->setObjectName(QStringLiteral("totalBadge"));
    badge->setFont(AppTextStyles::font(12, QFont::Bold, 0.3));
    badge->setStyleSheet(QStringLiteral("color: #047857; background: #ECFDF5; border: 1px solid #A7F3D0;"
                                        " border-radius: 8px; padding: 4px 10px;"));
    list->addHeadingWidget(badge);
    return badge;
}

} // namespace

GameHistoryTab::GameHistoryTab(GameProvider *games, TableProvider *tables, QWidget *parent)
    : QWidget(parent)
    , m_games(games)
    , m_tables(tables)
    , m_model(new RecordListModel<GameHistoryIndex::TicketPtr>(
          [](const GameHistoryIndex::TicketPtr &t) { return t->first().gameType(); }, this))
    , m_tableField(new AppDropdown)
    , m_periodField(new AppDropdown)
{
    setObjectName(QStringLiteral("historyTab"));
    auto *header = new RecordHeader({.title = tr("Session Histories"),
                                     .breadcrumb = tr("Game Logs"),
                                     .searchHint = tr("Search anything..."),
                                     .mobileSearchHint = tr("Search sessions..."),
                                     .searchButtonText = tr("SEARCH")});
    header->setObjectName(QStringLiteral("historyHeader"));
    header->refreshButton()->setToolTip(tr("Refresh (F5)"));

    m_tableField->setObjectName(QStringLiteral("tableFilterField"));
    m_tableField->setMinimumWidth(170);
    m_periodField->setObjectName(QStringLiteral("periodField"));
    m_periodField->setMinimumWidth(150);
    QVariantList periods;
    for (const QString &name : HistoryFilter::periodNames())
        periods << name;
    m_periodField->setItems(periods);
    m_periodField->setValue(HistoryFilter::periodNames().first());
    header->addSearchRowWidget(m_tableField);
    header->addSearchRowWidget(m_periodField);
    m_page = new RecordTabPage(header, this);

    // The error banner: a pale red strip with the text and a close button.
    m_banner = new QFrame;
    m_banner->setObjectName(QStringLiteral("historyErrorBanner"));
    m_banner->setStyleSheet(QStringLiteral("QFrame#historyErrorBanner { background: #FEF2F2; border: 1px solid"
                                           " #FECACA; border-radius: 10px; }"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 8, 8, 8);
    auto *bannerIcon = new QLabel;
    bannerIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, QColor(0xEF4444), 18));
    bannerIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    bannerRow->addWidget(bannerIcon);
    m_bannerText = new QLabel;
    m_bannerText->setObjectName(QStringLiteral("historyErrorText"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(AppTextStyles::font(13, QFont::Medium));
    m_bannerText->setStyleSheet(QStringLiteral("color: #B91C1C; background: transparent; border: none;"));
    bannerRow->addWidget(m_bannerText, 1);
    auto *bannerClose = new QToolButton;
    bannerClose->setObjectName(QStringLiteral("historyErrorClose"));
    bannerClose->setIcon(AppIcons::icon(AppIcons::Name::Close, QColor(0xB91C1C), 16));
    bannerClose->setAutoRaise(true);
    bannerClose->setCursor(Qt::PointingHandCursor);
    bannerRow->addWidget(bannerClose);
    m_banner->hide();

    // The delegates ask the tab at each use instead of holding their own copy of the names, which
    // refresh() replaces.
    const TableNameOf nameOf = [this](qint64 id) { return tableNameOf(id); };
    auto *bodies = new QStackedWidget;
    m_table = makeList(RecordTable::Style::Table, tr("Filtered Game Sessions"), m_model, new HistoryRowDelegate(nameOf),
                       bodies);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_cards = makeList(RecordTable::Style::Cards, tr("Filtered Sessions"), m_model, new HistoryCardDelegate(nameOf),
                       bodies);
    m_cards->setObjectName(QStringLiteral("historyCards"));
    m_tableTotal = makeTotalBadge(m_table);
    m_cardsTotal = makeTotalBadge(m_cards);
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
        if (m_games)
            m_games->loadGames();
    };
    connect(m_page, &RecordTabPage::firstShown, this, load);
    connect(m_page, &RecordTabPage::refreshRequested, this, load);

    // Every keystroke filters (the text as typed); Enter and "SEARCH" trim it.
    connect(header, &RecordHeader::searchChanged, this, [this](const QString &text) { applySearch(text); });
    // Typing "snooker " filters with the blank kept; Enter then filters by "snooker". When
    // trimming changes nothing, applySearch() returns at once.
    connect(header, &RecordHeader::searchSubmitted, this, [this](const QString &text) {
        this->header()->searchField()->clearFocus();
        applySearch(text.trimmed());
    });
    connect(m_tableField, &AppDropdown::changed, this, [this](const QVariant &item) { chooseTable(item.toString()); });
    connect(m_periodField, &AppDropdown::changed, this, [this](const QVariant &item) {
        m_periodField->setValue(item);
        m_filter.setPeriod(HistoryFilter::periodFromName(item.toString()));
        showVisible();
    });
    // The click clears the error at its source and leaves the banner alone; refresh() shows or
    // hides it by the provider's error.
    connect(bannerClose, &QToolButton::clicked, this, [this] {
        if (m_games)
            m_games->clearError();
    });
    connect(m_table->delegate(), &RecordRowDelegate::actionPressed, this, &GameHistoryTab::onAction);
    if (games)
        connect(games, &GameProvider::changed, this, &GameHistoryTab::refresh);
    if (tables)
        connect(tables, &CatalogueProvider::changed, this, &GameHistoryTab::refresh);
    // The signals tell of later changes, so the first filling is started here, once the lists,
    // badges, banner and fields exist.
    refresh();
}

GameHistoryTab::~GameHistoryTab() = default;

RecordHeader *GameHistoryTab::header() const
{
    return m_page->header();
}

RecordTable *GameHistoryTab::currentList() const
{
    return m_page->isDesktop() ? m_table : m_cards;
}

QLabel *GameHistoryTab::totalBadge() const
{
    return m_page->isDesktop() ? m_tableTotal : m_cardsTotal;
}

// Runs for a change in games or tables alike and works out how little has to be redone. Names and
// table options are settled first, because the filter is given the names and the chosen table must
// be among the options before rows are built.
void GameHistoryTab::refresh()
{
    QHash<qint64, QString> names;
    if (m_tables)
        for (const TableModel &table : m_tables->tables())
            if (table.id())
                names.insert(*table.id(), table.tableName());
    // Compared before m_names is replaced. A renamed table can leave the history's version as it
    // was, and this flag is then what causes the new filtering.
    const bool namesChanged = names != m_names;
    m_names = names;

    const GameHistoryIndex *index = m_games ? &m_games->history() : nullptr;
    const bool spinner = m_games && m_games->isLoading() && m_games->games().isEmpty();
    m_table->setLoading(spinner);
    m_cards->setLoading(spinner);

    const auto error = m_games ? m_games->error() : std::nullopt;
    m_banner->setVisible(error.has_value());
    m_bannerText->setText(error.value_or(QString()));

    const QStringList options = HistoryFilter::tableOptions(index ? index->tableIds() : QList<qint64>(), m_names);
    if (options != m_tableOptions) {
        m_tableOptions = options;
        QVariantList items;
        for (const QString &option : options)
            items << option;
        m_tableField->setItems(items);
    }
    bool refilter = namesChanged;
    // A chosen table whose last game has gone: back to every table.
    if (!m_tableOptions.contains(m_filter.table())) {
        m_filter.setTable(HistoryFilter::allTables(), m_names);
        refilter = true;
    }
    m_tableField->setValue(m_filter.table());
    const quint64 version = index ? index->ticketsVersion() : 0;
    // Without m_everFiltered the first run could be skipped, when the index's version happens to
    // equal the starting m_version.
    if (version != m_version || !m_everFiltered) {
        // showChanges() needs the version the rows now stand for: going from 7 to 9 it asks the
        // index for what changed since 7. With other names or another table any row may differ, so
        // the short path is skipped and the tickets are set and filtered whole.
        const quint64 before = m_version;
        m_version = version;
        // A game that starts, ends or goes changes a row or two: those rows are
        // changed in place, so the list keeps its scroll position and a long
        // history is not filtered again from the start.
        if (!refilter && m_everFiltered && index && showChanges(before))
            return;
        m_filter.setTickets(index ? index->tickets() : QList<GameHistoryIndex::TicketPtr>());
        refilter = true;
    }
    if (refilter) {
        m_filter.setTable(m_filter.table(), m_names);
        showVisible();
    }
}

// Answers false when the index cannot list the changes since that version or the filter cannot
// turn them into row edits; the model is untouched by then, and refresh() goes on to the full
// filtering. It uses m_games without a test, since refresh() calls it only with an index at hand.
bool GameHistoryTab::showChanges(quint64 since)
{
    const GameHistoryIndex &index = m_games->history();
    const auto changes = index.changesSince(since);
    if (!changes)
        return false;
    QList<HistoryFilter::Edit> edits;
    if (!m_filter.update(index.tickets(), *changes, Clock::now(), edits))
        return false;
    // The edits are played in the filter's order, and a row number counts in the list as the edits
    // before it left it: removing row 2 and then row 4 takes out what stood at 2 and 5.
    for (const HistoryFilter::Edit &edit : std::as_const(edits)) {
        switch (edit.kind) {
        case HistoryFilter::Edit::Kind::Insert:
            m_model->insertRecord(edit.row, edit.ticket);
            break;
        case HistoryFilter::Edit::Kind::Remove:
            m_model->removeRecord(edit.row);
            break;
        case HistoryFilter::Edit::Kind::Replace:
            m_model->replaceRecord(edit.row, edit.ticket);
            break;
        }
    }
    showTotal();
    return true;
}

void GameHistoryTab::applySearch(const QString &text)
{
    if (text == m_filter.search())
        return;
    m_filter.setSearch(text);
    showVisible();
}

void GameHistoryTab::chooseTable(const QString &table)
{
    m_tableField->setValue(table);
    m_filter.setTable(table, m_names);
    showVisible();
}

void GameHistoryTab::showVisible()
{
    m_everFiltered = true;
    // The period is measured from the clock at this moment. Rows and total are taken from the
    // filter after this call, so that both fit the new conditions.
    m_filter.refilter(Clock::now());
    m_model->setRecords(m_filter.visible());
    showTotal();
}

void GameHistoryTab::showTotal()
{
    const QString total = HistoryFilter::whole(m_filter.total());
    m_tableTotal->setText(tr("TOTAL: PKR ") + total);
    m_cardsTotal->setText(tr("PKR ") + total);
}

void GameHistoryTab::onAction(int row, const QString &action)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The ticket the row showed when pressed; a change of the history before the
    // handler runs must not hand it another one.
    const GameHistoryIndex::TicketPtr ticket = m_model->record(row);
    // Queued, so the list's own handling of the press is over before a dialog opens. With this tab
    // as the context, Qt drops the call when the tab is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, action] {
            if (action == historyActions::details)
                showDetails(ticket);
            else if (action == historyActions::remove)
                confirmDelete(ticket);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> GameHistoryTab::showDetails(GameHistoryIndex::TicketPtr ticket)
{
    co_await HistoryTicketDialog::present(this, ticket->games, m_names);
}

// Finds the ticket in the history as it stands now. With a ticket id, say 12, an equal id is
// enough, whichever games it holds. Games without one compare equal there, as two empty optionals
// do, so the first game's own id decides; without that clause the first ticketless game would be
// taken. An empty list means the ticket has gone.
QList<GameModel> GameHistoryTab::currentGamesOf(const GameHistoryIndex::Ticket &ticket) const
{
    if (!m_games)
        return {};
    const std::optional<qint64> id = ticket.first().id();
    const std::optional<qint64> ticketId = ticket.first().ticketId();
    for (const auto &current : m_games->history().tickets())
        if (current->first().ticketId() == ticketId && (ticketId || current->first().id() == id))
            return current->games;
    return {};
}

// Refuses running and khata-settled tickets before asking, then repeats both tests on the ticket's
// current games, as the history goes on changing while the question is open. Deleting starts after
// the whole ticket has passed, so a refusal leaves it complete.
QCoro::Task<> GameHistoryTab::confirmDelete(GameHistoryIndex::TicketPtr ticket)
{
    header()->searchField()->clearFocus();
    // The tab may be destroyed while a dialog is open; this pointer then turns null, where a plain
    // one would dangle.
    const QPointer<GameHistoryTab> self(this);
    const auto stillRunning = [this] {
        return ConfirmDialog::alert(this, tr("Game Still Running"),
                                    tr("This game is currently active on the table. Stop the game first, then you "
                                       "can delete it from history."),
                                    tr("Got it"), AppIcons::Name::Info);
    };
    if (!ticket->row().endTime()) {
        co_await stillRunning();
        co_return;
    }
    for (const GameModel &game : ticket->games) {
        if (GameProvider::deleteRefusal(game)) {
            co_await ConfirmDialog::alert(this, tr("Cannot Delete Session"),
                                          tr("A game settled on khata cannot be deleted; correct the member's "
                                             "balance first."),
                                          tr("Got it"), AppIcons::Name::Block);
            co_return;
        }
    }
    const qsizetype count = ticket->games.size();
    QString question = tr("Delete \"%1\" session?").arg(ticket->first().gameType());
    if (count > 1)
        question += QLatin1Char(' ') + tr("(%1 games)").arg(count);
    const bool confirmed = co_await ConfirmDialog::ask(this, tr("Delete Session?"),
                                                       question + u'\n' + tr("This action cannot be undone."),
                                                       tr("YES, DELETE"), tr("CANCEL"), true, AppIcons::Name::Warning);
    // self is tested before m_games, which is a member of the tab and must not be read once the
    // tab has gone.
    if (!confirmed || !self || !m_games)
        co_return;

    // The ticket as the list holds it now: a game may have started or gone meanwhile.
    const QList<GameModel> games = currentGamesOf(*ticket);
    // When the ticket has gone meanwhile, games is empty: the loops below do nothing and the
    // method ends without a message.
    for (const GameModel &game : games) {
        if (!game.endTime()) {
            co_await stillRunning();
            co_return;
        }
    }
    // A ticket settled on khata while the question was open stays as well.
    for (const GameModel &game : games) {
        if (const auto refusal = GameProvider::deleteRefusal(game)) {
            Toast::show(this, *refusal, Toast::Kind::Error, 4000);
            co_return;
        }
    }
    // Games the service holds go first: each is deleted there, then here.
    int failed = 0;
    std::optional<QString> firstError;
    // Held in the coroutine's own frame, so the deletions can go on after the tab has been
    // destroyed; m_games would have to be read through the tab.
    const QPointer<GameProvider> provider = m_games;
    for (const GameModel &game : games) {
        if (!game.serverId())
            continue;
        const bool deleted = co_await provider->deleteGame(game);
        // The provider may go during the wait, so it is tested before the next use.
        if (!provider)
            co_return;
        // A failure does not stop the loop. The first error is kept, read before a later deletion
        // can replace it.
        if (!deleted) {
            ++failed;
            if (!firstError)
                firstError = provider->error();
        }
    }
    // No wait happens in this loop, so the test above still holds. Its results are not counted:
    // failed speaks of games held by the service.
    for (const GameModel &game : games)
        if (!game.serverId())
            provider->deleteLocalOnly(game);
    if (failed == 0 || !self)
        co_return;
    // If one of three games fails, the text is "2 of 3 games deleted; 1 not: " and the first
    // error; if all fail, failed equals the count and the error stands alone. The error goes in as
    // the last argument, so a percent sign with a digit in it is not taken for a placeholder.
    QString message = firstError.value_or(tr("Delete failed"));
    if (failed < games.size())
        message = tr("%1 of %2 games deleted; %3 not: %4")
                      .arg(games.size() - failed)
                      .arg(games.size())
                      .arg(failed)
                      .arg(message);
    Toast::show(this, message, Toast::Kind::Error, 4000);
}
