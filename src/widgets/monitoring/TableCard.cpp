/*
 * Draws one table as a card and carries its game from start to bill. m_running picks the idle or
 * the running page, and showState() brings page, ticking and texts in line with it. A game comes
 * in through startGame() or, if the store already holds one, through restore(); it goes out
 * through resetToIdle(), after a stop here or once the store no longer has it running. Store calls
 * may notify this card while they are still at work, so m_busy keeps onGamesChanged() from
 * restoring or ending a game halfway through.
 */
#include "widgets/monitoring/TableCard.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/theme/AppTextStyles.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "widgets/monitoring/TableHistoryDialog.h"
#include "widgets/AppIcons.h"
#include "widgets/Toast.h"
#include "widgets/monitoring/AddGameDialog.h"
#include "widgets/monitoring/AlertSound.h"
#include "widgets/monitoring/InventoryDialog.h"
#include "widgets/monitoring/LiveSessionBadge.h"
#include "widgets/monitoring/MembersDialog.h"
#include "widgets/monitoring/MonitoringIcons.h"
#include "widgets/monitoring/MonitoringText.h"
#include "widgets/monitoring/PricingRuleSelector.h"
#include "widgets/monitoring/SecondTicker.h"
#include "widgets/monitoring/SegmentStrip.h"
#include "widgets/monitoring/SessionHistoryDialog.h"
#include "widgets/monitoring/TableCardMemory.h"
#include "widgets/monitoring/TableTimerDisplay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

constexpr int kRadius = 16;
const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kBrightGreen(0x22, 0xFF, 0x88);
const QColor kRed(0xEF, 0x44, 0x44);
const QColor kFeltGreen(0x0F, 0x3D, 0x2E);

// Loaded at first use and shared by the cards. QPixmap needs a running GUI application, so this
// must not be called before one exists.
const QPixmap &tablePicture()
{
    static const QPixmap picture(QStringLiteral(":/assets/table.webp"));
    return picture;
}

// The table seen from above, turned to lie along the card's longer side.
const QPixmap &tablePictureUpright()
{
    // The smooth turn is costly and therefore done once. A null picture stays null, so that the
    // background can fall back to a plain colour.
    static const QPixmap picture = tablePicture().isNull()
                                       ? QPixmap()
                                       : tablePicture().transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    return picture;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTextStyles::font(10, QFont::Bold, 1.2));
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.65); background: transparent;"));
    return label;
}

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

QPushButton *button(const QString &name, const QString &text, const QString &css, int height, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppTextStyles::font(13, QFont::Bold));
    // The application's button rule sets a height of its own; this one is the card's.
    b->setStyleSheet(css + QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; }").arg(height));
    // A click on the card's buttons leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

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

// The games provider is used without a test and must not be null; the memory and the other
// providers may be. Both pages have to be built before onPricelistsChanged() and showState(),
// which write to their widgets. A game already running is not looked for here but after the first
// show.
TableCard::TableCard(const TableModel &table, const MonitoringProviders &providers, TableCardMemory *memory,
                     QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_providers(providers)
    , m_memory(memory)
{
    setObjectName(QStringLiteral("tableCard_%1").arg(tableId()));
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto *idle = new QWidget(this);
    idle->setObjectName(QStringLiteral("idleContent"));
    auto *running = new QWidget(this);
    running->setObjectName(QStringLiteral("runningContent"));
    m_pages = new QStackedLayout(this);
    // The order is relied on elsewhere: showState() takes page 0 for idle and page 1 for running,
    // and refreshRunning() reaches for the layout of page 1.
    m_pages->addWidget(idle);
    m_pages->addWidget(running);
    buildIdle(idle);
    buildRunning(running);

    // The badge belongs to the card and not to a page, so it can lie over either of them. The top
    // margins of the pages leave room for it.
    m_badge = new LiveSessionBadge(this);
    m_badge->setObjectName(QStringLiteral("liveBadge"));
    m_badge->move(14, 12);
    m_badge->hide();

    connect(m_providers.games, &GameProvider::changed, this, &TableCard::onGamesChanged);
    if (m_providers.pricelists)
        connect(m_providers.pricelists, &PricelistProvider::changed, this, &TableCard::onPricelistsChanged);

    onPricelistsChanged();
    showState();
    refreshFrame();
}

TableCard::~TableCard()
{
    // Gives back the ticker subscription that a running card still holds; on an idle card this
    // does nothing.
    setTicking(false);
}

// ── Building ─────────────────────────────────────────────────────────────────

void TableCard::buildIdle(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 46, 18, 18);
    layout->setSpacing(8);

    m_idleName = new QLabel(m_table.tableName(), page);
    m_idleName->setObjectName(QStringLiteral("tableName"));
    m_idleName->setFont(AppTextStyles::font(26, QFont::Bold));
    m_idleName->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    layout->addWidget(m_idleName);
    layout->addStretch(1);

    layout->addWidget(caption(QStringLiteral("GAME TYPE"), page));
    m_rules = new PricingRuleSelector(page);
    m_rules->setObjectName(QStringLiteral("pricingSelector"));
    connect(m_rules, &PricingRuleSelector::ruleClicked, this, &TableCard::selectPricelist);
    layout->addWidget(m_rules);
    layout->addSpacing(6);

    layout->addWidget(caption(QStringLiteral("PLAYER MODE"), page));
    m_modes = new SegmentStrip(page);
    m_modes->setObjectName(QStringLiteral("modeSelector"));
    m_modes->setSegments({QStringLiteral("Single"), QStringLiteral("Double")});
    // Index 1 stands for Double and any other for Single, in the order of the segments above.
    // refreshIdle() maps the mode back to the same index.
    connect(m_modes, &SegmentStrip::segmentClicked, this,
            [this](int index) { selectMode(index == 1 ? PlayerMode::double_ : PlayerMode::single); });
    layout->addWidget(m_modes);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_start = button(QStringLiteral("startButton"), QStringLiteral("START (F1)"), kGreenButton, 44, page);
    connect(m_start, &QPushButton::clicked, this, &TableCard::startGame);
    m_history = button(QStringLiteral("historyButton"), QStringLiteral("History (Ctrl+H)"), kGlassButton, 44, page);
    m_history->setIcon(MonitoringIcons::icon(MonitoringIcons::Name::History, Qt::white, 16));
    connect(m_history, &QPushButton::clicked, this, &TableCard::openTableHistory);
    buttons->addWidget(m_start, 2);
    buttons->addWidget(m_history, 3);
    layout->addLayout(buttons);
}

// Only sets up the widgets. The texts of chips and pills come from refreshRunning(), and the
// member and canteen chips stay hidden until there is something to show in them.
void TableCard::buildRunning(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 44, 16, 16);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    m_runningName = new QLabel(m_table.tableName(), page);
    m_runningName->setObjectName(QStringLiteral("runningTableName"));
    m_runningName->setFont(AppTextStyles::font(20, QFont::Bold));
    m_runningName->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Lets a long table name give way to the two pills beside it instead of forcing the card to
    // grow wider.
    m_runningName->setMinimumWidth(20);
    top->addWidget(m_runningName, 1);
    m_addGame = button(QStringLiteral("addGamePill"), QString(), kPill, 28, page);
    m_addGame->setFont(AppTextStyles::font(12, QFont::Bold));
    // The task returned by the coroutine is dropped here; a QCoro task runs on without its handle.
    connect(m_addGame, &QPushButton::clicked, this, [this] { addGameFromDialog(); });
    top->addWidget(m_addGame);
    m_sessionGames = button(QStringLiteral("sessionGamesPill"), QString(), kPill, 28, page);
    m_sessionGames->setIcon(MonitoringIcons::icon(MonitoringIcons::Name::History, Qt::white, 16));
    m_sessionGames->setToolTip(QStringLiteral("Session Games"));
    m_sessionGames->setFixedWidth(36);
    connect(m_sessionGames, &QPushButton::clicked, this, [this] { openSessionGames(); });
    top->addWidget(m_sessionGames);
    layout->addLayout(top);

    m_memberChip = new QLabel(page);
    m_memberChip->setObjectName(QStringLiteral("memberChip"));
    m_memberChip->setFont(AppTextStyles::font(12, QFont::DemiBold));
    m_memberChip->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(16,185,129,0.85);"
                                               " border-radius: 9px; padding: 3px 9px; }"));
    m_memberChip->hide();
    layout->addWidget(m_memberChip, 0, Qt::AlignLeft);
    layout->addStretch(1);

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

    m_stop = button(QStringLiteral("stopButton"), QStringLiteral("STOP GAME (F2)"), kRedButton, 44, page);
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
    m_table = table;
    m_idleName->setText(table.tableName());
    m_runningName->setText(table.tableName());
    // The new table data may bring another time limit, so a running game is measured against it at
    // once and not at the next tick.
    if (m_running)
        tick();
}

bool TableCard::isSelected() const
{
    return m_providers.games->selectedTableId() == tableId();
}

void TableCard::onGamesChanged()
{
    // Brings the card in line with the store after a change. The order matters: a game that is
    // over is dropped first, then a waiting one is taken up, and only then are the texts redrawn
    // and the triggers read, so that both see the final state.
    GameProvider *games = m_providers.games;
    // A list that is still loading proves nothing: the game could be absent only because it has
    // not been read yet. A busy card is in the middle of its own start or stop and settles its
    // state itself.
    if (m_running && !m_busy && m_currentGameId && !games->isLoading() && !games->isTableActive(tableId())) {
        // The stored game is over (stopped from elsewhere, or removed): the card
        // shows what the store holds, and a stop from here can no longer bill it.
        qDebug().noquote() << QStringLiteral("[GAME] Table %1: game %2 is no longer running; the card is idle")
                                  .arg(tableId())
                                  .arg(*m_currentGameId);
        // Must be copied before resetToIdle() clears the current id. restore() refuses the game
        // with this id, so it cannot come back a few lines further down.
        m_stoppedGameId = m_currentGameId;
        resetToIdle();
        emit stateChanged();
    }
    if (!m_running && !m_busy && !games->isLoading()) {
        // showEvent() wanted its first look while the games were still loading; it is made up for
        // here.
        if (m_waitingForGames)
            restore();
        else if (m_restoreDone && games->isTableActive(tableId()))
            restore(); // the game arrived after the first look (a late load, another card's start)
    }
    refreshFrame();
    if (m_running)
        refreshRunning();
    takeTriggers();
}

void TableCard::onPricelistsChanged()
{
    // Keeps the choice valid while the list changes. The chosen rule is replaced by its fresh
    // copy, so an altered cost counts at the next start. With rules A, B and C and B chosen,
    // removing B selects A; an empty list leaves no choice. A running game is not affected, as it
    // has its own copy of type and rate.
    const QList<PriceListModel> rules = m_providers.pricelists ? m_providers.pricelists->pricelists()
                                                               : QList<PriceListModel>();
    // A chosen rule that has gone from the club's list is no choice any more.
    if (m_selectedPricelist) {
        const auto still = std::find_if(rules.begin(), rules.end(),
                                        [&](const PriceListModel &r) { return r.id() == m_selectedPricelist->id(); });
        m_selectedPricelist = still == rules.end() ? std::nullopt : std::optional<PriceListModel>(*still);
    }
    if (!m_selectedPricelist && !rules.isEmpty())
        m_selectedPricelist = rules.first();
    m_rules->setRules(rules);
    refreshIdle();
}

void TableCard::takeTriggers()
{
    // Triggers are requests the games provider holds for one table id. This method is called from
    // the provider's change notice, so the work itself is put off to the next turn of the event
    // loop, where the state is tested again because it may have changed by then.
    GameProvider *games = m_providers.games;
    const qint64 id = tableId();
    if (games->startTrigger() == id && !m_running) {
        // Cleared before the start is queued; otherwise each further notice in between would queue
        // another one.
        games->clearStartTrigger();
        QTimer::singleShot(0, this, [this] {
            if (!m_running)
                startGame();
        });
    }
    // One queued call serves both the stop and the member request, so notices that arrive before
    // it has run add nothing.
    if (m_triggerQueued)
        return;
    const bool stop = games->stopTrigger() == id && m_running;
    const bool assign = games->assignMemberTableId() == id && m_running;
    if (!stop && !assign)
        return;
    m_triggerQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_triggerQueued = false;
        GameProvider *games = m_providers.games;
        const qint64 id = tableId();
        // The member comes before the stop. stopGame() bills the attached member and then resets
        // the card, so with both requests pending the other order would leave the member off the
        // bill.
        if (games->assignMemberTableId() == id && m_running) {
            const auto memberId = games->assignMemberId();
            if (memberId && m_providers.members)
                if (const auto member = m_providers.members->getById(*memberId))
                    attachMember(*member);
            // Cleared even when the member was not found, or the same request would be tried again
            // at each notice.
            games->clearAssignMemberTrigger();
        }
        if (games->stopTrigger() == id && m_running) {
            games->clearStopTrigger();
            stopGame();
        }
    });
}

// ── Restore ──────────────────────────────────────────────────────────────────

void TableCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The search for a running game is scheduled once in the card's life; hiding and showing it
    // again does not repeat it.
    if (m_restoreScheduled)
        return;
    m_restoreScheduled = true;
    // Right after the first frame, so that a screen full of cards paints first.
    QTimer::singleShot(0, this, [this] {
        if (m_running)
            return;
        m_providers.games->loadSession(tableId());
        // Raised only after loadSession(): a notice sent from inside that call would otherwise
        // start the restore before the session has been read.
        m_waitingForGames = true;
        if (!m_providers.games->isLoading())
            restore();
        // Otherwise the games are on their way; onGamesChanged restores when they land.
    });
}

// Takes up the store's open game for this table as if it had been started here. Nothing changes
// when there is no such game or when its start time is absent or cannot be read. m_restoreDone is
// set even then, which lets onGamesChanged() restore a game that turns up later.
void TableCard::restore()
{
    m_waitingForGames = false;
    m_restoreDone = true;
    if (m_running)
        return;
    const QList<GameModel> games = m_providers.games->games();
    std::optional<GameModel> oldest;
    // There is no break on a match, on purpose: open games listed as 9 and then 7 must give 7.
    for (const GameModel &game : games)
        if (game.tableId() == tableId() && !game.endTime())
            oldest = game; // newest first: the last one found is the oldest
    // A game this card stopped but could not close in the store is not taken up again.
    if (!oldest || !oldest->startTime() || (m_stoppedGameId && oldest->id() == m_stoppedGameId))
        return;
    const auto start = format::parseGameTime(*oldest->startTime());
    if (!start)
        return;

    m_running = true;
    // The clock counts from the stored start, so a card restored ten minutes into a game shows ten
    // minutes and not zero.
    m_startedAt = *start;
    m_startedAtMs = start->toMSecsSinceEpoch();
    m_gameType = oldest->gameType();
    m_modeLabel = oldest->playerMode();
    m_rate = oldest->pricePerMinute();
    m_currentGameId = oldest->id();
    m_member.reset();
    m_canteen.clear();
    m_timeLimitReached = false;
    m_blinkOn = false;
    m_lastBeepSlot = -1;
    // The member and canteen items of the running game come back with it: from
    // the card this one replaces, or from the store of the running session after
    // a restart.
    if (m_memory && m_currentGameId) {
        if (const auto kept = m_memory->take(tableId(), *m_currentGameId)) {
            m_member = kept->member;
            m_canteen = kept->canteenItems;
        }
    }
    // The provider is asked only when the memory gave neither a member nor items; what the
    // replaced card left behind takes precedence.
    if (m_currentGameId && !m_member && m_canteen.isEmpty()) {
        if (const auto kept = m_providers.games->runningExtras(tableId(), *m_currentGameId)) {
            m_member = kept->member;
            m_canteen = kept->canteenItems;
        }
    }
    // A session that already holds games is left as it is, so that games added to it stay part of
    // the total. A new one is opened only when the count is zero.
    if (m_providers.games->getGameCount(tableId()) == 0)
        m_providers.games->startSession(tableId(), m_gameType, m_rate, m_modeLabel);
    showState();
    emit stateChanged();
}

// ── Actions ──────────────────────────────────────────────────────────────────

void TableCard::selectPricelist(const PriceListModel &rule)
{
    // Counts for the next start only. A running game keeps the type, mode and rate it copied when
    // it began.
    m_selectedPricelist = rule;
    refreshIdle();
}

void TableCard::selectMode(PlayerMode mode)
{
    m_selectedMode = mode;
    refreshIdle();
}

void TableCard::startGame()
{
    // Does nothing while a game runs, while another store call of this card is under way, or when
    // no rule is chosen.
    if (m_running || m_busy || !m_selectedPricelist)
        return;
    GameProvider *games = m_providers.games;
    // For example, 12:00:05.730 becomes 12:00:05.000, so a card restored later from the stored
    // text counts the same seconds as this one.
    QDateTime now = Clock::now();
    now = now.addMSecs(-now.time().msec()); // the stored start has whole seconds; so does the clock
    const QString stamp = GameProvider::formatTime(now);
    // A copy, because m_selectedPricelist can be replaced by a change of the price lists while the
    // store is at work.
    const PriceListModel rule = *m_selectedPricelist;
    const QString gameType = rule.gameType();
    const QString modeLabel = toText(m_selectedMode);
    const double rate = GameProvider::gameRate(rule.cost(), m_selectedMode);

    // The record first: a clock must never run with no game stored behind it.
    const GameModel game({.tableId = tableId(),
                          .snookerClubId = m_table.snookerClubId(),
                          .gameType = gameType,
                          .playerMode = modeLabel,
                          .startTime = stamp,
                          .pricePerMinute = rate,
                          .isSynced = 0,
                          .status = QStringLiteral("unpaid")});
    // A notice sent by the store may lead to this card being destroyed, so self is tested after
    // such calls before a member is touched again.
    QPointer<TableCard> self(this);
    // The store may list the new game while m_running is still false. Without the flag,
    // onGamesChanged() would take it for a game from elsewhere and restore it in the middle of
    // this start.
    m_busy = true;
    const auto stored = games->createGame(game);
    if (!self)
        return;
    m_busy = false;
    // A record without an id counts as a failure too, since endGame() needs the id to close the
    // game later.
    if (!stored || !stored->id()) {
        const QString why = games->error().value_or(QStringLiteral("the game could not be saved"));
        qWarning().noquote() << QStringLiteral("[GAME START] FAILED to save game locally: ") + why;
        Toast::show(this, QStringLiteral("Game not started: %1").arg(why), Toast::Kind::Error, 4000);
        return;
    }

    m_running = true;
    m_restoreDone = true; // a game started here needs no restoring
    m_startedAt = now;
    m_startedAtMs = now.toMSecsSinceEpoch();
    m_gameType = gameType;
    m_modeLabel = modeLabel;
    m_rate = rate;
    m_canteen.clear();
    m_member.reset();
    m_currentGameId = stored->id();
    m_timeLimitReached = false;
    m_blinkOn = false;
    m_lastBeepSlot = -1;
    qDebug().noquote() << QStringLiteral("[GAME START] Table=%1 localId=%2 serverId=%3 time=%4")
                              .arg(tableId())
                              .arg(*stored->id())
                              .arg(stored->serverId() ? QString::number(*stored->serverId()) : QStringLiteral("null"))
                              .arg(stamp);

    // Busy again while the session is set up, so that a notice from these calls can neither
    // restore nor end the game. A session with games in it is added to and not replaced.
    m_busy = true;
    if (games->getGameCount(tableId()) > 0)
        games->addGame(tableId(), m_gameType, m_rate, m_modeLabel);
    else
        games->startSession(tableId(), m_gameType, m_rate, m_modeLabel);
    if (!self)
        return;
    m_busy = false;
    // Saved before stateChanged is emitted, so that listeners find the kept state up to date.
    remember();
    showState();
    emit stateChanged();
}

void TableCard::stopGame()
{
    // Ends and bills the game in a fixed order. The figures are read first, because the later
    // steps clear both session and card; then the record is written, the session finalized, the
    // list reloaded and the card reset. If the write fails, the store decides: a table still
    // active runs on, any other goes idle without a second bill.
    if (!m_running || m_busy)
        return;
    GameProvider *games = m_providers.games;
    const qint64 id = tableId();
    // The bill is the cost of the session's games plus the canteen: a session cost of 300 and two
    // items at 50 each give 400.
    const double canteen = canteenTotal(m_canteen);
    const double sessionCost = games->getTotalCost(id);
    const double total = sessionCost + canteen;
    const QString endStamp = GameProvider::formatTime(Clock::now());
    const QString gameIdText = m_currentGameId ? QString::number(*m_currentGameId) : QStringLiteral("null");
    qDebug().noquote() << QStringLiteral("[GAME STOP] Table=%1 localId=%2 endTime=%3 totalPrice=%4")
                              .arg(id)
                              .arg(gameIdText, endStamp)
                              .arg(total, 0, 'g', 15);

    QList<qint64> memberIds;
    if (m_member && m_member->id())
        memberIds.append(*m_member->id());
    QList<GameProduct> products;
    for (const SelectedCanteenItem &item : std::as_const(m_canteen))
        products.append(GameProduct({.productId = item.product.id().value_or(0),
                                     .name = item.product.name(),
                                     .quantity = item.quantity,
                                     .unitCost = item.product.cost(),
                                     .totalCost = item.lineTotal()}));

    const QPointer<TableCard> self(this);
    if (!m_currentGameId) {
        qWarning().noquote() << QStringLiteral("[GAME STOP] WARNING: _currentGameId is null — endGame skipped!");
    } else {
        // While this is set, onGamesChanged() does not mistake the game's end in the store for a
        // stop from elsewhere and reset the card before the bill is done.
        m_busy = true;
        const bool ended = games->endGame(endStamp, *m_currentGameId, GameModel::encodeMemberIds(memberIds),
                                          GameModel::encodeProducts(products), total);
        if (!self)
            return;
        if (!ended) {
            // Lowered before either way out below; left up, it would block each later start and
            // stop of this card.
            m_busy = false;
            const QString why = games->error().value_or(QStringLiteral("the game could not be saved"));
            qWarning().noquote() << QStringLiteral("[GAME STOP] ERROR updating SQLite: ") + why;
            if (games->isTableActive(id)) {
                // Nothing was written: the game runs on, with its bill, so the
                // staff can stop it again.
                Toast::show(this, QStringLiteral("Game not stopped: %1").arg(why), Toast::Kind::Error, 4000);
                return;
            }
            // Ended already (from elsewhere): its bill stands as it was stored, and
            // the card and the session follow the store.
            m_stoppedGameId = m_currentGameId;
            resetToIdle();
            games->clearSession(id);
            if (self)
                emit stateChanged();
            return;
        }
        qDebug().noquote()
            << QStringLiteral("[GAME STOP] SQLite updated with members/products. localId=%1").arg(*m_currentGameId);
    }

    // Until the card is idle, the store's notices are about this stop.
    m_busy = true;
    games->finalizeSession(id);
    // The store's list now; the one pull of the service comes at the end.
    games->reloadLocalGames();
    if (!self)
        return;

    QVariantList memberList;
    for (qint64 m : std::as_const(memberIds))
        memberList.append(m);
    // Has to come before resetToIdle() and clearSession(), since it reads the start time from the
    // card and the types and count from the session.
    GameProvider::log(QStringLiteral("END GAME FINAL"),
                      {{QStringLiteral("tableId"), id},
                       {QStringLiteral("gameTypes"), games->getGameTypes(id)},
                       {QStringLiteral("gameCount"), games->getGameCount(id)},
                       {QStringLiteral("sessionTotalCost"), sessionCost},
                       {QStringLiteral("canteenTotal"), canteen},
                       {QStringLiteral("members"), memberList},
                       {QStringLiteral("productsCount"), int(products.size())},
                       {QStringLiteral("finalTotalPrice"), total},
                       {QStringLiteral("startedAt"), m_startedAt ? QVariant(m_startedAt->toString()) : QVariant()},
                       {QStringLiteral("endedAt"), endStamp}});

    m_stoppedGameId = m_currentGameId;
    // From here on notices are handled normally again. m_stoppedGameId, set just before, keeps
    // them from bringing this game back.
    m_busy = false;
    resetToIdle();

    // These calls use only the local pointer and id, because a notice from one of them may destroy
    // the card. self is tested before the signal is emitted.
    games->clearSession(id);
    games->loadGames();
    games->loadUnpaidGames();
    qDebug().noquote() << QStringLiteral("[GAME STOP] COMPLETE FLOW DONE ✅");
    if (self)
        emit stateChanged();
}

// Adds to the items already on the bill instead of replacing them. The result is false when no
// game runs, which tells the caller that the goods found no bill.
bool TableCard::attachCanteenItems(const QList<SelectedCanteenItem> &items)
{
    if (!m_running)
        return false;
    m_canteen.append(items);
    remember();
    refreshRunning();
    emit stateChanged();
    return true;
}

// Replaces a member attached before, as the card holds one at most. Without a running game nothing
// is kept and the result is false.
bool TableCard::attachMember(const MemberModel &member)
{
    if (!m_running)
        return false;
    m_member = member;
    remember();
    refreshRunning();
    emit stateChanged();
    return true;
}

// Expects the caller to have noted the id in m_stoppedGameId, as the current one is cleared here,
// and to emit stateChanged afterwards. The chosen rule and mode are kept, so the next game can be
// started with the same settings.
void TableCard::resetToIdle()
{
    m_running = false;
    m_startedAt.reset();
    m_member.reset();
    m_canteen.clear();
    m_currentGameId.reset();
    m_timeLimitReached = false;
    m_blinkOn = false;
    if (m_memory)
        m_memory->forget(tableId());
    showState();
}

// Writes the member and the items to two places: the memory, for a card that replaces this one,
// and the games provider, for a restart. Both entries carry the game id, and restore() asks for
// them by that id.
void TableCard::remember()
{
    if (!m_running || !m_currentGameId)
        return;
    if (m_memory)
        m_memory->put(tableId(), {.gameId = *m_currentGameId, .member = m_member, .canteenItems = m_canteen});
    // Sold goods are out of stock already: they are kept where a restart finds them.
    m_providers.games->keepRunningExtras(tableId(),
                                         {.gameId = *m_currentGameId, .member = m_member, .canteenItems = m_canteen});
}

// Adds a further game to the running session. The type, mode and rate shown on the card stay those
// it was started with; the pill's count and the cost come from the session.
QCoro::Task<> TableCard::addGameFromDialog()
{
    const QList<PriceListModel> rules = m_providers.pricelists ? m_providers.pricelists->pricelists()
                                                               : QList<PriceListModel>();
    if (rules.isEmpty() || !m_running)
        co_return;
    QPointer<TableCard> self(this);
    const auto choice = co_await AddGameDialog::pick(this, rules);
    // The game may have ended, or the card may be gone, while the dialog was open, so the tests
    // from before the wait are made again.
    if (!self || !choice || !m_running)
        co_return;
    m_providers.games->addGame(tableId(), choice->rule.gameType(),
                               GameProvider::gameRate(choice->rule.cost(), choice->mode), toText(choice->mode));
}

QCoro::Task<> TableCard::openInventory()
{
    if (!m_running || !m_providers.products)
        co_return;
    QPointer<TableCard> self(this);
    // Read before the wait, because the warning below needs it even when the card no longer
    // exists.
    const qint64 id = tableId();
    const auto items = co_await InventoryDialog::pick(this, m_providers.products);
    if (!items || items->isEmpty())
        co_return;
    if (!self || !attachCanteenItems(*items))
        qWarning().noquote() << QStringLiteral("[GAME] Canteen items for table %1 arrived after its game ended").arg(id);
}

QCoro::Task<> TableCard::openMembers()
{
    if (!m_running || !m_providers.members)
        co_return;
    QPointer<TableCard> self(this);
    const auto member = co_await MembersDialog::pick(this, m_providers.members);
    if (!self || !member)
        co_return;
    // No second test of m_running is needed after the wait: attachMember() makes it and leaves an
    // idle card unchanged.
    attachMember(*member);
}

void TableCard::openTableHistory()
{
    showHistoryDialog(this, m_providers.games, m_table.tableName(), tableId());
}

QCoro::Task<> TableCard::openSessionGames()
{
    // Nothing of the card is used after the wait, so there is no guard here as in the methods
    // above.
    co_await SessionHistoryDialog::present(this, m_providers.games->getSessionBreakdown(tableId()),
                                           m_providers.games->getTotalCost(tableId()));
}

// ── Tick ─────────────────────────────────────────────────────────────────────

void TableCard::tick()
{
    if (!m_running || !m_startedAt)
        return;
    // Read once, so that the shown time and the limit are judged by the same moment.
    const qint64 now = monitoringText::nowMs();
    m_clock->refresh(now);

    // A table without default minutes, or with zero or fewer, has no time limit.
    const int limit = m_table.defaultMinutes().value_or(0);
    if (limit > 0) {
        const qint64 elapsed = m_clock->elapsedSeconds(now);
        // Integer division gives whole minutes. With a limit of 60, 3599 seconds count as 59 and
        // pass, while 3600 count as 60 and raise the alert.
        if (elapsed / 60 >= limit) {
            // Beeps at the limit and at every whole ten seconds after it; a late tick
            // still gives the beep of the ten seconds it landed in.
            const qint64 slot = elapsed / 10;
            // With the limit reached at 3600 seconds the slot is 360. Ticks up to 3609 fall into
            // the same slot and stay silent; the next one, even if it comes as late as 3612, gives
            // 361 and beeps.
            if (!m_timeLimitReached) {
                m_timeLimitReached = true;
                m_lastBeepSlot = slot;
                playAlert();
            } else if (slot > m_lastBeepSlot) {
                m_lastBeepSlot = slot;
                playAlert();
            }
        }
    }
    // Each tick flips the red ring on or off. The flag stays set until the card goes idle or takes
    // up a game anew.
    if (m_timeLimitReached) {
        m_blinkOn = !m_blinkOn;
        updateBorder();
    }
}

void TableCard::playAlert()
{
    // Created at the first alert, so a card whose games stay within the limit holds no sound.
    if (!m_sound)
        m_sound = AlertSound::create(this);
    m_sound->play();
}

void TableCard::setTicking(bool ticking)
{
    // subscribe() and unsubscribe() have to stay in pairs, and showState() calls this at each
    // refresh, so a call that changes nothing must stop here.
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
    // To be called after each change of m_running, as this is where the flag becomes the visible
    // page and the ticking.
    m_pages->setCurrentIndex(m_running ? 1 : 0);
    setTicking(m_running);
    if (m_running) {
        // The start must reach the clock before tick() runs, which takes the elapsed seconds from
        // it. With the start of an earlier game still in place, the limit could appear to be
        // reached at once.
        m_clock->setStartedAt(m_startedAtMs);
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
    m_rules->setSelectedId(m_selectedPricelist ? m_selectedPricelist->id() : std::nullopt);
    m_modes->setSelectedIndex(m_selectedMode == PlayerMode::double_ ? 1 : 0);
    m_start->setEnabled(m_selectedPricelist.has_value());
}

void TableCard::refreshRunning()
{
    // Runs at each notice of the store, also for changes at other tables. A text is therefore
    // written only when it differs, and the layout is invalidated only if a chip or the game pill
    // has changed.
    GameProvider *games = m_providers.games;
    const qint64 id = tableId();
    bool changed = false;
    auto set = [&changed](QLabel *label, const QString &text) {
        if (label->text() != text) {
            label->setText(text);
            changed = true;
        }
    };
    const QString addText = QStringLiteral("+ Game (%1)").arg(games->getGameCount(id));
    if (m_addGame->text() != addText) {
        m_addGame->setText(addText);
        changed = true;
    }
    if (m_member) {
        set(m_memberChip, m_member->name());
        m_memberChip->show();
    } else {
        m_memberChip->hide();
    }
    set(m_typePill, QStringLiteral("Type: ") + m_gameType);
    set(m_costChip, QStringLiteral("Cost: ") + monitoringText::whole(games->getTotalCost(id)));
    set(m_modeChip, QStringLiteral("Mode: ") + m_modeLabel);
    set(m_startChip, QStringLiteral("Start: ") + (m_startedAt ? monitoringText::shortTime(*m_startedAt) : QString()));
    set(m_rateChip, QStringLiteral("Rate: PKR ") + monitoringText::decimal(m_rate));
    if (m_canteen.isEmpty()) {
        m_canteenChip->hide();
    } else {
        set(m_canteenChip, QStringLiteral("Canteen: PKR %1 (%2 items)")
                               .arg(monitoringText::whole(canteenTotal(m_canteen)))
                               .arg(m_canteen.size()));
        m_canteenChip->show();
    }
    // This count and the one on the canteen chip are of lines and not of pieces: one line with a
    // quantity of 3 counts once.
    const QString inventoryText = m_canteen.isEmpty() ? QStringLiteral("Inventory (Ctrl+P)")
                                                      : QStringLiteral("Inventory (%1)").arg(m_canteen.size());
    if (m_inventory->text() != inventoryText)
        m_inventory->setText(inventoryText);
    // The button has room for the first word only: "Guest One" becomes "Guest". The full name is
    // on the member chip.
    const QString membersText = m_member ? m_member->name().section(QLatin1Char(' '), 0, 0)
                                         : QStringLiteral("Members (Ctrl+M)");
    if (m_members->text() != membersText)
        m_members->setText(membersText);
    // A card built while hidden (the layout swap) must size its pills to the new
    // texts now, not to the empty ones it was built with.
    if (changed && m_pages->widget(1)->layout())
        m_pages->widget(1)->layout()->invalidate();
}

void TableCard::refreshFrame()
{
    // The badge follows the store and not m_running, so it can show before restore() has taken up
    // the game.
    const bool active = m_providers.games->isTableActive(tableId());
    if (m_badge->isVisible() != active) {
        m_badge->setVisible(active);
        m_badge->raise();
    }
    // The provider owns the selection; m_selected only records what was last drawn, so that the
    // border is repainted on a real change and not at each notice.
    const bool selected = isSelected();
    if (selected != m_selected) {
        m_selected = selected;
        updateBorder();
    }
}

QRegion TableCard::borderRegion() const
{
    return QRegion(rect()) - QRegion(rect().adjusted(4, 4, -4, -4));
}

void TableCard::updateBorder()
{
    // Only the ring: the children inside stay as they are.
    update(borderRegion());
}

void TableCard::rebuildBackground()
{
    // Puts picture, rounded corners and shade into one pixmap, so that paintEvent() has only to
    // copy from it. The pixmap is sized in device pixels: at a ratio of 2, a card of 300 × 400
    // gets 600 × 800, while the painter goes on working in card coordinates.
    const qreal dpr = devicePixelRatioF();
    QPixmap bg(size() * dpr);
    bg.setDevicePixelRatio(dpr);
    bg.fill(Qt::transparent);
    QPainter p(&bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.setClipPath(shape);
    const bool portrait = height() > width();
    const QPixmap &landscape = tablePicture();
    // Only a picture wider than it is tall is turned, and only for an upright card. A null picture
    // has no width, so it passes through as it is and is caught below.
    const QPixmap &picture = portrait && landscape.width() > landscape.height() ? tablePictureUpright() : landscape;
    if (picture.isNull()) {
        p.fillRect(rect(), kFeltGreen);
    } else {
        // Fills the card without distortion. A picture of 200 × 100 on a card of 300 × 300 grows
        // to 600 × 300 and starts at x = -150, so equal parts are cut off left and right by the
        // clip path.
        const QSize scaled = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawPixmap(target, picture);
    }
    // The shade grows darker towards the bottom, which keeps the white texts and buttons readable
    // on the picture.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 120));
    shade.setColorAt(0.45, QColor(0, 0, 0, 150));
    shade.setColorAt(1, QColor(0, 0, 0, 215));
    p.fillRect(rect(), shade);
    m_background = bg;
}

void TableCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuildBackground();
}

void TableCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // resizeEvent() covers a new size; this test also catches a new pixel ratio, as when the
    // window moves to another screen.
    if (m_background.size() != size() * devicePixelRatioF())
        rebuildBackground();
    const QRect r = event->rect();
    const qreal dpr = m_background.devicePixelRatio();
    // The target is in card coordinates, the source in the pixmap's device pixels: at a ratio of
    // 2, a strip of 50 × 4 at (10, 10) is read from (20, 20) at 100 × 8.
    p.drawPixmap(r, m_background, QRectF(r.topLeft() * dpr, r.size() * dpr));

    QColor ring;
    qreal width = 0;
    // The alert outranks the selection: in the dark half of the blink no ring is drawn at all,
    // even on the selected card.
    if (m_timeLimitReached) {
        width = 3;
        ring = m_blinkOn ? kRed : QColor(Qt::transparent);
    } else if (m_selected) {
        width = 2;
        ring = kBrightGreen;
    }
    if (width > 0 && ring.alpha() > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ring, width));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the width to stay inside the
        // card. For the 3 px ring that is 1.5, and the radius drops from 16 to 14.5 to follow the
        // same corner.
        const qreal half = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
    }
}

void TableCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the provider is told. The ring follows from refreshFrame() when the change is reported,
    // and the card selected before loses its ring in the same way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_providers.games->setSelectedTable(tableId());
    QWidget::mouseReleaseEvent(event);
}
