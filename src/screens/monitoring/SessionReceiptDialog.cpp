/*
 * Shows a finished session as an on-screen receipt and, if the user asks for it, goes on to the
 * print preview. buildContent does not add up any figures: it has ReceiptPrinterProvider lay the
 * receipt out as a document of lines with roles, then picks lines by role and places them in
 * labels and tables. The customer name and the payment mode come straight from m_receipt. The two
 * buttons end the dialog as rejected or accepted, and present reads that result to decide whether
 * the preview follows.
 */
#include "screens/monitoring/SessionReceiptDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "screens/monitoring/ThermalReceiptPreviewDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor kGreen(0x10, 0xB9, 0x81);
// Used for values and main captions, while kGrey is for small captions and notes.
const QColor kInk(0x1E, 0x29, 0x3B);
const QColor kGrey(0x64, 0x74, 0x8B);
const QColor kAmber(0xF5, 0x9E, 0x0B);

// A line of 40 short segments across the receipt.
class DottedDivider : public QWidget
{
public:
    explicit DottedDivider(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("receiptDottedDivider"));
        setFixedHeight(14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        constexpr int kSegments = 40;
        // Worked out from the current width, so the count stays at 40 at any size. At a width of
        // 400 a step is 10: the first segment is drawn from x = 2 to x = 8 and the next starts at
        // 12.
        const qreal step = width() / qreal(kSegments);
        const qreal y = height() / 2.0;
        p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1.2));
        for (int i = 0; i < kSegments; ++i) {
            const qreal x = i * step + step * 0.2;
            p.drawLine(QPointF(x, y), QPointF(x + step * 0.6, y));
        }
    }
};

// The colour is kept in the label's style sheet. A later setStyleSheet on the same label replaces
// that sheet as a whole, so the colour must be given again there. An empty name leaves the object
// name unset.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent,
              const QString &name = QString(), qreal spacing = 0)
{
    auto *l = new QLabel(text, parent);
    l->setFont(AppTextStyles::font(px, weight, spacing));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// A small grey capital label above its value.
QWidget *cell(const QString &caption, const QString &value, const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(label(caption, 10, QFont::DemiBold, kGrey, box, QString(), 0.6));
    // The name goes on the value label, not on the box or the caption, so a lookup by object name
    // finds the text that varies.
    auto *v = label(value, 15, QFont::DemiBold, kInk, box, name);
    v->setWordWrap(true);
    layout->addWidget(v);
    return box;
}

// A table of three columns: a header in small grey capitals, the rows, and a
// closing total row above a thin line.
class ReceiptTable : public QWidget
{
public:
    // Puts the header in row 0. Rows are appended in the order of the calls, so addTotal has to
    // come after the last addRow. The name also serves as the id in the style sheet, which keeps
    // the border around the table and off the labels inside it.
    ReceiptTable(const QStringList &header, const QString &name, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(name);
        // The class has no paintEvent of its own; this attribute has Qt draw the background and
        // border of the style sheet.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                          .arg(name, AppColors::shimmerHighlight.name(), AppColors::lightDivider.name()));
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(14, 10, 14, 10);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(7);
        // Width is shared out in the ratio 3 : 1 : 2, most of it to the names and least to the
        // short middle column.
        m_grid->setColumnStretch(0, 3);
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(2, 2);
        for (int i = 0; i < header.size(); ++i) {
            auto *h = label(header.at(i), 10, QFont::DemiBold, kGrey, this, QString(), 0.6);
            h->setAlignment(alignment(i));
            m_grid->addWidget(h, 0, i);
        }
    }

    void addRow(const QStringList &cells)
    {
        // rowCount() is one past the last row in use. With the header in row 0, two items land in
        // rows 1 and 2.
        const int row = m_grid->rowCount();
        for (int i = 0; i < cells.size(); ++i) {
            auto *c = label(cells.at(i), 13, i == 0 ? QFont::Medium : QFont::Normal,
                            i == 0 ? kInk : QColor(0x37, 0x41, 0x51), this);
            c->setAlignment(alignment(i));
            // Only the first column wraps, so a long name grows downwards while modes, quantities
            // and amounts stay on one line.
            c->setWordWrap(i == 0);
            m_grid->addWidget(c, row, i);
        }
    }

    void addTotal(const QString &caption, const QString &value, const QString &valueName)
    {
        // Read once, because adding the line raises rowCount(). After two items the line is in row
        // 3 and the total in row 4.
        const int row = m_grid->rowCount();
        auto *line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::lightDivider.name()));
        m_grid->addWidget(line, row, 0, 1, 3);
        // The caption spans the first two columns, which leaves the third for the amount, under
        // the amounts of the rows.
        m_grid->addWidget(label(caption, 13, QFont::DemiBold, kInk, this), row + 1, 0, 1, 2);
        auto *v = label(value, 13, QFont::Bold, kInk, this, valueName);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(v, row + 1, 2);
    }

private:
    // Shared by the header and the rows, so that each caption lines up with the values below it.
    static Qt::Alignment alignment(int column)
    {
        if (column == 0)
            return Qt::AlignLeft | Qt::AlignVCenter;
        if (column == 1)
            return Qt::AlignCenter;
        return Qt::AlignRight | Qt::AlignVCenter;
    }

    QGridLayout *m_grid;
};

} // namespace

SessionReceiptDialog::SessionReceiptDialog(QWidget *parent, SessionReceipt receipt)
    : AppDialog(parent)
    , m_receipt(std::move(receipt))
{
    setObjectName(QStringLiteral("sessionReceiptDialog"));
    setTitle(tr("Session Completed"));
    setCloseButtonVisible(true);
    setMaxWidth(440);
    // buildContent reads m_receipt, which the initialiser list has already filled; the receipt
    // parameter itself has been moved from by now.
    setContent(buildContent());

    m_closeAction = addSecondaryButton(tr("Close"));
    m_closeAction->setObjectName(QStringLiteral("receiptCloseButton"));
    connect(m_closeAction, &QAbstractButton::clicked, this, &QDialog::reject);
    m_print = addPrimaryButton(tr("Print Receipt"));
    m_print->setObjectName(QStringLiteral("receiptPrintButton"));
    // Nothing is printed at this point: accepting only tells present to go on to the preview.
    connect(m_print, &QAbstractButton::clicked, this, &QDialog::accept);
}

QWidget *SessionReceiptDialog::buildContent()
{
    using Role = ReceiptLine::Role;
    // The document is laid out with empty club settings; the settings handed to present go to the
    // preview alone.
    const ReceiptDocument document =
        ReceiptPrinterProvider::document(m_receipt.printInput(ClubSettingsModel::empty()),
                                         ReceiptDocument::Options::summary());
    // A role with no line in the document gives an empty string, so its label stays blank.
    const auto value = [&](Role role) {
        const std::optional<ReceiptLine> line = document.line(role);
        return line ? line->value : QString();
    };
    // For roles whose text is held in the line's cells; a missing line or an empty cell list gives
    // an empty string.
    const auto cellOf = [&](Role role) {
        const std::optional<ReceiptLine> line = document.line(role);
        return line && !line->cells.isEmpty() ? line->cells.first() : QString();
    };

    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("sessionReceiptContent"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // 1. Brand.
    auto *icon = new QLabel(root);
    icon->setObjectName(QStringLiteral("receiptBrandIcon"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Name::ReceiptLines, kGreen, 22));
    // The radius is half of the fixed 40 px side, which makes the background a circle.
    icon->setStyleSheet(QStringLiteral("background: #D1FAE5; border-radius: 20px;"));
    auto *iconRow = new QHBoxLayout;
    // Equal stretch on both sides keeps the fixed-size icon in the middle.
    iconRow->addStretch();
    iconRow->addWidget(icon);
    iconRow->addStretch();
    layout->addLayout(iconRow);
    auto *brand = label(QStringLiteral("TAVREL"), 18, QFont::Bold, kGreen, root, QStringLiteral("receiptBrand"), 2);
    brand->setAlignment(Qt::AlignCenter);
    layout->addWidget(brand);
    auto *tagline = label(QStringLiteral("Snooker Club Management"), 12, QFont::Normal, kGrey, root);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    layout->setSpacing(6);

    // 2. Divider.
    layout->addSpacing(4);
    layout->addWidget(new DottedDivider(root));

    // 3. The session in four cells.
    auto *cells = new QGridLayout;
    cells->setHorizontalSpacing(16);
    cells->setVerticalSpacing(12);
    // The table name and the game count are read from the line's first cell, the start time from
    // the line's value, so the helper has to match the role.
    cells->addWidget(cell(QStringLiteral("TABLE NAME"), cellOf(Role::Table), QStringLiteral("receiptTableName"), root),
                     0, 0);
    cells->addWidget(cell(QStringLiteral("STARTED AT"), value(Role::StartedAt),
                          QStringLiteral("receiptStartedAt"), root),
                     0, 1);
    cells->addWidget(cell(QStringLiteral("GAMES PLAYED"), cellOf(Role::GamesCount),
                          QStringLiteral("receiptGamesPlayed"), root),
                     1, 0);
    cells->addWidget(cell(QStringLiteral("TOTAL GAMES"), cellOf(Role::GamesCount),
                          QStringLiteral("receiptTotalGames"), root),
                     1, 1);
    // Equal stretch gives both columns the same share of the spare width.
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
    layout->addSpacing(4);
    layout->addLayout(cells);
    layout->addSpacing(6);

    // 4. Games.
    const QList<ReceiptLine> gameLines = document.lines(Role::Game);
    // A session without games gets no table at all, and so no session total row either.
    if (!gameLines.isEmpty()) {
        auto *games = new ReceiptTable({QStringLiteral("GAME"), QStringLiteral("MODE"), QStringLiteral("COST")},
                                       QStringLiteral("receiptGamesTable"), root);
        for (const ReceiptLine &game : gameLines)
            games->addRow(game.cells);
        games->addTotal(QStringLiteral("Session Total"), value(Role::SessionTotal),
                        QStringLiteral("receiptSessionTotal"));
        layout->addWidget(games);
        layout->addSpacing(6);
    }

    // 5. Who played.
    auto *player = label(QStringLiteral("PLAYER:  ") + m_receipt.customerName(), 13, QFont::DemiBold,
                         QColor(0x06, 0x5F, 0x46), root, QStringLiteral("receiptPlayer"));
    // Replaces the sheet set by label(), so the text colour is repeated: #065F46 is the same
    // colour as the QColor passed above.
    player->setStyleSheet(QStringLiteral("color: #065F46; background: #ECFDF5; border: 1px solid #A7F3D0;"
                                         " border-radius: 8px; padding: 9px 12px;"));
    player->setWordWrap(true);
    layout->addWidget(player);

    // 6. Canteen.
    const QList<ReceiptLine> canteenLines = document.lines(Role::CanteenItem);
    // Without canteen items the whole block is left out. The same list also picks the note under
    // "Total Payable" further down.
    if (!canteenLines.isEmpty()) {
        layout->addSpacing(6);
        auto *items = new ReceiptTable(
            {QStringLiteral("CANTEEN ITEM"), QStringLiteral("QTY"), QStringLiteral("AMOUNT")},
            QStringLiteral("receiptCanteenTable"), root);
        for (const ReceiptLine &item : canteenLines)
            items->addRow(item.cells);
        items->addTotal(QStringLiteral("Canteen Subtotal"), value(Role::CanteenTotal),
                        QStringLiteral("receiptCanteenSubtotal"));
        layout->addWidget(items);
    }

    // 7. Divider.
    layout->addSpacing(4);
    layout->addWidget(new DottedDivider(root));

    // 8. What was paid and how.
    auto *totalRow = new QHBoxLayout;
    auto *totalLeft = new QVBoxLayout;
    totalLeft->setSpacing(2);
    totalLeft->addWidget(label(QStringLiteral("Total Payable"), 15, QFont::DemiBold, kInk, root));
    // Depends on the canteen list alone: with no items it reads "Session charge only", whatever
    // the number of games.
    totalLeft->addWidget(label(canteenLines.isEmpty() ? QStringLiteral("Session charge only")
                                                                : QStringLiteral("Session + Canteen charges"),
                               12, QFont::Normal, kGrey, root, QStringLiteral("receiptTotalNote")));
    // Holds the two texts at the top when the right-hand column is taller.
    totalLeft->addStretch();
    totalRow->addLayout(totalLeft, 1);
    auto *totalRight = new QVBoxLayout;
    totalRight->setSpacing(6);
    auto *amount = label(value(Role::Total), 24, QFont::Bold, kGreen, root,
                         QStringLiteral("receiptTotalAmount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRight->addWidget(amount);
    // khata gets the amber badge; every other payment mode gets the green one.
    const bool khata = m_receipt.paymentMode == ReceiptPaymentMode::khata;
    auto *badge = label(document.line(Role::Payment)->text, 10, QFont::Bold,
                        khata ? QColor(0xB4, 0x53, 0x09) : QColor(0x04, 0x78, 0x57), root,
                        QStringLiteral("receiptPaymentBadge"), 0.6);
    // This sheet too replaces the one from label(), so it carries the text colour again.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 4px 8px;")
                             .arg(khata ? QStringLiteral("#B45309") : QStringLiteral("#047857"),
                                  khata ? QStringLiteral("#FEF3C7") : QStringLiteral("#D1FAE5")));
    auto *badgeRow = new QHBoxLayout;
    // The stretch takes up the spare width, so the badge stays near the width of its text and sits
    // at the right edge.
    badgeRow->addStretch();
    badgeRow->addWidget(badge);
    totalRight->addLayout(badgeRow);
    totalRow->addLayout(totalRight);
    layout->addLayout(totalRow);

    // 9. Footer line.
    layout->addWidget(new DottedDivider(root));
    auto *footer = label(QStringLiteral("TAVREL - SECURE BILLING SYSTEM"), 10, QFont::Medium, QColor(0x94, 0xA3, 0xB8),
                         root, QStringLiteral("receiptFooter"), 1.5);
    footer->setAlignment(Qt::AlignCenter);
    layout->addWidget(footer);
    return root;
}

// The receipt, the club settings and the pointers are held by the coroutine, so they outlast the
// caller's own variables during the waits. The summary gets a copy of the receipt because the
// preview still needs it afterwards.
QCoro::Task<> SessionReceiptDialog::present(QWidget *parent, SessionReceipt receipt, ClubSettingsModel club,
                                            ReceiptPrinterProvider *printing)
{
    // The parent and the printer provider are watched as well, since either may be destroyed while
    // the summary is open.
    const QPointer<QWidget> owner(parent);
    const QPointer<ReceiptPrinterProvider> printer(printing);
    // The window may close under the summary, taking it along: it is looked at only if it is still there.
    const QPointer<SessionReceiptDialog> summary = new SessionReceiptDialog(parent, receipt);
    const int answer = co_await summary->openAndWait();
    if (summary)
        summary->deleteLater();
    // Any ending other than "Print Receipt" stops here, and so does a parent that is gone, as the
    // preview is opened on it.
    if (answer != QDialog::Accepted || !owner)
        co_return;
    // This is the last use of receipt and club, so both are moved. printer is passed as it stands,
    // which is null if the provider has been destroyed in the meantime.
    co_await ThermalReceiptPreviewDialog::present(owner, std::move(receipt), std::move(club), printer);
}
