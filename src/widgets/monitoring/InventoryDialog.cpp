/*
 * Lets the user pick canteen products for a session and sends the reduced stock to the provider
 * when the choice is confirmed. The chosen amounts live in m_counts, keyed by product id; the rows
 * are only a picture of it and of the provider's list. A step button goes through change(), which
 * alters the count and calls rebuild(), and a change in the provider leads to rebuild() as well.
 * Each rebuild ends in refreshFooter(), which shows the new widgets and fits the frame. show()
 * wraps the whole exchange and gives back the chosen items, or nothing when cancelled.
 */
#include "widgets/monitoring/InventoryDialog.h"

#include "core/theme/AppTextStyles.h"
#include "providers/ProductProvider.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/monitoring/MonitoringIcons.h"
#include "widgets/monitoring/MonitoringText.h"
#include "widgets/monitoring/Spinner.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Upper limit for a stock value written back by addToBill().
constexpr int kMaxStock = 999999;

QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

// `green` only chooses the colours of the enabled state; the :disabled rule overrides them. The
// radius of 15 is half the fixed size of 30, which makes the button a circle.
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
                             : QStringLiteral("color: #1E293B; background: #F1F5F9;");
    b->setStyleSheet(QStringLiteral("QToolButton { %1 border: none; border-radius: 15px; }"
                                    "QToolButton:disabled { color: #CBD5E1; background: #F8FAFC; }")
                         .arg(on));
    return b;
}

} // namespace

InventoryDialog::InventoryDialog(QWidget *parent, ProductProvider *products)
    : AppDialog(parent)
    , m_products(products)
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("inventoryDialog"));
    setTitle(QStringLiteral("Canteen Inventory"));
    setSubtitle(QStringLiteral("Add items consumed during this session"));
    setMaxWidth(460);
    setCloseButtonVisible(true);
    m_bodyLayout->setContentsMargins(0, 8, 0, 12);
    m_bodyLayout->setSpacing(6);
    setContent(m_body);

    auto *cancel = addSecondaryButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_add = addPrimaryButton(QStringLiteral("Add to Bill"));
    m_add->setObjectName(QStringLiteral("addToBillButton"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { addToBill(); });

    // Stock changed elsewhere shows up in the open dialog, and so can the edits addToBill() makes
    // itself.
    if (m_products)
        connect(m_products, &ProductProvider::changed, this, &InventoryDialog::rebuild);
    rebuild();
}

// Worked out from the counts on each call, so there is no stored sum to keep in step.
double InventoryDialog::total() const
{
    return canteenTotal(chosenItems());
}

// Goes through the provider's current products, not through m_counts, so a count whose product has
// gone from the list is left out. A product without an id can't be chosen and counts as 0.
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

void InventoryDialog::change(qint64 productId, int delta)
{
    if (!m_products)
        return;
    const auto product = m_products->getById(productId);
    if (!product)
        return;
    // Keeps the count between 0 and the stock: with 3 in stock, "+" at 3 stays at 3, and "−" at 0
    // stays at 0. The inner max() matters for a negative stock, because std::clamp needs an upper
    // limit that is not below the lower one.
    const int count = std::clamp(m_counts.value(productId) + delta, 0, std::max(0, product->quantity()));
    // A zero is removed and not stored, so m_counts holds only products that are chosen.
    if (count == 0)
        m_counts.remove(productId);
    else
        m_counts.insert(productId, count);
    // This replaces the very button whose click led here, hence the delayed deletion in rebuild().
    rebuild();
}

// Throws the rows away and makes them anew from the provider and m_counts. The order matters: the
// counts are first cut to the stock, then the rows are drawn, then the total is taken, so that the
// three agree.
void InventoryDialog::rebuild()
{
    // takeAt() hands over the layout item, and deleting that does not delete the widget it holds,
    // so the two are disposed of separately. Spacing items have no widget.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the dialog at once (the tapped button may be inside), gone later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const QList<ProductModel> products = m_products ? m_products->products() : QList<ProductModel>();

    // The counts are left alone while loading, so the choice is back in the rows once the products
    // have arrived.
    if (m_products && m_products->isLoading()) {
        auto *holder = new QWidget(m_body);
        auto *l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 24, 0, 24);
        l->addWidget(new Spinner(QColor(0x10B981), 28, holder), 0, Qt::AlignCenter);
        m_bodyLayout->addWidget(holder);
        // Needed on the early ways out too: it makes the new widgets visible and fits the frame to
        // them.
        refreshFooter();
        return;
    }
    if (products.isEmpty()) {
        auto *empty = text(QStringLiteral("No canteen items found.\nAdd items from Dashboard → Canteen Inventory."), 14,
                           QFont::Normal, QStringLiteral("#64748B"), m_body);
        empty->setObjectName(QStringLiteral("noProducts"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 24, 0, 24);
        m_bodyLayout->addWidget(empty);
        refreshFooter();
        return;
    }

    // Stock may have fallen (another table's sale) below what is chosen here.
    for (const ProductModel &product : products) {
        if (!product.id())
            continue;
        const qint64 id = *product.id();
        // With 4 chosen and the stock down to 2, the count becomes 2; with nothing left, the entry
        // goes.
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

        auto *row = new QFrame(m_body);
        row->setObjectName(QStringLiteral("productRow_%1").arg(id));
        row->setStyleSheet(QStringLiteral("QFrame#productRow_%1 { background: #F8FAFC; border: 1px solid #E2E8F0;"
                                          " border-radius: 12px; }")
                               .arg(id));
        row->setMinimumHeight(60);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setPixmap(MonitoringIcons::pixmap(MonitoringIcons::Name::Food, QColor(0xF59E0B), 20));
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        h->addWidget(icon);

        auto *info = new QVBoxLayout;
        info->setSpacing(2);
        auto *name = text(product.name(), 14, QFont::DemiBold, QStringLiteral("#1E293B"), row);
        name->setObjectName(QStringLiteral("productName_%1").arg(id));
        info->addWidget(name);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(text(QStringLiteral("PKR %1 each").arg(monitoringText::whole(product.cost())), 12,
                             QFont::Normal, QStringLiteral("#64748B"), row));
        QLabel *stock;
        if (!inStock) {
            stock = text(QStringLiteral("OUT OF STOCK"), 10, QFont::Bold, QStringLiteral("#EF4444"), row);
            stock->setStyleSheet(QStringLiteral("color: #EF4444; background: #FEF2F2; border-radius: 6px;"
                                                " padding: 1px 6px;"));
        } else {
            // The last three pieces are shown in amber as a warning, larger stocks in grey.
            const QString color = product.quantity() <= 3 ? QStringLiteral("#F59E0B") : QStringLiteral("#94A3B8");
            stock = text(QStringLiteral("Stock: %1").arg(product.quantity()), 12, QFont::Medium, color, row);
        }
        stock->setObjectName(QStringLiteral("stock_%1").arg(id));
        line->addWidget(stock);
        line->addStretch(1);
        info->addLayout(line);
        h->addLayout(info, 1);

        auto *minus = stepButton(QStringLiteral("minus_%1").arg(id), QStringLiteral("−"), count >= 1, false, row);
        // The id is captured by value because `product` and the list it comes from are gone when
        // the click arrives.
        connect(minus, &QToolButton::clicked, this, [this, id] { change(id, -1); });
        h->addWidget(minus);
        auto *countLabel = text(QString::number(count), 14, QFont::Bold, QStringLiteral("#1E293B"), row);
        countLabel->setObjectName(QStringLiteral("count_%1").arg(id));
        countLabel->setMinimumWidth(22);
        countLabel->setAlignment(Qt::AlignCenter);
        h->addWidget(countLabel);
        // "+" is shut off at the limit that change() enforces anyway: with 3 in stock it works at
        // a count of 2 and is grey at 3.
        const bool canAdd = inStock && count < product.quantity();
        auto *plus = stepButton(QStringLiteral("plus_%1").arg(id), QStringLiteral("+"), canAdd, canAdd, row);
        connect(plus, &QToolButton::clicked, this, [this, id] { change(id, +1); });
        h->addWidget(plus);
        // The line total's place is there before the first "+", so the stepper
        // stays under the pointer when the amount appears.
        auto *lineTotal = text(count >= 1 ? QStringLiteral("Rs %1").arg(monitoringText::whole(product.cost() * count))
                                          : QString(),
                               13, QFont::Bold, QStringLiteral("#10B981"), row);
        // Only a line with an amount gets the name, so looking it up by name finds no empty
        // placeholder.
        if (count >= 1)
            lineTotal->setObjectName(QStringLiteral("lineTotal_%1").arg(id));
        lineTotal->setFixedWidth(72);
        lineTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(lineTotal);
        // Fades the whole row, text and buttons together. A single effect on the row covers its
        // children.
        if (!inStock) {
            auto *fade = new QGraphicsOpacityEffect(row);
            fade->setOpacity(0.5);
            row->setGraphicsEffect(fade);
        }
        m_bodyLayout->addWidget(row);
    }

    // The total's place is kept while nothing is chosen: the frame keeps its size
    // and its place from the first "+" on, so the next click lands where aimed.
    const double sum = total();
    {
        auto *divider = new QFrame(m_body);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: #E2E8F0; border: none;"));
        m_bodyLayout->addSpacing(6);
        m_bodyLayout->addWidget(divider);
        auto *totalBox = new QWidget(m_body);
        auto *totalRow = new QHBoxLayout(totalBox);
        totalRow->setContentsMargins(0, 4, 0, 0);
        totalRow->addWidget(
            text(QStringLiteral("Canteen Total"), 15, QFont::DemiBold, QStringLiteral("#1E293B"), totalBox));
        totalRow->addStretch(1);
        auto *amount = text(QStringLiteral("PKR ") + monitoringText::whole(sum), 16, QFont::Bold,
                            QStringLiteral("#10B981"), totalBox);
        totalRow->addWidget(amount);
        m_bodyLayout->addWidget(totalBox);
        // The name marks a total that is really shown. Otherwise the divider and the box are only
        // tagged here, and refreshFooter() does the hiding.
        if (sum > 0) {
            amount->setObjectName(QStringLiteral("canteenTotal"));
        } else {
            for (QWidget *reserved : {static_cast<QWidget *>(divider), totalBox}) {
                // A hidden widget normally gives up its space in the layout; this flag makes it
                // keep it. sizePolicy() returns a copy, so the altered policy has to be set back.
                QSizePolicy policy = reserved->sizePolicy();
                policy.setRetainSizeWhenHidden(true);
                reserved->setSizePolicy(policy);
                reserved->setProperty("reservedPlace", true);
            }
        }
    }
    refreshFooter();
}

void InventoryDialog::refreshFooter()
{
    // Widgets added to a parent already on screen stay hidden until they are shown, and the layout
    // would do that only on a later turn of the event loop. This has to come before the frame is
    // fitted below, or the new rows would be missing from its height.
    for (int i = 0; i < m_bodyLayout->count(); ++i)
        if (QWidget *w = m_bodyLayout->itemAt(i)->widget())
            w->setVisible(!w->property("reservedPlace").toBool()); // now, so that they count in the frame's height
    setMaxWidth(460); // fits the frame to the rows as they are now
    const double sum = total();
    m_add->setText(sum > 0 ? QStringLiteral("Add to Bill  •  PKR ") + monitoringText::whole(sum)
                           : QStringLiteral("Add to Bill"));
}

QCoro::Task<> InventoryDialog::addToBill()
{
    // A second click while the first is still being handled does nothing, so the stock isn't
    // reduced twice.
    if (m_adding)
        co_return;
    m_adding = true;
    const QPointer<InventoryDialog> self(this);
    // A copy taken before the first edit. An edit may set off rebuild(), which cuts the counts to
    // the new stock: with 3 of 3 chosen, the stock falls to 0 and the entry vanishes from
    // m_counts. Asking for chosenItems() again later would lose it.
    const QList<SelectedCanteenItem> items = chosenItems();
    for (const SelectedCanteenItem &item : items) {
        if (!m_products)
            break;
        // Read the stock afresh: another table may have sold some meanwhile.
        const ProductModel current = item.product.id() ? m_products->getById(*item.product.id()).value_or(item.product)
                                                       : item.product;
        // 5 in stock with 2 chosen leaves 3. If the stock has meanwhile dropped to 1, the result
        // of -1 is raised to 0.
        const int stock = std::clamp(current.quantity() - item.quantity, 0, kMaxStock);
        // A failure is kept by the provider as its error; the rest still go.
        m_products->editProduct(current.copyWith({.quantity = stock}));
        // Once the dialog is gone its members must not be touched, neither in the next round nor
        // after the loop.
        if (!self)
            co_return;
    }
    // The full choice is the answer, set before accept() so that it is there when show() wakes up.
    // With nothing chosen the list is empty and the dialog is still accepted.
    m_answer = items;
    m_adding = false;
    // A dialog closed in the meantime must not be turned into an accepted one.
    if (self && isVisible())
        accept();
}

// An empty optional means cancelled or destroyed, which is different from an accepted choice.
QCoro::Task<std::optional<QList<SelectedCanteenItem>>> InventoryDialog::show(QWidget *parent, ProductProvider *products)
{
    QPointer<InventoryDialog> dialog = new InventoryDialog(parent, products);
    const int result = co_await dialog->openAndWait();
    // The parent may have been destroyed during the wait and have taken the dialog with it, so the
    // QPointer is checked before `result` is used.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QList<SelectedCanteenItem>> answer;
    if (result == QDialog::Accepted)
        answer = dialog->answer();
    // Deleted later and not at once, since the wait may have been ended from within the dialog's
    // own signal. The answer has already been taken out.
    dialog->deleteLater();
    co_return answer;
}
