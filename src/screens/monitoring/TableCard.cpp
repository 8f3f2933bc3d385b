/*
 * Shows one table as two stacked pages, idle and running, over a painted picture, and hands what
 * the staff do to the TableGame it owns. Data flows one way: a button or dialog calls the game,
 * the game or a provider signals a change, and a refresh method reads the values back into the
 * controls. The card keeps no copy of the game's state, only whether it ticks and whether the
 * restore was scheduled. showState() switches the pages and the one-second tick together, so both
 * follow the running state. The dialogs are coroutines, and the card may be gone or its game over
 * when they resume.
 */
#include "screens/monitoring/TableCard.h"

#include "core/theme/AppTextStyles.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "screens/monitoring/TableHistoryDialog.h"
#include "widgets/AppIcons.h"
#include "widgets/Toast.h"
#include "screens/monitoring/AddGameDialog.h"
#include "screens/monitoring/model/AlertSound.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/LiveSessionBadge.h"
#include "screens/monitoring/MembersDialog.h"
#include "core/format/MonitoringText.h"
#include "screens/monitoring/PricingRuleSelector.h"
#include "screens/monitoring/model/SecondTicker.h"
#include "screens/monitoring/SegmentStrip.h"
#include "screens/monitoring/SessionHistoryDialog.h"
#include "screens/monitoring/model/TableGame.h"
#include "screens/monitoring/TablePicture.h"
#include "screens/monitoring/TableTimerDisplay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// The small heading over a selector. Its transparent background lets the table picture show
// through.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTextStyles::font(10, QFont::Bold, 1.2));
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.65); background: transparent;"));
    return label;
}

// Made without text: refreshRunning() fills it in once a game runs.
QLabel *chip(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(AppTextStyles::font(12, QFont::DemiBold));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(0,0,0,0.45);"
                                        " border: 1px solid rgba(255,255,255,0.14); border-radius: 9px;"
                                        " padding: 4px 8px; }"));
    return label;
}

// The height rule is appended after css, so it wins over an equal rule there. The arg() applies to
// that last piece alone and fills both places, so 44 gives a minimum and a maximum of 44px.
QPushButton *button(const QString &name, const QString &text, const QString &css, int height, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppTextStyles::font(13, QFont::Bold));
    // The application's button rule sets a height of its own; this one is the card's.
    b->setStyleSheet(css + QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; }").arg(height));
    // A click must not move the keyboard focus to the button, where Space would then press it
    // again.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The only style here with a disabled look, needed because refreshIdle() disables START while no
// pricing rule is selected.
const QString kGreenButton = QStringLiteral(
    "QPushButton { font-size: 13px; font-weight: 700; color: white; background-color: #10B981; border: none; border-radius: 12px; padding: 0px 8px; }"
    "QPushButton:hover { background-color: #0EA572; }"
    "QPushButton:disabled { color: rgba(255,255,255,0.55); background-color: rgba(148,163,184,0.35); }");
const QString kGlassButton = QStringLiteral(
    "QPushButton { font-size: 13px; font-weight: 700; color: white; background-color: rgba(255,255,255,0.12); border: 1px solid rgba(255,255,255,0.22);"
    " border-radius: 12px; padding: 0px 8px; }"
    "QPushButton:hover { background-color: rgba(255,255,255,0.2); }");
const QString kRedButton = QStringLiteral(
    "QPushButton { font-size: 13px; font-weight: 700; color: white; background-color: #EF4444; border: none; border-radius: 12px; padding: 0px 8px; }"
    "QPushButton:hover { background-color: #DC2626; }");
const QString kPill = QStringLiteral(
    "QPushButton { font-size: 13px; font-weight: 700; color: white; background-color: rgba(16,185,129,0.22); border: 1px solid rgba(16,185,129,0.7);"
    " border-radius: 13px; padding: 0px 10px; }"
    "QPushButton:hover { background-color: rgba(16,185,129,0.4); }");

} // namespace

// The providers' games pointer is used unchecked all through the card and must not be null;
// pricelists, products and members may be null and are tested before use.
TableCard::TableCard(const TableModel &table, const MonitoringProviders &providers, TableCardMemory *memory,
                     QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    // Before the card's own observers: the game settles first, then the card redraws.
    , m_game(new TableGame(table, providers, memory, this))
{
    setObjectName(QStringLiteral("tableCard_%1").arg(tableId()));

    // Under everything else, so the pages and the badge are drawn over it.
    m_picture = new TablePicture(this);
    auto *idle = new QWidget(this);
    idle->setObjectName(QStringLiteral("idleContent"));
    auto *running = new QWidget(this);
    running->setObjectName(QStringLiteral("runningContent"));
    // The order of adding fixes the page numbers: 0 is idle and 1 is running. showState() and
    // refreshRunning() both rely on them.
    m_pages = new QStackedLayout(this);
    m_pages->addWidget(idle);
    m_pages->addWidget(running);
    buildIdle(idle);
    buildRunning(running);

    // Created after the pages, so it is stacked above them. It belongs to no layout; the top
    // margins of 46 and 44 pixels on the pages leave its corner free.
    m_badge = new LiveSessionBadge(this);
    m_badge->setObjectName(QStringLiteral("liveBadge"));
    m_badge->move(14, 12);
    m_badge->hide();

    // A start or stop may need the other page, so the whole state is shown again. A changed bill
    // below only needs new texts on the running page.
    connect(m_game, &TableGame::runningChanged, this, [this] {
        showState();
        emit stateChanged();
    });
    connect(m_game, &TableGame::billChanged, this, [this] {
        refreshRunning();
        emit stateChanged();
    });
    connect(m_game, &TableGame::selectionChanged, this, &TableCard::refreshIdle);
    connect(m_game, &TableGame::failed, this,
            [this](const QString &message) { Toast::show(this, message, Toast::Kind::Error, 4000); });
    connect(m_game, &TableGame::alert, this, &TableCard::playAlert);
    connect(m_providers.games, &GameProvider::changed, this, &TableCard::onGamesChanged);
    if (m_providers.pricelists)
        connect(m_providers.pricelists, &PricelistProvider::changed, this, &TableCard::onPricelistsChanged);

    // Runs last because these calls reach the selectors, START, the clock, the chips and the
    // badge, which must all exist by then. showState() also puts a card whose game is already
    // running straight on the running page.
    onPricelistsChanged();
    showState();
    refreshFrame();
}

TableCard::~TableCard()
{
    // The connection to the ticker would end with the card anyway, but the subscription would not:
    // it has to be given back here.
    setTicking(false);
}

// ── The game's state ─────────────────────────────────────────────────────────

TableModel TableCard::table() const
{
    return m_game->table();
}

qint64 TableCard::tableId() const
{
    return m_game->tableId();
}

bool TableCard::isRunning() const
{
    return m_game->isRunning();
}

std::optional<QDateTime> TableCard::startedAt() const
{
    return m_game->startedAt();
}

std::optional<PriceListModel> TableCard::selectedPricelist() const
{
    return m_game->selectedPricelist();
}

PlayerMode TableCard::selectedMode() const
{
    return m_game->selectedMode();
}

QString TableCard::gameType() const
{
    return m_game->gameType();
}

QString TableCard::modeLabel() const
{
    return m_game->modeLabel();
}

double TableCard::rate() const
{
    return m_game->rate();
}

std::optional<MemberModel> TableCard::selectedMember() const
{
    return m_game->selectedMember();
}

QList<SelectedCanteenItem> TableCard::canteenItems() const
{
    return m_game->canteenItems();
}

std::optional<qint64> TableCard::currentGameId() const
{
    return m_game->currentGameId();
}

bool TableCard::timeLimitReached() const
{
    return m_game->timeLimitReached();
}

bool TableCard::blinkOn() const
{
    return m_game->blinkOn();
}

// ── Building ─────────────────────────────────────────────────────────────────

void TableCard::buildIdle(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 46, 18, 18);
    layout->setSpacing(8);

    m_idleName = new QLabel(table().tableName(), page);
    m_idleName->setObjectName(QStringLiteral("tableName"));
    m_idleName->setFont(AppTextStyles::font(26, QFont::Bold));
    m_idleName->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    layout->addWidget(m_idleName);
    layout->addStretch(1);

    layout->addWidget(caption(tr("GAME TYPE"), page));
    m_rules = new PricingRuleSelector(page);
    m_rules->setObjectName(QStringLiteral("pricingSelector"));
    // The click only informs the game. The mark in the selector is set by refreshIdle() when the
    // game reports selectionChanged.
    connect(m_rules, &PricingRuleSelector::ruleClicked, this, &TableCard::selectPricelist);
    layout->addWidget(m_rules);
    layout->addSpacing(6);

    layout->addWidget(caption(tr("PLAYER MODE"), page));
    m_modes = new SegmentStrip(page);
    m_modes->setObjectName(QStringLiteral("modeSelector"));
    m_modes->setSegments({tr("Single"), tr("Double")});
    // Segment 1 is Double and any other index counts as Single; refreshIdle() maps the mode back
    // the same way, so the order of the two labels must stay.
    connect(m_modes, &SegmentStrip::segmentClicked, this,
            [this](int index) { selectMode(index == 1 ? PlayerMode::double_ : PlayerMode::single); });
    layout->addWidget(m_modes);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_start = button(QStringLiteral("startButton"), tr("START (F1)"), kGreenButton, 44, page);
    connect(m_start, &QPushButton::clicked, this, &TableCard::startGame);
    m_history = button(QStringLiteral("historyButton"), tr("History (Ctrl+H)"), kGlassButton, 44, page);
    m_history->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::HistoryLoop, Qt::white, 16)));
    connect(m_history, &QPushButton::clicked, this, &TableCard::openTableHistory);
    buttons->addWidget(m_start, 2);
    buttons->addWidget(m_history, 3);
    layout->addLayout(buttons);
}

void TableCard::buildRunning(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 44, 16, 16);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    m_runningName = new QLabel(table().tableName(), page);
    m_runningName->setObjectName(QStringLiteral("runningTableName"));
    m_runningName->setFont(AppTextStyles::font(20, QFont::Bold));
    m_runningName->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // An explicit minimum replaces the one QLabel derives from its text, so a long table name is
    // cut off instead of pushing the pills out or widening the card.
    m_runningName->setMinimumWidth(20);
    top->addWidget(m_runningName, 1);
    // Left without text here, since the label carries the game count that refreshRunning() writes.
    m_addGame = button(QStringLiteral("addGamePill"), QString(), kPill, 28, page);
    m_addGame->setFont(AppTextStyles::font(12, QFont::Bold));
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on by
    // itself, so the click handler returns while the dialog is still open. The other dialog
    // buttons on this page work the same way.
    connect(m_addGame, &QPushButton::clicked, this, [this] { addGameFromDialog(); });
    top->addWidget(m_addGame);
    m_sessionGames = button(QStringLiteral("sessionGamesPill"), QString(), kPill, 28, page);
    m_sessionGames->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::HistoryLoop, Qt::white, 16)));
    m_sessionGames->setToolTip(tr("Session Games"));
    m_sessionGames->setFixedWidth(36);
    connect(m_sessionGames, &QPushButton::clicked, this, [this] { openSessionGames(); });
    top->addWidget(m_sessionGames);
    layout->addLayout(top);

    // Styled apart from chip() in solid green, and hidden until refreshRunning() finds a member on
    // the game.
    m_memberChip = new QLabel(page);
    m_memberChip->setObjectName(QStringLiteral("memberChip"));
    m_memberChip->setFont(AppTextStyles::font(12, QFont::DemiBold));
    m_memberChip->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(16,185,129,0.85);"
                                               " border-radius: 9px; padding: 3px 9px; }"));
    m_memberChip->hide();
    layout->addWidget(m_memberChip, 0, Qt::AlignLeft);
    layout->addStretch(1);

    // The stretches before the clock and after the type pill share the spare height, which keeps
    // the pair in the middle between the header and the chips.
    m_clock = new TableTimerDisplay(page);
    layout->addWidget(m_clock);
    m_typePill = chip(QStringLiteral("typePill"), page);
    layout->addWidget(m_typePill, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto *row1 = new QHBoxLayout;
    row1->setSpacing(6);
    m_costChip = chip(QStringLiteral("costChip"), page);
    m_modeChip = chip(QStringLiteral("modeChip"), page);
    row1->addWidget(m_costChip, 1);
    row1->addWidget(m_modeChip, 1);
    layout->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(6);
    m_startChip = chip(QStringLiteral("startChip"), page);
    m_rateChip = chip(QStringLiteral("rateChip"), page);
    row2->addWidget(m_startChip, 1);
    row2->addWidget(m_rateChip, 1);
    layout->addLayout(row2);
    m_canteenChip = chip(QStringLiteral("canteenChip"), page);
    m_canteenChip->hide();
    layout->addWidget(m_canteenChip);

    m_stop = button(QStringLiteral("stopButton"), tr("STOP GAME (F2)"), kRedButton, 44, page);
    m_stop->setFont(AppTextStyles::font(14, QFont::Bold));
    connect(m_stop, &QPushButton::clicked, this, &TableCard::stopGame);
    layout->addWidget(m_stop);

    auto *row3 = new QHBoxLayout;
    row3->setSpacing(8);
    m_inventory = button(QStringLiteral("inventoryButton"), QString(), kGlassButton, 38, page);
    m_inventory->setFont(AppTextStyles::font(12, QFont::DemiBold));
    connect(m_inventory, &QPushButton::clicked, this, [this] { openInventory(); });
    m_members = button(QStringLiteral("membersButton"), QString(), kGlassButton, 38, page);
    m_members->setFont(AppTextStyles::font(12, QFont::DemiBold));
    connect(m_members, &QPushButton::clicked, this, [this] { openMembers(); });
    row3->addWidget(m_inventory, 1);
    row3->addWidget(m_members, 1);
    layout->addLayout(row3);
}

// ── Observing ────────────────────────────────────────────────────────────────

void TableCard::setTable(const TableModel &table)
{
    // The game takes the new table first, because the tick below runs on the game's data. Both
    // name labels are set, whichever page is showing, so a later page switch needs no update.
    // Ticking at once spares a running card the wait for the next second.
    m_game->setTable(table);
    m_idleName->setText(table.tableName());
    m_runningName->setText(table.tableName());
    if (m_game->isRunning())
        tick();
}

bool TableCard::isSelected() const
{
    // Asked of the provider each time and not stored in the card. The provider holds a single
    // selected id, so two cards with different ids cannot both count as selected.
    return m_providers.games->selectedTableId() == tableId();
}

void TableCard::onGamesChanged()
{
    // The frame depends on the provider in either state, through the selection and the active
    // flag. The chips matter only during a game, when cost and game count come from the provider.
    refreshFrame();
    if (m_game->isRunning())
        refreshRunning();
}

void TableCard::onPricelistsChanged()
{
    // Without a pricelist provider the selector gets an empty list. refreshIdle() follows so that
    // the game's current choice is marked among the new rules.
    m_rules->setRules(m_providers.pricelists ? m_providers.pricelists->pricelists() : QList<PriceListModel>());
    refreshIdle();
}

void TableCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A card can be shown many times, for example after being hidden, but the restore is scheduled
    // on the first showing only.
    if (m_restoreScheduled)
        return;
    m_restoreScheduled = true;
    // Right after the first frame, so that a screen full of cards paints first.
    QTimer::singleShot(0, m_game, &TableGame::restoreOnCreation);
}

// ── Actions ──────────────────────────────────────────────────────────────────

void TableCard::selectPricelist(const PriceListModel &rule)
{
    m_game->selectPricelist(rule);
}

void TableCard::selectMode(PlayerMode mode)
{
    m_game->selectMode(mode);
}

void TableCard::startGame()
{
    m_game->start();
}

void TableCard::stopGame()
{
    m_game->stop();
}

bool TableCard::attachCanteenItems(const QList<SelectedCanteenItem> &items)
{
    return m_game->attachCanteenItems(items);
}

bool TableCard::attachMember(const MemberModel &member)
{
    return m_game->attachMember(member);
}

QCoro::Task<> TableCard::addGameFromDialog()
{
    // Copied before the wait, so the coroutine has its own list whatever the provider does while
    // the dialog is open.
    const QList<PriceListModel> rules = m_providers.pricelists ? m_providers.pricelists->pricelists()
                                                               : QList<PriceListModel>();
    if (rules.isEmpty() || !isRunning())
        co_return;
    QPointer<TableCard> self(this);
    const auto choice = co_await AddGameDialog::pick(this, rules);
    // The order matters: self has to be tested before isRunning(), which touches the card. The
    // second isRunning() is needed because the game can end while the dialog is open; an empty
    // choice means nothing was picked.
    if (!self || !choice || !isRunning())
        co_return;
    m_game->addGame(choice->rule, choice->mode);
}

QCoro::Task<> TableCard::openInventory()
{
    if (!isRunning() || !m_providers.products)
        co_return;
    QPointer<TableCard> self(this);
    // Copied now because the message at the end may be written when the card no longer exists.
    const qint64 id = tableId();
    const auto items = co_await InventoryDialog::pick(this, m_providers.products);
    // Uses only locals of the coroutine, so it needs no look at self first.
    if (!items || items->isEmpty())
        co_return;
    // If the card is gone, the first half of the condition already decides and
    // attachCanteenItems() is not called on it. If the card lives but its game has ended, the call
    // itself returns false.
    if (!self || !attachCanteenItems(*items))
        qWarning().noquote() << QStringLiteral("[GAME] Canteen items for table %1 arrived after its game ended").arg(id);
}

QCoro::Task<> TableCard::openMembers()
{
    if (!isRunning() || !m_providers.members)
        co_return;
    QPointer<TableCard> self(this);
    const auto member = co_await MembersDialog::pick(this, m_providers.members);
    // The card can be destroyed while the members dialog is open, so self is tested before
    // attachMember() is called on it.
    if (!self || !member)
        co_return;
    attachMember(*member);
}

void TableCard::openTableHistory()
{
    showHistoryDialog(this, m_providers.games, table().tableName(), tableId());
}

QCoro::Task<> TableCard::openSessionGames()
{
    // Breakdown and total are both read for this table before the wait begins. Nothing of the card
    // is used afterwards, which is why there is no QPointer here as in the other dialogs.
    co_await SessionHistoryDialog::present(this, m_providers.games->getSessionBreakdown(tableId()),
                                           m_providers.games->getTotalCost(tableId()));
}

// ── Tick ─────────────────────────────────────────────────────────────────────

void TableCard::tick()
{
    // tick() is public and is also called by setTable() and showState(), so it checks for itself
    // that there is a running game with a start time.
    if (!m_game->isRunning() || !m_game->startedAt())
        return;
    // One reading serves both the clock and the game, so the time shown and the time checked
    // against the limit are the same instant.
    const qint64 now = monitoringText::nowMs();
    m_clock->refresh(now);
    m_game->tick(now);
    // Has to come after the game's tick, which may just have changed the limit or blink state that
    // the border is drawn from.
    if (m_game->timeLimitReached())
        refreshFrame();
}

void TableCard::playAlert()
{
    // Created at the first alert and then reused, so a card that never raises one never sets up a
    // sound. The card is passed as its parent.
    if (!m_sound)
        m_sound = AlertSound::create(this);
    m_sound->play();
}

void TableCard::setTicking(bool ticking)
{
    // Keeps subscribe() and unsubscribe() in pairs. showState() passes the running state on every
    // call: two calls in a row with true subscribe once, and the next false unsubscribes once.
    // Without this check the tick would also be connected twice and run twice a second.
    if (ticking == m_ticking)
        return;
    m_ticking = ticking;
    if (ticking) {
        SecondTicker::instance().subscribe();
        connect(&SecondTicker::instance(), &SecondTicker::tick, this, &TableCard::tick);
    } else {
        disconnect(&SecondTicker::instance(), &SecondTicker::tick, this, &TableCard::tick);
        SecondTicker::instance().unsubscribe();
    }
}

// ── Drawing ──────────────────────────────────────────────────────────────────

void TableCard::showState()
{
    const bool running = m_game->isRunning();
    m_pages->setCurrentIndex(running ? 1 : 0);
    setTicking(running);
    if (running) {
        // The clock needs the start time before tick() refreshes it. Calling tick() here shows the
        // right time immediately, where the ticker alone could leave the page stale for up to a
        // second.
        m_clock->setStartedAt(m_game->startedAtMs());
        refreshRunning();
        tick();
    } else {
        refreshIdle();
    }
    refreshFrame();
    update();
}

void TableCard::refreshIdle()
{
    const auto rule = m_game->selectedPricelist();
    // Without a chosen rule the selector gets no id, which clears its mark, and START is disabled
    // below: the button can be pressed only once a rule is selected.
    m_rules->setSelectedId(rule ? rule->id() : std::nullopt);
    m_modes->setSelectedIndex(m_game->selectedMode() == PlayerMode::double_ ? 1 : 0);
    m_start->setEnabled(rule.has_value());
}

// Reads all the texts of the running page anew, from the game and from the games provider. It may
// be called as often as anything changes, since a label is written only when its text differs. The
// mode is compared with the untranslated word "Double" from the game and only then translated for
// display.
void TableCard::refreshRunning()
{
    GameProvider *games = m_providers.games;
    const qint64 id = tableId();
    const std::optional<MemberModel> member = m_game->selectedMember();
    const QList<SelectedCanteenItem> canteen = m_game->canteenItems();
    const std::optional<QDateTime> startedAt = m_game->startedAt();
    bool changed = false;
    // Skips equal texts, which avoids needless layout work, and notes in changed whether the page
    // has to be laid out again at the end.
    auto set = [&changed](QLabel *label, const QString &text) {
        if (label->text() != text) {
            label->setText(text);
            changed = true;
        }
    };
    // Compared by hand because set() takes labels and this is a button; it still counts as a
    // change, as the pill's width follows the number in it.
    const QString addText = tr("+ Game (%1)").arg(games->getGameCount(id));
    if (m_addGame->text() != addText) {
        m_addGame->setText(addText);
        changed = true;
    }
    if (member) {
        set(m_memberChip, member->name());
        m_memberChip->show();
    } else {
        m_memberChip->hide();
    }
    set(m_typePill, tr("Type: ") + m_game->gameType());
    set(m_costChip, tr("Cost: ") + monitoringText::whole(games->getTotalCost(id)));
    set(m_modeChip, tr("Mode: ") + (m_game->modeLabel() == QLatin1String("Double") ? tr("Double") : tr("Single")));
    set(m_startChip, tr("Start: ") + (startedAt ? monitoringText::shortTime(*startedAt) : QString()));
    set(m_rateChip, tr("Rate: PKR ") + monitoringText::decimal(m_game->rate()));
    // An empty list hides the chip but leaves its old text, which is harmless because set() runs
    // before the chip is shown again. The number in the text counts the entries in the list.
    if (canteen.isEmpty()) {
        m_canteenChip->hide();
    } else {
        set(m_canteenChip,
            tr("Canteen: PKR %1 (%2 items)").arg(monitoringText::whole(canteenTotal(canteen))).arg(canteen.size()));
        m_canteenChip->show();
    }
    const QString inventoryText = canteen.isEmpty() ? tr("Inventory (Ctrl+P)")
                                                    : tr("Inventory (%1)").arg(canteen.size());
    if (m_inventory->text() != inventoryText)
        m_inventory->setText(inventoryText);
    // Only the part before the first space fits the button: "Ann Lee" becomes "Ann", while the
    // chip above keeps the full name. With no member the button names its shortcut instead.
    const QString membersText = member ? member->name().section(QLatin1Char(' '), 0, 0) : tr("Members (Ctrl+M)");
    if (m_members->text() != membersText)
        m_members->setText(membersText);
    // A card built while hidden (the layout swap) must size its pills to the new
    // texts now, not to the empty ones it was built with.
    if (changed && m_pages->widget(1)->layout())
        m_pages->widget(1)->layout()->invalidate();
}

void TableCard::refreshFrame()
{
    // The badge follows the provider's view of the table, not the game's isRunning(). raise()
    // keeps it above the pages when it appears.
    const bool active = m_providers.games->isTableActive(tableId());
    if (m_badge->isVisible() != active) {
        m_badge->setVisible(active);
        m_badge->raise();
    }
    // Limit, blink and selection are passed together on every call, so the picture needs no
    // knowledge of the game or the provider. While the limit is reached, tick() comes here each
    // second, which is what carries the blinking.
    m_picture->setBorder(m_game->timeLimitReached(), m_game->blinkOn(), isSelected());
}

void TableCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card's layout manages only the two pages, so the picture has to be stretched over the
    // whole card by hand at every resize.
    m_picture->setGeometry(rect());
}

void TableCard::mousePressEvent(QMouseEvent *event)
{
    // QWidget would ignore the press and pass it to the parent, and the release that selects the
    // table would then not arrive here.
    event->accept();
}

void TableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Selects on release, and only if the pointer is still over the card, so a press can be called
    // off by dragging away: a release at x = -3 does nothing. Clicks on the buttons are taken by
    // the buttons themselves and do not select the table this way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_providers.games->setSelectedTable(tableId());
    QWidget::mouseReleaseEvent(event);
}
