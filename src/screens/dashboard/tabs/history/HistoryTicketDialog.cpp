/*
 * Builds the whole dialog once, in the constructor, from the games it is given. One loop does two
 * jobs: it adds a card for each game and sums the prices, so the total strip can only be filled
 * after it. The cards go into a scroll area of limited height, while the strip sits outside it and
 * stays in view however many games there are. The helpers at the top give captions, values and
 * amounts one look, and the coroutine at the end shows the dialog, waits for it to close and
 * disposes of it.
 */
#include "screens/dashboard/tabs/history/HistoryTicketDialog.h"

#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/history/HistoryFilter.h"
#include "widgets/AppIcons.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The label starts without a parent. Adding it to a layout gives it one, so each caller has to
// place what it gets.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color)
{
    auto *label = new QLabel(value);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

// Stacks a small grey caption over its value. The object name goes on the value label, not on the
// box, so a lookup by name yields the label that holds the value. The names repeat from card to
// card, so a lookup has to start at one ticketGame_ card to be unambiguous.
QWidget *item(const QString &caption, const QString &value, const QString &objectName)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(text(caption, 11, QFont::Medium, QStringLiteral("#94A3B8")));
    auto *valueLabel = text(value, 13, QFont::DemiBold, QStringLiteral("white"));
    valueLabel->setObjectName(objectName);
    v->addWidget(valueLabel);
    return box;
}

// Card prices, canteen lines and the total all pass through here, so they share one number format.
QString pkr(double amount)
{
    return QStringLiteral("PKR ") + HistoryFilter::whole(amount);
}

} // namespace

// Both arguments are only read while the constructor runs and no copy is kept, so later changes to
// the games do not reach an open dialog.
HistoryTicketDialog::HistoryTicketDialog(QWidget *parent, const QList<GameModel> &games,
                                         const QHash<qint64, QString> &tableNames)
    : DarkDialog(parent)
{
    setObjectName(QStringLiteral("historyTicketDialog"));
    setTitle(tr("Ticket Details"));
    setMaxWidth(440);
    setDismissible(true);
    setCloseButtonVisible(true);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 6, 0, 16);
    layout->setSpacing(12);

    auto *cards = new QWidget;
    cards->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *list = new QVBoxLayout(cards);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    double total = 0;
    int index = 0;
    for (const GameModel &game : games) {
        // A game without a price counts as 0, and its card shows the same 0, so cards and strip
        // agree: 500, no price and 250 give 750. The canteen lines are not added separately; the
        // total is the sum of totalPrice alone.
        total += game.totalPrice().value_or(0);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("ticketGame_%1").arg(index++));
        // The rule names this one frame (ticketGame_0, ticketGame_1 and so on). A plain QFrame
        // rule would also match the labels inside the card, because QLabel derives from QFrame,
        // and could draw the outline around them too.
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255,255,255,0.05); border: 1px solid"
                                           " rgba(255,255,255,0.08); border-radius: 12px; }")
                                .arg(card->objectName()));
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(6);
        auto *head = new QHBoxLayout;
        auto *name = text(HistoryFilter::tableName(game.tableId(), tableNames), 14, QFont::DemiBold,
                          QStringLiteral("white"));
        name->setObjectName(QStringLiteral("ticketTable"));
        // The stretch hands the spare width to the name, which pushes the chip to the right edge.
        head->addWidget(name, 1);
        // The comparison is exact and case-sensitive: whatever else the status holds reads as
        // UNPAID.
        const bool paid = game.status() == QLatin1String("paid");
        auto *chip = text(paid ? tr("PAID") : tr("UNPAID"), 10, QFont::Bold,
                          paid ? QStringLiteral("#34D399") : QStringLiteral("#FBBF24"));
        chip->setStyleSheet(
            chip->styleSheet()
            + QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 2px 8px; }")
                  .arg(paid ? QStringLiteral("rgba(16,185,129,0.18)") : QStringLiteral("rgba(245,158,11,0.18)")));
        head->addWidget(chip);
        v->addLayout(head);
        v->addWidget(text(game.gameType(), 12, QFont::Normal, QStringLiteral("#CBD5E1")));

        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(8);
        grid->addWidget(item(tr("Mode"), game.playerMode(), QStringLiteral("ticketMode")), 0, 0);
        grid->addWidget(item(tr("Time"),
                             HistoryFilter::detailTime(game.startTime()) + QStringLiteral(" → ")
                                 + HistoryFilter::detailTime(game.endTime()),
                             QStringLiteral("ticketTime")),
                        0, 1);
        grid->addWidget(item(tr("Duration"), game.durationDisplay(), QStringLiteral("ticketDuration")), 1, 0);
        grid->addWidget(item(tr("Price"), pkr(game.totalPrice().value_or(0)), QStringLiteral("ticketPrice")), 1, 1);
        v->addLayout(grid);

        const QList<GameProduct> products = game.productsList();
        // Divider and heading come only with at least one product; otherwise the card ends with
        // the grid.
        if (!products.isEmpty()) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
            v->addWidget(divider);
            auto *canteen = new QHBoxLayout;
            auto *food = new QLabel;
            food->setPixmap(AppIcons::pixmap(AppIcons::Name::Food, QColor(0xFBBF24), 14));
            food->setStyleSheet(QStringLiteral("background: transparent;"));
            canteen->addWidget(food);
            canteen->addWidget(text(tr("Canteen"), 12, QFont::DemiBold, QStringLiteral("#FBBF24")), 1);
            v->addLayout(canteen);
            for (const GameProduct &product : products) {
                auto *line = new QHBoxLayout;
                QString label = QStringLiteral("•  ") + product.name();
                // The count is shown from 2 up: a single Tea reads "•  Tea", three read "•  Tea
                // ×3".
                if (product.quantity() >= 2)
                    label += QStringLiteral("  ×") + QString::number(product.quantity());
                auto *lineName = text(label, 12, QFont::Normal, QStringLiteral("#E2E8F0"));
                lineName->setObjectName(QStringLiteral("ticketCanteenLine"));
                line->addWidget(lineName, 1);
                line->addWidget(text(pkr(product.totalCost()), 12, QFont::Medium, QStringLiteral("#E2E8F0")));
                v->addLayout(line);
            }
        }
        list->addWidget(card);
    }
    // Takes up leftover height, so the cards stay together at the top instead of being stretched.
    list->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ticketGames"));
    scroll->setWidget(cards);
    // Lets the cards follow the width of the viewport, which they need because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The viewport is a widget of its own that the QScrollArea rule does not match, so it needs
    // its own transparent background.
    scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    cards->adjustSize();
    // The area gets exactly the height of its cards up to 300 and scrolls beyond that: cards 180
    // high give 180, cards 900 high give 300. This has to come after the loop, since the size hint
    // covers only the cards already added.
    scroll->setFixedHeight(qMin(300, cards->sizeHint().height()));
    layout->addWidget(scroll);

    auto *strip = new QFrame;
    strip->setObjectName(QStringLiteral("ticketTotalStrip"));
    strip->setStyleSheet(QStringLiteral("QFrame#ticketTotalStrip { background: #10B981; border-radius: 12px; }"));
    auto *s = new QHBoxLayout(strip);
    s->setContentsMargins(16, 12, 16, 12);
    s->addWidget(text(tr("TOTAL"), 14, QFont::Bold, QStringLiteral("white")));
    s->addStretch(1);
    auto *totalLabel = text(pkr(total), 16, QFont::Bold, QStringLiteral("white"));
    totalLabel->setObjectName(QStringLiteral("ticketTotal"));
    s->addWidget(totalLabel);
    layout->addWidget(strip);
    setContent(content);
}

// The lists are taken by value because a coroutine keeps such parameters in its own frame, where
// they outlast a caller that does not wait.
QCoro::Task<> HistoryTicketDialog::present(QWidget *parent, QList<GameModel> games, QHash<qint64, QString> tableNames)
{
    // The pointer turns null if the dialog is destroyed during the wait, for instance together
    // with its parent, hence the check before the last step. deleteLater leaves the deletion to
    // the event loop, so code of the dialog still on the call stack can finish first.
    QPointer<HistoryTicketDialog> dialog = new HistoryTicketDialog(parent, games, tableNames);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
