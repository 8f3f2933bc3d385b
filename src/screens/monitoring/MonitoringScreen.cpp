/*
 * Shows the club's tables in a desktop or a mobile layout and answers the buttons and keys around
 * them. build() creates the page for the current layout, puts it in the stack and discards the
 * former one; loadOnEntry() then asks the providers for their data, once per layout. Both layouts
 * share the providers and m_memory, and m_grid points at the current page's grid. The key handlers
 * for games, products, members and history gather table ids, await a dialog, and check that the
 * screen still exists before they act on the choice.
 */
#include "screens/monitoring/MonitoringScreen.h"

#include "core/routes/AppRoutes.h"
#include "core/shortcuts/AppActions.h"
#include "core/shortcuts/AppShortcuts.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/Responsive.h"
#include "core/theme/ResponsiveWatcher.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "screens/monitoring/MonitoringChips.h"
#include "screens/monitoring/TableGrid.h"
#include "screens/monitoring/CreateTableDialog.h"
#include "screens/monitoring/TableHistoryDialog.h"
#include "widgets/Toast.h"
#include "screens/monitoring/DashboardGate.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/MembersDialog.h"
#include "screens/monitoring/SelectTableDialog.h"
#include "widgets/AppIcons.h"
#include "screens/monitoring/ShortcutHelpDialog.h"
#include "screens/monitoring/TableCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QtDebug>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kIndigo(0x63, 0x66, 0xF1);

// The factory lives in a function-local static, created on first use, so it can be set before any
// screen exists and is shared by all of them.
MonitoringScreen::PanelFactory &panelFactory()
{
    static MonitoringScreen::PanelFactory factory;
    return factory;
}

// The word mark in two halves, the second first.
QLabel *wordMark(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("wordMark"));
    label->setFont(AppTextStyles::font(20, QFont::Bold));
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style='color:#FFFFFF'>rel</span><span style='color:#10B981'>Tav</span>"));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// A layout page that hands a tap on its bare background to the screen.
class Page : public QWidget
{
public:
    explicit Page(std::function<void()> onBackgroundTap)
        : m_onTap(std::move(onBackgroundTap))
    {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x0D, 0x13, 0x21)); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left click runs the callback, but a press of any button is accepted, so it does
        // not travel on to the parent widget.
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
        event->accept();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The factory is read while a desktop page is being built. Set it before the screen is created; a
// page that already exists does not pick it up.
void MonitoringScreen::setUnpaidPanelFactory(PanelFactory factory)
{
    panelFactory() = std::move(factory);
}

// The first page is built here from the watcher's answer. The widget is still hidden at this
// point, so build() loads nothing yet; that waits for showEvent().
MonitoringScreen::MonitoringScreen(const MonitoringProviders &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_watcher(new ResponsiveWatcher(this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("MonitoringScreen"));
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0x0D, 0x13, 0x21));
    setPalette(navy);
    setAutoFillBackground(true);
    // A report of the layout already on show is ignored, since a rebuild would throw away the page
    // and its grid for nothing.
    connect(m_watcher, &ResponsiveWatcher::layoutModeChanged, this, [this](bool desktop) {
        if (desktop != m_desktop || !m_current)
            build(desktop);
    });
    build(m_watcher->isDesktop());
}

MonitoringScreen::~MonitoringScreen() = default;

TableGrid *MonitoringScreen::grid() const
{
    return m_grid;
}

// The result can be null, and it belongs to the current grid. Look it up again after any wait
// instead of keeping it, because a rebuild replaces the grid.
TableCard *MonitoringScreen::cardFor(qint64 tableId) const
{
    return m_grid ? m_grid->cardFor(tableId) : nullptr;
}

void MonitoringScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The layout is measured again because it may differ from the one assumed when the screen was
    // constructed. If build() runs here it may already call loadOnEntry(); the second call below
    // then finds the flag set and returns.
    const bool desktop = Responsive::isDesktop(this);
    if (desktop != m_desktop)
        build(desktop);
    loadOnEntry();
}

// The new page enters the stack before the old one leaves, so there is a current page throughout.
// m_desktop is set first because loadOnEntry() uses it to choose its flag.
void MonitoringScreen::build(bool desktop)
{
    QWidget *old = m_current;
    m_desktop = desktop;
    m_current = desktop ? buildDesktop() : buildMobile();
    m_stack->addWidget(m_current);
    m_stack->setCurrentWidget(m_current);
    if (old) {
        m_stack->removeWidget(old);
        // Deletion waits for the event loop, because the rebuild may have been set off while the
        // old page or one of its children is still handling an event. The old page's shortcuts are
        // its children and go with it.
        old->deleteLater();
    }
    if (isVisible())
        loadOnEntry();
}

void MonitoringScreen::loadOnEntry()
{
    // A reference to one of two flags, so setting done below marks the current layout. Going from
    // desktop to mobile loads a second time; going back to desktop does not load again.
    bool &done = m_desktop ? m_loadedDesktop : m_loadedMobile;
    if (done)
        return;
    // Set before the timer fires, so that another call in the same turn does not queue a second
    // load. The timer is tied to the screen and is dropped if the screen is destroyed first. The
    // lambda works on its own copy of the providers.
    done = true;
    // Right after the first frame: the screen shows at once, the data follow.
    QTimer::singleShot(0, this, [providers = m_providers] {
        if (providers.tables)
            providers.tables->loadTables();
        if (providers.pricelists)
            providers.pricelists->loadPricelists();
        if (providers.members)
            providers.members->loadMembers();
        if (providers.products)
            providers.products->loadProducts();
        if (providers.games)
            providers.games->loadGames();
    });
}

// The bar is created without a parent and gets one when the page's layout takes it in. The mobile
// bar uses the compact sync chip and has no Shortcuts chip, matching a page that installs no
// shortcuts.
QWidget *MonitoringScreen::buildTopBar(bool desktop)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("monitoringTopBar"));
    bar->setFixedHeight(64);
    // Lets a plain QWidget paint the background and border of its style sheet. The selector names
    // the object so that the border does not spread to the child widgets.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#monitoringTopBar { background-color: #0A0F1A;"
                                      " border-bottom: 1px solid rgba(255,255,255,0.06); }"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(10);
    layout->addWidget(wordMark(bar));
    layout->addStretch(1);

    layout->addWidget(new SyncChip(m_providers.games, !desktop, bar));
    auto *reg = MonitoringChips::action(QStringLiteral("registerChip"), tr("Register"),
                                        QIcon(AppIcons::pixmap(AppIcons::Name::Plus, kGreen, 16)), kGreen, false, bar);
    // The click drops the returned task; the coroutine carries on by itself until its dialog is
    // answered.
    connect(reg, &QPushButton::clicked, this, [this] { openCreateTable(); });
    layout->addWidget(reg);
    if (desktop) {
        auto *keys = MonitoringChips::action(QStringLiteral("shortcutsChip"), tr("Shortcuts"),
                                             QIcon(AppIcons::pixmap(AppIcons::Name::Keyboard, kIndigo, 16)), kIndigo,
                                             false, bar);
        connect(keys, &QPushButton::clicked, this, [this] { openShortcutHelp(); });
        layout->addWidget(keys);
    }
    auto *dash = MonitoringChips::action(QStringLiteral("dashboardChip"), tr("Dashboard"),
                                         QIcon(AppIcons::pixmap(AppIcons::Name::Dashboard, Qt::white, 16)), kGreen,
                                         true, bar);
    connect(dash, &QPushButton::clicked, this, [this] { openDashboard(); });
    layout->addWidget(dash);
    return bar;
}

QWidget *MonitoringScreen::buildDesktop()
{
    GameProvider *games = m_providers.games;
    // A tap beside the cards clears the selected table. The grid covers most of the page and takes
    // its own presses, so its backgroundTapped signal is connected to the same call below.
    auto *page = new Page([games] { games->clearSelectedTable(); });
    page->setObjectName(QStringLiteral("MonitoringDesktop"));
    page->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar(true));

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // m_memory belongs to the screen, not to the page, so what the grid keeps there outlasts a
    // switch of layout, when the grid itself is replaced.
    m_grid = new TableGrid(TableGrid::Mode::Grid, m_providers, &m_memory, page);
    m_grid->viewport()->setAutoFillBackground(true);
    connect(m_grid, &TableGrid::createTableRequested, this, [this] { openCreateTable(); });
    connect(m_grid, &TableGrid::backgroundTapped, games, &GameProvider::clearSelectedTable);
    row->addWidget(m_grid, 1);

    auto *column = new QWidget(page);
    column->setObjectName(QStringLiteral("unpaidColumn"));
    // The column keeps this width and the grid, with stretch 1, takes the rest: in a window 1280
    // wide the grid gets 960.
    column->setFixedWidth(320);
    column->setAttribute(Qt::WA_StyledBackground);
    column->setStyleSheet(QStringLiteral("QWidget#unpaidColumn { background: transparent;"
                                         " border-left: 1px solid rgba(255,255,255,0.06); }"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    // Both an unset factory and one that returns null are allowed; the column then stays in place,
    // empty.
    if (panelFactory())
        if (QWidget *panel = panelFactory()(m_providers, column))
            columnLayout->addWidget(panel);
    row->addWidget(column);
    layout->addLayout(row, 1);

    installShortcuts(page);
    // The page is not in the stack yet, so the focus is requested one turn of the event loop
    // later. The page is the timer's context, which cancels the request if the page has been
    // deleted by then. setFocus() relies on the focus policy set above.
    QTimer::singleShot(0, page, [page] { page->setFocus(Qt::OtherFocusReason); });
    return page;
}

// The narrow layout: the grid as a list over the full width, without the unpaid column and without
// keyboard shortcuts. Taps on the background behave as on the desktop page.
QWidget *MonitoringScreen::buildMobile()
{
    GameProvider *games = m_providers.games;
    auto *page = new Page([games] { games->clearSelectedTable(); });
    page->setObjectName(QStringLiteral("MonitoringMobile"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar(false));
    m_grid = new TableGrid(TableGrid::Mode::List, m_providers, &m_memory, page);
    m_grid->viewport()->setAutoFillBackground(true);
    connect(m_grid, &TableGrid::createTableRequested, this, [this] { openCreateTable(); });
    connect(m_grid, &TableGrid::backgroundTapped, games, &GameProvider::clearSelectedTable);
    layout->addWidget(m_grid, 1);
    return page;
}

// ── Actions ──────────────────────────────────────────────────────────────────

QCoro::Task<> MonitoringScreen::openDashboard()
{
    const QPointer<MonitoringScreen> self(this);
    const bool passed = co_await DashboardGate::check(this);
    // The gate may stay open for a while, and in that time the screen can be destroyed or another
    // page shown. The pointer is tested before isVisible() is called through it; the order
    // matters.
    if (!passed || !self || !self->isVisible())
        co_return;
    AppRoutes::openDashboard(this);
}

QCoro::Task<> MonitoringScreen::openCreateTable()
{
    // Nothing after the wait touches the screen, so no guard pointer is needed here. Add one if
    // code is ever placed below this line.
    co_await CreateTableDialog::present(this, m_providers.tables);
}

QCoro::Task<> MonitoringScreen::openShortcutHelp()
{
    // As above, the wait is the last step, so the screen may go away during it.
    co_await ShortcutHelpDialog::present(this);
}

void MonitoringScreen::syncGames()
{
    m_providers.games->syncPending();
}

// ── Keyboard ─────────────────────────────────────────────────────────────────

void MonitoringScreen::installShortcuts(QWidget *page)
{
    // The handlers capture the screen, while the shortcuts that call them are children of the
    // page. The page is in turn a child of the screen, so no shortcut outlives the object its
    // handler uses.
    AppActions::Handlers handlers;
    handlers.startGame = [this] { startGameByKey(); };
    handlers.endGame = [this] { endGameByKey(); };
    handlers.addProduct = [this] { addProductByKey(); };
    handlers.addMember = [this] { addMemberByKey(); };
    handlers.openHistory = [this] { openHistoryByKey(); };
    handlers.sync = [this] { syncGames(); };
    handlers.openDashboard = [this] { openDashboard(); };
    handlers.newTable = [this] { openCreateTable(); };
    handlers.selectPrice = [this](int index) { selectPriceByKey(index); };
    const auto actions = AppActions::build(handlers);
    for (const AppShortcuts::Binding &binding : AppShortcuts::getShortcuts()) {
        // Bound to the window, not to the focus: a dialog that closes leaves the
        // focus wherever it was (or nowhere), and the keys must still answer.
        // Qt fires a window shortcut only while its page is visible and the
        // window is active, so a hidden page (the dashboard on show, the PIN
        // screen on top) or an open dialog (modal, so active itself) keeps them quiet.
        auto *shortcut = new QShortcut(binding.keys, page);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        // The action is looked up by intent type once, at installation. The lambda copies both it
        // and the binding, because the loop's reference does not last until the key is pressed. A
        // new shortcut also needs an entry for its type in actions.
        const auto action = actions.value(binding.intent.type);
        connect(shortcut, &QShortcut::activated, page, [action, binding] { action(binding.intent, binding.caption); });
    }
}

// Picks the tables whose running state equals the argument, in the provider's order. With tables
// 1, 2 and 3 and a game on 2, true gives [2] and false gives [1, 3]. Tables without an id are left
// out, since a game could not be matched to them.
QList<qint64> MonitoringScreen::tableIds(bool running) const
{
    QList<qint64> ids;
    for (const TableModel &table : m_providers.tables->tables())
        if (table.id() && m_providers.games->isTableActive(*table.id()) == running)
            ids.append(*table.id());
    return ids;
}

// Running or not, every table with an id is listed, because history can be viewed for idle tables
// too.
QList<qint64> MonitoringScreen::allTableIds() const
{
    QList<qint64> ids;
    for (const TableModel &table : m_providers.tables->tables())
        if (table.id())
            ids.append(*table.id());
    return ids;
}

QCoro::Task<> MonitoringScreen::startGameByKey()
{
    const QList<qint64> idle = tableIds(false);
    if (idle.isEmpty()) {
        Toast::show(this, tr("All tables are already running."), Toast::Kind::Info, 3000);
        co_return;
    }
    // With a single idle table there is nothing to choose, so the dialog is skipped. Ending a game
    // does ask even when one table is running.
    if (idle.size() == 1) {
        m_providers.games->triggerStartFromShortcut(idle.first());
        co_return;
    }
    // The guard is created before the wait and tested after it, as the screen may be destroyed
    // while the dialog is open. An empty choice means that no table was picked.
    const QPointer<MonitoringScreen> self(this);
    GameProvider *games = m_providers.games;
    const auto chosen = co_await SelectTableDialog::pick(this, m_providers.tables, tr("Start Game"),
                                                         tr("Select table to start game"), idle);
    if (self && chosen)
        games->triggerStartFromShortcut(*chosen);
}

QCoro::Task<> MonitoringScreen::endGameByKey()
{
    const QList<qint64> running = tableIds(true);
    // With no game running there is nothing to offer, so the key leaves a log line and opens no
    // dialog.
    if (running.isEmpty()) {
        qDebug().noquote() << QStringLiteral("No active games");
        co_return;
    }
    const QPointer<MonitoringScreen> self(this);
    const auto chosen = co_await SelectTableDialog::pick(this, m_providers.tables, tr("End Game"),
                                                         tr("Select table to stop session"), running);
    if (!self || !chosen)
        co_return;
    // The chosen table's game stops as its own button would stop it.
    TableCard *card = cardFor(*chosen);
    // The card is fetched after the dialog has closed, not before. Meanwhile a change of layout
    // may have replaced the cards, or the game may have ended; either way the card is checked
    // before it is told to stop.
    if (!card || !card->isRunning()) {
        qWarning().noquote() << QStringLiteral("[GAME] Table %1 stopped before F2 reached it").arg(*chosen);
        co_return;
    }
    card->stopGame();
}

QCoro::Task<> MonitoringScreen::addProductByKey()
{
    const QList<qint64> running = tableIds(true);
    if (running.isEmpty()) {
        Toast::show(this, tr("No active games running"), Toast::Kind::Info, 2000);
        co_return;
    }
    const QPointer<MonitoringScreen> self(this);
    const auto chosen = co_await SelectTableDialog::pick(this, m_providers.tables, tr("Add Product"),
                                                         tr("Select table to add product"), running);
    if (!self || !chosen)
        co_return;
    // A second dialog means a second wait, so the guard is tested again after it. Closing this
    // dialog without items ends the action with nothing added.
    const auto items = co_await InventoryDialog::pick(this, m_providers.products);
    if (!self || !items || items->isEmpty())
        co_return;
    // The picked items go straight to the chosen table's card, as its own canteen
    // button would hand them over.
    TableCard *card = cardFor(*chosen);
    // Two dialogs have passed since the list of running tables was made, so the game may be over.
    // Unlike the end key, this also shows a toast, because the user has picked items that are now
    // not added.
    if (!card || !card->isRunning()) {
        qWarning().noquote() << QStringLiteral("[GAME] Table %1 stopped before its canteen items arrived").arg(*chosen);
        Toast::show(this, tr("The game on that table has ended; items not added"), Toast::Kind::Error, 3000);
        co_return;
    }
    // A sale the store refuses is told by the card; nothing is billed then.
    if (!card->attachCanteenItems(*items))
        co_return;
    qDebug().noquote() << QStringLiteral("Product added to table %1").arg(*chosen);
}

QCoro::Task<> MonitoringScreen::addMemberByKey()
{
    const QList<qint64> running = tableIds(true);
    if (running.isEmpty()) {
        Toast::show(this, tr("No active games running"), Toast::Kind::Info, 2000);
        co_return;
    }
    const QPointer<MonitoringScreen> self(this);
    GameProvider *games = m_providers.games;
    const auto chosen = co_await SelectTableDialog::pick(this, m_providers.tables, tr("Add Member"),
                                                         tr("Select table to add member"), running);
    if (!self || !chosen)
        co_return;
    const auto member = co_await MembersDialog::pick(this, m_providers.members);
    // Three things end the action quietly: the screen is gone, no member was chosen, or the chosen
    // member has no id. The last must be ruled out before the id is dereferenced below.
    if (!self || !member || !member->id())
        co_return;
    games->assignMemberToGame(*chosen, *member->id());
    games->triggerAssignMember(*chosen, *member->id());
}

QCoro::Task<> MonitoringScreen::openHistoryByKey()
{
    const QList<qint64> all = allTableIds();
    if (all.isEmpty()) {
        Toast::show(this, tr("No tables available"), Toast::Kind::Info, 4000);
        co_return;
    }
    const QPointer<MonitoringScreen> self(this);
    const auto chosen = co_await SelectTableDialog::pick(this, m_providers.tables, tr("Session History"),
                                                         tr("Select table to view history"), all);
    if (!self || !chosen)
        co_return;
    // The name is looked up after the wait, in the provider's current list. A table without an id
    // does not compare equal to the chosen one, and if the table has disappeared in the meantime
    // the name stays empty.
    QString name;
    for (const TableModel &table : m_providers.tables->tables())
        if (table.id() == *chosen)
            name = table.tableName();
    showHistoryDialog(this, m_providers.games, name, *chosen);
}

void MonitoringScreen::selectPriceByKey(int priceIndex)
{
    qDebug().noquote() << QStringLiteral("Selected price: %1").arg(priceIndex);
}
