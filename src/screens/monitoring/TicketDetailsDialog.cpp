/*
 * Lays out one ticket's games as a column of framed blocks with a total row beneath, then hands
 * the finished widget tree to the dialog through setContent(). Everything is read while the
 * constructor runs: the games and the member provider are not kept, so an open dialog does not
 * follow later changes. present() owns the dialog's life, from creation through the wait for
 * closing to deletion.
 */
#include "screens/monitoring/TicketDetailsDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "providers/MemberProvider.h"
#include "core/format/MonitoringText.h"
#include "screens/monitoring/model/UnpaidTickets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The label has no parent here; the layout it is added to gives it one. The transparent background
// lets the block's own fill show through.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color)
{
    auto *label = new QLabel(value);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

// Returns a layout without an owner, so the caller has to add it to another layout. The stretch
// between the two labels pushes the value to the right edge, and the colon is appended here, so
// names are passed without one.
QHBoxLayout *row(const QString &name, const QString &value, const QString &objectName = {})
{
    auto *h = new QHBoxLayout;
    h->addWidget(text(name + QLatin1Char(':'), 13, QFont::Normal, AppColors::mutedSlate.name()));
    h->addStretch(1);
    auto *v = text(value, 13, QFont::DemiBold, QStringLiteral("white"));
    v->setAlignment(Qt::AlignRight);
    if (!objectName.isEmpty())
        v->setObjectName(objectName);
    h->addWidget(v);
    return h;
}
} // namespace

TicketDetailsDialog::TicketDetailsDialog(QWidget *parent, const QList<GameModel> &games, const MemberProvider *members)
    : DarkDialog(parent)
{
    setObjectName(QStringLiteral("ticketDetailsDialog"));
    setTitle(tr("Ticket Details"));
    setMaxWidth(380);
    setDismissible(true);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 6, 0, 20);
    layout->setSpacing(10);
    int index = 0;
    for (const GameModel &game : games) {
        auto *block = new QFrame;
        block->setObjectName(QStringLiteral("ticketGame_%1").arg(index++));
        // The rule is tied to the block's object name because QLabel is itself a QFrame: a plain
        // QFrame selector would also match the labels inside.
        block->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255,255,255,0.05); border: 1px solid"
                                            " rgba(255,255,255,0.08); border-radius: 12px; }")
                                 .arg(block->objectName()));
        auto *v = new QVBoxLayout(block);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(4);
        v->addLayout(row(tr("Table"), QString::number(game.tableId())));
        // A game without a price is shown as 0, and one without a start or end time gets a dash.
        v->addLayout(row(tr("Amount"), tr("PKR ") + monitoringText::decimal(game.totalPrice().value_or(0))));
        v->addLayout(row(tr("Start"), game.startTime().value_or(QStringLiteral("-"))));
        v->addLayout(row(tr("End"), game.endTime().value_or(QStringLiteral("-"))));
        for (qint64 id : game.memberIdsList()) {
            // Without a provider, or when the id is not found, the line still appears, as
            // "Unknown".
            const auto member = members ? members->getById(id) : std::nullopt;
            auto *line = text(QStringLiteral("• ") + (member ? member->name() : tr("Unknown")), 13, QFont::Medium,
                              QStringLiteral("#A7F3D0"));
            line->setObjectName(QStringLiteral("ticketMember"));
            v->addWidget(line);
        }
        for (const GameProduct &product : game.productsList()) {
            auto *name = text(product.name(), 13, QFont::DemiBold, QStringLiteral("white"));
            name->setObjectName(QStringLiteral("ticketProduct"));
            v->addWidget(name);
            // The first arg() fills %1 with the quantity, then the two-string arg() fills %2 and
            // %3 in one pass. The line total comes from the product and is not multiplied here.
            auto *qty = text(
                tr("Qty: %1 × %2 = %3")
                    .arg(product.quantity())
                    .arg(monitoringText::decimal(product.unitCost()), monitoringText::decimal(product.totalCost())),
                12, QFont::Normal, AppColors::mutedSlate.name());
            qty->setObjectName(QStringLiteral("ticketProductLine"));
            v->addWidget(qty);
        }
        layout->addWidget(block);
    }
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(text(tr("TOTAL"), 15, QFont::Bold, QStringLiteral("white")));
    totalRow->addStretch(1);
    auto *total = text(tr("PKR ") + monitoringText::decimal(unpaidTickets::groupTotal(games)), 15, QFont::Bold,
                       QStringLiteral("#10B981"));
    total->setObjectName(QStringLiteral("ticketTotal"));
    totalRow->addWidget(total);
    layout->addLayout(totalRow);
    setContent(content);
}

QCoro::Task<> TicketDetailsDialog::present(QWidget *parent, QList<GameModel> games, const MemberProvider *members)
{
    // The games are taken by value so that the coroutine holds its own list while suspended. The
    // parent may delete the dialog during the wait; the QPointer then turns null and the second
    // deletion is skipped.
    QPointer<TicketDetailsDialog> dialog = new TicketDetailsDialog(parent, games, members);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
