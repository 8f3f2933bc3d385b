/*
 * Builds the product form for adding or editing, checks what was typed and turns it into a
 * ProductInput. The constructor sets up and fills the fields, and submit runs the check, stores
 * the result and starts the save. The check and the number readers are static and work on plain
 * text, so they need no open dialog. showAdd and showEdit create the dialog and leave showing it
 * and waiting for the answer to the base class's run.
 */
#include "screens/dashboard/tabs/canteen/ProductDialog.h"

#include "screens/dashboard/tabs/canteen/ProductCatalog.h"
#include "widgets/AppIcons.h"
#include "widgets/AppDropdown.h"
#include "widgets/records/AppFormField.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The product is read only in edit mode, where it supplies the title and the starting values. The
// dialog keeps no copy, and ProductInput carries no id, so the caller has to remember which
// product is being edited.
ProductDialog::ProductDialog(QWidget *parent, Mode mode, const ProductModel &product)
    : RecordFormDialog(parent)
    , m_mode(mode)
    , m_name(new AppFormField)
    , m_cost(new AppFormField)
    , m_quantity(new AppFormField)
    , m_category(new AppDropdown)
{
    const bool edit = mode == Mode::Edit;
    setObjectName(edit ? QStringLiteral("editProductDialog") : QStringLiteral("addProductDialog"));
    setTitle(edit ? tr("Update: ") + product.name() : tr("Register New Item"));
    QVBoxLayout *layout = formLayout();
    QWidget *body = layout->parentWidget();

    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingPixmap([](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Cart, c, 18); });
    m_name->setHint(edit ? tr("Product name") : tr("Enter product name"));
    m_name->lineEdit()->setMaxLength(100);
    layout->addWidget(captioned(tr("PRODUCT NAME"), m_name, body));

    m_cost->setObjectName(QStringLiteral("costField"));
    makeMoneyField(m_cost);

    m_quantity->setObjectName(QStringLiteral("quantityField"));
    m_quantity->setLeadingPixmap([](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Box, c, 18); });
    m_quantity->setHint(QStringLiteral("0"));
    // The pattern also accepts an empty text, so the field can be cleared while typing;
    // quantityFrom reads that as 0.
    m_quantity->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_quantity->lineEdit()));
    // Nine digits fit in an int, yet leave room to type more than the allowed 999,999. Such a
    // number is answered with a message and not silently cut short.
    m_quantity->lineEdit()->setMaxLength(9);
    m_quantity->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);

    addPair(edit ? tr("COST (PKR)") : tr("UNIT COST (PKR)"), m_cost, edit ? tr("STOCK QTY") : tr("INITIAL QTY"),
            m_quantity);

    m_category->setObjectName(QStringLiteral("categoryField"));
    QVariantList items;
    for (const QString &category : ProductCatalog::categories())
        items << category;
    // The items are the stored category names and only their texts are translated, so value()
    // gives submit a name that does not depend on the language.
    m_category->setTextOf([](const QVariant &value) { return ProductCatalog::categoryText(value.toString()); });
    m_category->setItems(items);
    m_category->setHint(edit ? tr("Select...") : tr("Select category"));
    layout->addWidget(captioned(tr("CATEGORY"), m_category, body));
    // The reported choice is set as the dropdown's value, which submit reads.
    connect(m_category, &AppDropdown::changed, m_category, &AppDropdown::setValue);

    if (edit) {
        m_name->setText(product.name());
        m_cost->setText(QString::number(product.cost(), 'f', 2));
        m_quantity->setText(QString::number(product.quantity()));
        // A category the dialog does not offer, such as the older "Drinks", is replaced by the
        // default. Saving the edit then stores the default unless another one is picked.
        m_category->setValue(ProductCatalog::categories().contains(product.category())
                                 ? product.category()
                                 : ProductCatalog::defaultCategory());
    } else {
        m_cost->setText(QStringLiteral("0.00"));
        m_quantity->setText(QStringLiteral("0"));
        m_category->setValue(ProductCatalog::defaultCategory());
    }
    // The category is not in the list: it starts with a value in both modes, and check has no rule
    // for it.
    finishForm(edit ? tr("UPDATE ITEM") : tr("SAVE TO INVENTORY"), {m_name, m_cost, m_quantity});
}

double ProductDialog::costFrom(const QString &text)
{
    return numberFrom(text);
}

// toInt fails on an empty text, on letters and on numbers too big for an int, and all of these
// become 0. "12" gives 12, but so does "99999999999" give 0, which is why check must refuse long
// numbers first.
int ProductDialog::quantityFrom(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Both limits are inclusive: a cost of 10,000,000 and a stock of 999,999 pass. An empty message
// means the field is in order.
ProductDialog::Errors ProductDialog::check(const QString &name, const QString &costText, const QString &quantityText)
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = tr("Name is required");
    if (costFrom(costText) > kMaxCost)
        errors.cost = tr("Cost cannot exceed 10,000,000");
    // Read wide so that a long run of digits is refused, not read as 0.
    bool ok = false;
    const qlonglong stock = quantityText.trimmed().toLongLong(&ok);
    // "1000000" is read and is above the limit. Twenty nines do not fit even in 64 bits, so they
    // are refused for being longer than six characters. An unreadable text of up to six characters
    // passes and counts as 0.
    if ((ok && stock > kMaxStock) || (!ok && quantityText.trimmed().size() > 6))
        errors.quantity = tr("Stock cannot exceed 999,999");
    return errors;
}

void ProductDialog::submit()
{
    // A second submit during a save would overwrite m_result and start another save.
    if (isSaving())
        return;
    const Errors errors = check(m_name->text(), m_cost->text(), m_quantity->text());
    if (!passes({{m_name, errors.name}, {m_cost, errors.cost}, {m_quantity, errors.quantity}}))
        return;
    // Read only after the check has passed, since quantityFrom would turn an overlong number into
    // 0. The result must be in place before saveResult is called.
    m_result = ProductInput{.name = m_name->text().trimmed(),
                            .cost = costFrom(m_cost->text()),
                            .quantity = quantityFrom(m_quantity->text()),
                            .category = m_category->value().toString()};
    saveResult();
}

QCoro::Task<std::optional<ProductInput>> ProductDialog::showAdd(QWidget *parent, SaveInput<ProductInput> save)
{
    return run(new ProductDialog(parent, Mode::Add), std::move(save));
}

// Nothing is awaited here: the dialog is built from the product at once, and run supplies the
// task.
QCoro::Task<std::optional<ProductInput>> ProductDialog::showEdit(QWidget *parent, ProductModel product,
                                                                 SaveInput<ProductInput> save)
{
    return run(new ProductDialog(parent, Mode::Edit, product), std::move(save));
}
