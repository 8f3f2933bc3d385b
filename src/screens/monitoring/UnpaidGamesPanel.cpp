/*
 * Shows the unpaid games as cards, one per group, and lets the user merge groups into a ticket,
 * open a group's details or settle it and get a receipt. A change in the game provider goes
 * through refresh() to rebuild(), which replaces the game list, the groups and the cards together,
 * because a card knows its group only by index. The selection is kept as game ids instead, so it
 * survives a rebuild. settle() is a coroutine that waits on the amount dialog, the payment and the
 * receipt in turn, and a rebuild may happen during any of these waits.
 */
#include "screens/monitoring/UnpaidGamesPanel.h"

#include "core/theme/AppTextStyles.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/ProductProvider.h"
#include "providers/SettingsProvider.h"
#include "providers/TableProvider.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/Toast.h"
#include "screens/monitoring/ConfirmAmountDialog.h"
#include "core/format/MonitoringText.h"
#include "widgets/AppIcons.h"
#include "screens/monitoring/SessionReceiptDialog.h"
#include "widgets/Spinner.h"
#include "screens/monitoring/TicketDetailsDialog.h"
#include "screens/monitoring/model/UnpaidTickets.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// Returns a label without a parent; the layout it is added to takes care of that.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color)
{
    auto *label = new QLabel(value);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

// A group card: a tap anywhere its checkbox and print button do not take opens
// the ticket's details.
class GroupCard : public QFrame
{
public:
    // The styled background attribute makes the style sheet's background get painted on this
    // widget subclass.
    explicit GroupCard(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

    // The object name goes into the selector, so the card must be named before this is called. The
    // name also keeps the border off the labels inside, which are QFrames too.
    void setSelectedLook(bool selected)
    {
        setStyleSheet(
            QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                .arg(objectName(),
                     selected ? QStringLiteral("rgba(255,255,255,0.10)") : QStringLiteral("rgba(255,255,255,0.04)"),
                     selected ? QStringLiteral("#10B981") : QStringLiteral("rgba(255,255,255,0.08)")));
    }

protected:
    // Accepting the press keeps it from passing on to the parent widget and makes the matching
    // release arrive here.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap needs a left press that began on this card and a left release still inside it.
        // Pressing, dragging out to x = -5 and letting go there does nothing, which gives the user
        // a way to back out.
        const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        // Cleared before the callback runs, so the next release needs a press of its own.
        m_pressed = false;
        event->accept();
        if (tap && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// Both variants fix the same height, so the panel does not shift when the button changes state.
// Only the enabled one has a hover rule, so the grey button does not react to the mouse.
QString mergeStyle(bool enabled)
{
    return enabled
               ? QStringLiteral("QPushButton { background: #10B981; color: white; border: none; border-radius: 10px;"
                                " min-height: 44px; max-height: 44px; font-size: 14px; font-weight: 700; }"
                                " QPushButton:hover { background: #059669; }")
               : QStringLiteral("QPushButton { background: rgba(255,255,255,0.08); color: rgba(255,255,255,0.35);"
                                " border: none; border-radius: 10px; min-height: 44px; max-height: 44px;"
                                " font-size: 14px; font-weight: 700; }");
}

} // namespace

// The widgets created in the initialiser list get their parents as the body adds them to layouts
// or to the scroll area. m_listLayout is built on m_list, so m_list must be declared earlier in
// the class: members are initialised in declaration order.
UnpaidGamesPanel::UnpaidGamesPanel(const MonitoringProviders &providers, SettingsProvider *settings, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_settings(settings)
    , m_selectedCount(text({}, 12, QFont::DemiBold, QStringLiteral("#10B981")))
    , m_busy(new Spinner(QColor(0x10B981), 16))
    , m_scroll(new QScrollArea)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_empty(text(tr("No unpaid games"), 14, QFont::Medium, QStringLiteral("rgba(255,255,255,0.45)")))
    , m_merge(new QPushButton(tr("Merge into Ticket")))
{
    setObjectName(QStringLiteral("unpaidGamesPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::Name::ReceiptLines, QColor(0x10B981), 20));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    header->addWidget(icon);
    auto *title = text(tr("Unpaid Sessions"), 16, QFont::Bold, QStringLiteral("white"));
    title->setObjectName(QStringLiteral("unpaidTitle"));
    header->addWidget(title);
    header->addStretch(1);
    m_busy->setObjectName(QStringLiteral("settlingSpinner"));
    m_busy->hide();
    header->addWidget(m_busy);
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    header->addWidget(m_selectedCount);
    layout->addLayout(header);

    m_empty->setObjectName(QStringLiteral("noUnpaidGames"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The empty text and the scroll area both have stretch 1, and rebuild() shows exactly one of
    // them, so whichever is visible fills the space between header and button.
    layout->addWidget(m_empty, 1);

    m_list->setObjectName(QStringLiteral("unpaidList"));
    m_list->setStyleSheet(QStringLiteral("QWidget#unpaidList { background: transparent; }"));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(10);
    // This trailing stretch keeps the cards packed at the top; rebuild() inserts them in front of
    // it.
    m_listLayout->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("unpaidScroll"));
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(m_scroll, 1);

    m_merge->setObjectName(QStringLiteral("mergeButton"));
    connect(m_merge, &QPushButton::clicked, this, &UnpaidGamesPanel::mergeSelected);
    layout->addWidget(m_merge);

    if (m_providers.games) {
        // Connected before the load below, so a change announced during loading already reaches
        // refresh().
        connect(m_providers.games, &GameProvider::changed, this, &UnpaidGamesPanel::refresh);
        // A settlement sent later that another counter had made first: say so, and
        // show the members' balances as the service has them.
        connect(m_providers.games, &GameProvider::ticketsSettledElsewhere, this, [this] {
            Toast::show(this, tr("Already settled at another counter"), Toast::Kind::Error, 4000);
            if (m_providers.members)
                m_providers.members->loadMembers(true);
        });
        m_providers.games->loadUnpaidGames();
    }
    // Called directly, because refresh() returns early when the provider's list equals m_unpaid.
    // With both empty at the start, the empty text and the merge button would never get their
    // first state.
    rebuild();
}

void UnpaidGamesPanel::refresh()
{
    // The provider notifies for every change of play; the cards are rebuilt only
    // when the unpaid list itself changed, so a click is never lost to a rebuild.
    if (!m_providers.games || m_providers.games->unpaidGames() == m_unpaid)
        return;
    rebuild();
}

void UnpaidGamesPanel::rebuild()
{
    // This copy is what refresh() compares against later. Without a provider the list is empty and
    // the panel shows its empty text.
    m_unpaid = m_providers.games ? m_providers.games->unpaidGames() : QList<GameModel>{};
    m_groups = unpaidTickets::group(m_unpaid);

    // A game that left the list (paid, deleted) leaves the selection too.
    QSet<qint64> present;
    // The id is optional; a game without one cannot be part of the selection.
    for (const GameModel &game : m_unpaid)
        if (game.id())
            present.insert(*game.id());
    // With 4, 7 and 9 selected and 4, 9 and 12 present, 4 and 9 stay selected.
    m_selected.intersect(present);

    // deleteLater() keeps the old cards alive until control is back in the event loop, so a card
    // whose event handler is still running is not destroyed under it. Until then they sit in the
    // layout behind the new cards.
    for (QWidget *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    // Card i must stand for group i: the click handlers and updateSelectionViews() use one index
    // for both lists.
    for (int i = 0; i < m_groups.size(); ++i) {
        QWidget *card = buildCard(i, m_groups.at(i));
        m_listLayout->insertWidget(i, card);
        m_cards.append(card);
    }
    m_empty->setVisible(m_groups.isEmpty());
    m_scroll->setVisible(!m_groups.isEmpty());
    // Has to come last: buildCard() sets neither the frame style nor the check mark, and this call
    // gives both to the new cards.
    updateSelectionViews();
}

// The group must not be empty, since its first game supplies the ticket number and the table name,
// while the amount and the counts are summed over the whole group. The handlers capture the index,
// which names this group only until the next rebuild.
QWidget *UnpaidGamesPanel::buildCard(int index, const QList<GameModel> &group)
{
    const GameModel &first = group.first();
    auto *card = new GroupCard([this, index] { openDetails(index); });
    card->setObjectName(QStringLiteral("unpaidGroup_%1").arg(index));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 12, 12, 12);
    row->setSpacing(10);

    auto *check = new CheckboxCustom;
    check->setObjectName(QStringLiteral("groupCheck"));
    // Only user clicks get here; updateSelectionViews() blocks the signal when it sets the mark
    // itself.
    connect(check, &QAbstractButton::toggled, this, [this, index](bool on) { setGroupSelected(index, on); });
    row->addWidget(check, 0, Qt::AlignTop);

    auto *body = new QVBoxLayout;
    body->setSpacing(5);
    if (first.ticketId()) {
        auto *ticket = text(tr("🎫 Ticket #%1").arg(*first.ticketId()), 11, QFont::DemiBold, QStringLiteral("#FBBF24"));
        ticket->setObjectName(QStringLiteral("ticketLabel"));
        body->addWidget(ticket);
    }
    auto *top = new QHBoxLayout;
    auto *table = text(unpaidTickets::tableName(first.tableId(), m_providers.tables), 15, QFont::Bold,
                       QStringLiteral("white"));
    table->setObjectName(QStringLiteral("groupTable"));
    top->addWidget(table, 1);
    const double total = unpaidTickets::groupTotal(group);
    auto *amount = text(tr("PKR ") + monitoringText::decimal(total), 15, QFont::Bold, QStringLiteral("#10B981"));
    amount->setObjectName(QStringLiteral("groupAmount"));
    top->addWidget(amount);
    body->addLayout(top);

    // A group that costs nothing gets no button, so settling cannot be started from its card.
    if (total > 0) {
        auto *print = new QPushButton(tr("Print"));
        print->setObjectName(QStringLiteral("printButton"));
        print->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::ReceiptPrinter, QColor(0x10B981), 14)));
        print->setIconSize(QSize(14, 14));
        print->setCursor(Qt::PointingHandCursor);
        print->setStyleSheet(QStringLiteral("QPushButton { background: rgba(16,185,129,0.12); color: #10B981;"
                                            " border: 1px solid rgba(16,185,129,0.45); border-radius: 8px;"
                                            " padding: 2px 12px; min-height: 26px; max-height: 26px;"
                                            " font-size: 12px; font-weight: 700; }"
                                            " QPushButton:hover { background: rgba(16,185,129,0.25); }"));
        // The returned task is dropped on purpose of the signal handler's void call; a QCoro task
        // keeps running after its handle is gone.
        connect(print, &QPushButton::clicked, this, [this, index] { settle(index); });
        auto *printRow = new QHBoxLayout;
        printRow->addWidget(print);
        printRow->addStretch(1);
        body->addLayout(printRow);
    }

    if (first.hasMembers()) {
        // Adds up the list sizes, so two games with 2 and 1 members give 3, and a member who
        // played in both counts twice.
        qsizetype count = 0;
        for (const GameModel &game : group)
            count += game.memberIdsList().size();
        auto *members = text(tr("👤 %1 member(s)").arg(count), 12, QFont::Medium, QStringLiteral("#A7F3D0"));
        members->setObjectName(QStringLiteral("groupMembers"));
        body->addWidget(members);
    }
    if (first.hasProducts()) {
        // Counts product entries, whatever quantity each of them has.
        qsizetype count = 0;
        for (const GameModel &game : group)
            count += game.productsList().size();
        auto *items = text(tr("🍔 %1 items").arg(count), 12, QFont::Medium, QStringLiteral("#FDE68A"));
        items->setObjectName(QStringLiteral("groupItems"));
        body->addWidget(items);
    }
    auto *times = text(unpaidTickets::cardTime(first.startTime()) + QStringLiteral(" → ")
                           + unpaidTickets::cardTime(first.endTime()),
                       12, QFont::Normal, QStringLiteral("rgba(255,255,255,0.55)"));
    times->setObjectName(QStringLiteral("groupTimes"));
    body->addWidget(times);
    row->addLayout(body, 1);
    return card;
}

QWidget *UnpaidGamesPanel::busyIndicator() const
{
    return m_busy;
}

// Sets the flag and the spinner together. settle() sets the flag alone while the amount dialog is
// open and calls this once the payment starts.
void UnpaidGamesPanel::setSettling(bool settling)
{
    m_settling = settling;
    m_busy->setVisible(settling);
}

// Returns null for an index out of range. A rebuild replaces the cards, so the pointer should not
// be kept.
QWidget *UnpaidGamesPanel::groupCard(int index) const
{
    return index >= 0 && index < m_cards.size() ? m_cards.at(index) : nullptr;
}

// The one rule behind both the button's state and the check in mergeSelected().
bool UnpaidGamesPanel::isMergeAllowed() const
{
    return unpaidTickets::mergeAllowed(m_groups, m_selected);
}

// Adds or removes the ids of the whole group, so its games are selected together. The range check
// matters because a replaced card can still hold an index from a longer list.
void UnpaidGamesPanel::setGroupSelected(int index, bool selected)
{
    if (index < 0 || index >= m_groups.size())
        return;
    for (qint64 id : unpaidTickets::gameIds(m_groups.at(index))) {
        if (selected)
            m_selected.insert(id);
        else
            m_selected.remove(id);
    }
    updateSelectionViews();
}

void UnpaidGamesPanel::updateSelectionViews()
{
    for (int i = 0; i < m_cards.size(); ++i) {
        // One selected game is enough to mark the whole group: with games 4 and 5 in a group and
        // only 5 selected, the card is shown as checked.
        bool any = false;
        for (qint64 id : unpaidTickets::gameIds(m_groups.at(i)))
            any = any || m_selected.contains(id);
        // The cast holds because m_cards is filled only with what buildCard() returns, which is a
        // GroupCard.
        auto *card = static_cast<GroupCard *>(m_cards.at(i));
        card->setSelectedLook(any);
        if (auto *check = card->findChild<CheckboxCustom *>(QStringLiteral("groupCheck")); check) {
            // Without the blocker, setChecked() would emit toggled, and setGroupSelected() would
            // alter the selection and call this function again from inside its own loop.
            const QSignalBlocker block(check);
            check->setChecked(any);
        }
    }
    // The number counts game ids, not cards: checking one ticket of three games gives "3
    // selected".
    m_selectedCount->setText(m_selected.isEmpty() ? QString() : tr("%1 selected").arg(m_selected.size()));
    m_selectedCount->setVisible(!m_selected.isEmpty());
    const bool allowed = isMergeAllowed();
    m_merge->setEnabled(allowed);
    m_merge->setCursor(allowed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_merge->setStyleSheet(mergeStyle(allowed));
}

void UnpaidGamesPanel::mergeSelected()
{
    if (!isMergeAllowed() || !m_providers.games)
        return;
    // Collected by walking the groups, so the ids follow the order of the cards; a QSet has no
    // defined order.
    QList<qint64> ids;
    for (const QList<GameModel> &group : std::as_const(m_groups))
        for (qint64 id : unpaidTickets::gameIds(group))
            if (m_selected.contains(id))
                ids.append(id);
    const auto ticketId = m_providers.games->mergeGames(ids);
    // On failure the selection stays as it was, so the user can press the button again at once.
    if (!ticketId) {
        Toast::show(this, tr("Could not create the ticket. Please try again."), Toast::Kind::Error);
        return;
    }
    Toast::show(this, tr("Ticket Created: %1").arg(*ticketId), Toast::Kind::Success);
    // Cleared before the rebuild so that the new cards come up unmarked. refresh() would not do
    // here: if the merge already triggered a rebuild, the list is unchanged and the old marks
    // would stay.
    m_selected.clear();
    rebuild();
}

QCoro::Task<> UnpaidGamesPanel::openDetails(int index)
{
    if (index < 0 || index >= m_groups.size())
        co_return;
    // The group is passed by value, so a rebuild while the dialog is open does not change what it
    // shows.
    co_await TicketDetailsDialog::present(this, m_groups.at(index), m_providers.members);
}

QCoro::Task<> UnpaidGamesPanel::settle(int index)
{
    // Only one settlement runs at a time; a press on any card's button during another one is
    // ignored.
    if (m_settling || index < 0 || index >= m_groups.size())
        co_return;
    // The panel may be deleted during a wait. After the amount dialog and after the payment, self
    // is tested before a member is touched.
    QPointer<UnpaidGamesPanel> self(this);
    QPointer<GameProvider> games(m_providers.games);
    QPointer<MemberProvider> members(m_providers.members);
    if (!games)
        co_return;
    // The bill and the game count are taken before the first wait. Afterwards neither the index
    // nor m_groups is read again, because a rebuild may have put another group at that position.
    const unpaidTickets::TicketBill ticket = unpaidTickets::prepare(m_groups.at(index), m_providers.members,
                                                                    m_providers.products, m_providers.tables);
    const int gamesCount = int(m_groups.at(index).size());

    // Set without the spinner, since at this point the panel waits for the user and no payment is
    // under way.
    m_settling = true;
    const auto answer = co_await ConfirmAmountDialog::ask(this, ticket.bill, ticket.hasMember(), ticket.member);
    if (!self)
        co_return;
    // The user backed out: nothing has been sent, and the spinner was not shown, so freeing the
    // flag is enough.
    if (!answer) {
        m_settling = false;
        co_return;
    }
    // Marking paid reloads the game list, which may wait on the club service:
    // show that the payment is on its way until the receipt can open.
    setSettling(true);

    // Built before the co_await: GCC 12 may destroy temporaries made inside one twice.
    const SettlementRequest request{.ticketId = ticket.ticketId,
                                    .gameIds = ticket.gameIds,
                                    .mode = answer->mode,
                                    .member = ticket.member,
                                    .amount = answer->amount};
    const SettlementResult result = co_await games->settle(request, members);
    if (!self)
        co_return;
    // Done before the result is examined, so every outcome below leaves the panel ready for the
    // next settlement, even while the receipt is still open.
    setSettling(false);
    if (result.outcome == SettlementResult::Outcome::settledElsewhere) {
        Toast::show(this, tr("Already settled at another counter"), Toast::Kind::Error, 4000);
        co_return;
    }
    if (!result.settled()) {
        Toast::show(this,
                    result.khataNotCharged
                        ? tr("Payment failed: %1's khata was not updated").arg(ticket.member->name())
                        : tr("Payment failed"),
                    Toast::Kind::Error, 4000);
        co_return;
    }
    // Filled from the bill prepared before payment, as the paid games may have left the list by
    // now. The charged amount is the one confirmed in the dialog.
    const SessionReceipt receipt{
        .member = ticket.member,
        .canteenItems = ticket.canteenItems,
        .endTime = ticket.endTime,
        .gamesCount = gamesCount,
        .games = ticket.breakdown,
        .chargedAmount = answer->amount,
        .paymentMode = toReceiptPaymentMode(answer->mode),
        .startTime = ticket.startTime,
        .tableName = ticket.tableName,
    };
    m_lastReceipt = receipt;
    // Without settings or a loaded club, the receipt opens with a default club model.
    const ClubSettingsModel club = m_settings ? m_settings->club().value_or(ClubSettingsModel{}) : ClubSettingsModel{};
    co_await SessionReceiptDialog::present(this, receipt, club, m_providers.printing);
}
