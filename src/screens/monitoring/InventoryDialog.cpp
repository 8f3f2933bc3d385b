/*
 * Lets the user pick quantities of products and answers them as a list, without changing the stock
 * itself. The choice lives in m_counts, keyed by product id; change() edits it after a stepper
 * click, and rebuild() draws all rows again from the provider's list and that map, as it also does
 * when the provider signals a change. Totals are worked out from the map whenever they are needed,
 * so rows, footer and answer agree. addToBill() freezes the choice in m_answer, which pick() reads
 * once the dialog has been accepted.
 */
#include "screens/monitoring/InventoryDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "providers/ProductProvider.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/AppIcons.h"
#include "core/format/MonitoringText.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A disabled button takes its look from the :disabled rule whatever green says, so green matters
// only for an enabled one.
QToolButton *stepButton(const QString &name, const QString &glyph, bool enabled, bool green, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setFixedSize(30, 30);
    b->setFont(AppTextStyles::font(16, QFont::Bold));
    b->setEnabled(enabled);
    b->setCursor(Qt::PointingHandCursor);
    const QString on = green ? QStringLiteral("color: white; background: #10B981;")
                             : QStringLiteral("color: %1; background: #F1F5F9;").arg(AppColors::darkSlate.name());
    b->setStyleSheet(QStringLiteral("QToolButton { %1 border: none; border-radius: 15px; }"
                                    "QToolButton:disabled { color: #CBD5E1; background: %2; }")
                         .arg(on, AppColors::shimmerHighlight.name()));
    return b;
}

} // namespace

InventoryDialog::InventoryDialog(QWidget *parent, ProductProvider *products)
    : ListPickerDialog(parent, 460)
    , m_products(products)
{
    setObjectName(QStringLiteral("inventoryDialog"));
    setTitle(tr("Canteen Inventory"));
    setSubtitle(tr("Add items consumed during this session"));

    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_add = addPrimaryButton(tr("Add to Bill"));
    m_add->setObjectName(QStringLiteral("addToBillButton"));
    // addToBill() contains no co_await, so it has run to its end when the click handler returns,
    // and the task it answers can be dropped.
    connect(m_add, &QAbstractButton::clicked, this, [this] { addToBill(); });

    // The provider may be null; the list then counts as empty and the notice is shown in place of
    // rows.
    if (m_products)
        connect(m_products, &ProductProvider::changed, this, &InventoryDialog::rebuild);
    // Has to come after m_add is set, because rebuild() ends in refreshFooter(), which writes the
    // button's text.
    rebuild();
}

double InventoryDialog::total() const
{
    return canteenTotal(chosenItems());
}

// Walks the provider's list and not m_counts, so the items come in the order of the rows and carry
// the product as the provider holds it now, price included. A chosen product that has left the
// list is passed over, and one without an id counts as 0.
QList<SelectedCanteenItem> InventoryDialog::chosenItems() const
{
    QList<SelectedCanteenItem> items;
    if (!m_products)
        return items;
    for (const ProductModel &product : m_products->products()) {
        const int count = product.id() ? m_counts.value(*product.id()) : 0;
        if (count >= 1)
            items.append({product, count});
    }
    return items;
}

// Works on the stock of this moment, looked up again by id. With 3 in stock and 3 chosen, +1 gives
// 4 and is clamped back to 3; with 0 chosen, -1 stays at 0. An entry that reaches 0 is removed, so
// the map holds positive counts only.
void InventoryDialog::change(qint64 productId, int delta)
{
    if (!m_products)
        return;
    const auto product = m_products->getById(productId);
    if (!product)
        return;
    // std::clamp needs an upper bound that is not below the lower one, so a negative stock is
    // raised to 0 first.
    const int count = std::clamp(m_counts.value(productId) + delta, 0, std::max(0, product->quantity()));
    if (count == 0)
        m_counts.remove(productId);
    else
        m_counts.insert(productId, count);
    // Replaces the very row whose button was clicked; clearBody() defers the deletion, so the
    // click can finish.
    rebuild();
}

// The order matters: the body is emptied first, the counts are brought down to the stock before
// the rows read them, and the total is built from the corrected counts. Both ways out pass through
// refreshFooter().
void InventoryDialog::rebuild()
{
    clearBody();
    QWidget *const body = this->body();
    QVBoxLayout *const layout = bodyLayout();
    const QList<ProductModel> products = m_products ? m_products->products() : QList<ProductModel>();
    if (showLoadingOrEmpty(m_products && m_products->isLoading(), products.isEmpty(),
                           tr("No canteen items found.\nAdd items from Dashboard → Canteen Inventory."),
                           QStringLiteral("noProducts"))) {
        // The counts are not touched on this path, so a choice made before a reload is still there
        // when the rows come back.
        refreshFooter();
        return;
    }

    // Stock may have fallen (another table's sale) below what is chosen here.
    for (const ProductModel &product : products) {
        // Counts are keyed by id, so a product without one has nothing to correct.
        if (!product.id())
            continue;
        const qint64 id = *product.id();
        // With 5 chosen, a stock of 2 leaves 2 chosen and a stock of 0 drops the entry.
        if (m_counts.contains(id) && m_counts.value(id) > product.quantity()) {
            if (product.quantity() < 1)
                m_counts.remove(id);
            else
                m_counts.insert(id, product.quantity());
        }
    }

    for (const ProductModel &product : products) {
        const qint64 id = product.id().value_or(0);
        const int count = m_counts.value(id);
        const bool inStock = product.quantity() >= 1;

        auto *row = new QFrame(body);
        row->setObjectName(QStringLiteral("productRow_%1").arg(id));
        // Bound to the row's object name, so that the labels inside, which are QFrames too, get no
        // border of their own.
        row->setStyleSheet(
            QStringLiteral("QFrame#productRow_%1 { background: %2; border: 1px solid %3;"
                           " border-radius: 12px; }")
                .arg(QString::number(id), AppColors::shimmerHighlight.name(), AppColors::lightDivider.name()));
        row->setMinimumHeight(60);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Food, QColor(0xF59E0B), 20));
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        h->addWidget(icon);

        auto *info = new QVBoxLayout;
        info->setSpacing(2);
        auto *name = text(product.name(), 14, QFont::DemiBold, AppColors::darkSlate, row);
        name->setObjectName(QStringLiteral("productName_%1").arg(id));
        info->addWidget(name);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(text(tr("PKR %1 each").arg(monitoringText::whole(product.cost())), 12, QFont::Normal,
                             QColor(0x64748B), row));
        QLabel *stock;
        if (!inStock) {
            stock = text(tr("OUT OF STOCK"), 10, QFont::Bold, QColor(0xEF4444), row);
            stock->setStyleSheet(QStringLiteral("color: #EF4444; background: %1; border-radius: 6px;"
                                                " padding: 1px 6px;")
                                     .arg(AppColors::errorFill.name()));
        } else {
            // A stock of 1 to 3 is shown in amber as a sign that it runs low, 4 and more in grey.
            const QColor color = product.quantity() <= 3 ? QColor(0xF59E0B) : AppColors::mutedSlate;
            stock = text(tr("Stock: %1").arg(product.quantity()), 12, QFont::Medium, color, row);
        }
        stock->setObjectName(QStringLiteral("stock_%1").arg(id));
        line->addWidget(stock);
        line->addStretch(1);
        info->addLayout(line);
        h->addLayout(info, 1);

        auto *minus = stepButton(QStringLiteral("minus_%1").arg(id), QStringLiteral("−"), count >= 1, false, row);
        // The id is captured by value: the product reference belongs to this call's list and is
        // gone when the click comes. change() looks the product up again.
        connect(minus, &QToolButton::clicked, this, [this, id] { change(id, -1); });
        h->addWidget(minus);
        auto *countLabel = text(QString::number(count), 14, QFont::Bold, AppColors::darkSlate, row);
        countLabel->setObjectName(QStringLiteral("count_%1").arg(id));
        countLabel->setMinimumWidth(22);
        countLabel->setAlignment(Qt::AlignCenter);
        h->addWidget(countLabel);
        // With 3 in stock the plus works at 2 chosen and is disabled at 3. The same flag also
        // picks the green look.
        const bool canAdd = inStock && count < product.quantity();
        auto *plus = stepButton(QStringLiteral("plus_%1").arg(id), QStringLiteral("+"), canAdd, canAdd, row);
        connect(plus, &QToolButton::clicked, this, [this, id] { change(id, +1); });
        h->addWidget(plus);
        // The line total's place is there before the first "+", so the stepper
        // stays under the pointer when the amount appears.
        auto *lineTotal = text(count >= 1 ? tr("Rs %1").arg(monitoringText::whole(product.cost() * count)) : QString(),
                               13, QFont::Bold, QColor(0x10B981), row);
        // Only a label with an amount gets the name, so a lookup by name finds nothing for a
        // product that is not chosen.
        if (count >= 1)
            lineTotal->setObjectName(QStringLiteral("lineTotal_%1").arg(id));
        lineTotal->setFixedWidth(72);
        lineTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(lineTotal);
        // The effect covers the row with all its children, so icon, texts and buttons fade
        // together.
        if (!inStock) {
            auto *fade = new QGraphicsOpacityEffect(row);
            fade->setOpacity(0.5);
            row->setGraphicsEffect(fade);
        }
        layout->addWidget(row);
    }

    // The total's place is kept while nothing is chosen: the frame keeps its size
    // and its place from the first "+" on, so the next click lands where aimed.
    const double sum = total();
    {
        auto *divider = new QFrame(body);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::lightDivider.name()));
        layout->addSpacing(6);
        layout->addWidget(divider);
        auto *totalBox = new QWidget(body);
        auto *totalRow = new QHBoxLayout(totalBox);
        totalRow->setContentsMargins(0, 4, 0, 0);
        totalRow->addWidget(text(tr("Canteen Total"), 15, QFont::DemiBold, AppColors::darkSlate, totalBox));
        totalRow->addStretch(1);
        auto *amount = text(tr("PKR ") + monitoringText::whole(sum), 16, QFont::Bold, QColor(0x10B981), totalBox);
        totalRow->addWidget(amount);
        layout->addWidget(totalBox);
        // A sum of 0 only marks the divider and the total row here; fitToBody() reads the mark and
        // hides them. The size policy is what keeps their space in the layout once hidden. Both
        // widgets are new at each rebuild, so the mark never has to be taken off again.
        if (sum > 0) {
            amount->setObjectName(QStringLiteral("canteenTotal"));
        } else {
            for (QWidget *reserved : {static_cast<QWidget *>(divider), totalBox}) {
                QSizePolicy policy = reserved->sizePolicy();
                policy.setRetainSizeWhenHidden(true);
                reserved->setSizePolicy(policy);
                reserved->setProperty("reservedPlace", true);
            }
        }
    }
    refreshFooter();
}

// Runs last in a rebuild, since the frame can be fitted only to finished rows. The amount on the
// button comes from the same total() as the total row, and at 0 the button shows its plain text.
void InventoryDialog::refreshFooter()
{
    fitToBody(); // fits the frame to the rows as they are now
    const double sum = total();
    m_add->setText(sum > 0 ? tr("Add to Bill  •  PKR ") + monitoringText::whole(sum) : tr("Add to Bill"));
}

// Copies the choice into m_answer before closing, so a provider change that arrives later can
// still rebuild the rows but no longer alter the answer. Having nothing chosen is no obstacle: the
// dialog is accepted with an empty list.
QCoro::Task<> InventoryDialog::addToBill()
{
    if (m_adding)
        co_return;
    m_adding = true;
    // The choice only: the caller sells it into its game, the stock and the game's
    // lines in one write, so that nothing is taken out of stock without being billed.
    m_answer = chosenItems();
    m_adding = false;
    // A dialog that is no longer on screen is not accepted after the fact, so the result it closed
    // with stands.
    if (isVisible())
        accept();
}

// Other code runs during the wait, and the dialog may be destroyed with its parent meanwhile; the
// QPointer is then null and there is nothing to read. Otherwise the answer is copied out before
// deleteLater(), so it does not depend on the dialog's life.
QCoro::Task<std::optional<QList<SelectedCanteenItem>>> InventoryDialog::pick(QWidget *parent, ProductProvider *products)
{
    QPointer<InventoryDialog> dialog = new InventoryDialog(parent, products);
    const int result = co_await dialog->openAndWait();
    if (!dialog)
        co_return std::nullopt;
    std::optional<QList<SelectedCanteenItem>> answer;
    if (result == QDialog::Accepted)
        answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}
