#include "screens/dashboard/tabs/canteen/ProductDialog.h"

#include "screens/dashboard/tabs/canteen/ProductCatalog.h"
#include "screens/shell/ShellIcons.h"
#include "widgets/AppDropdown.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"
#include "widgets/records/RecordIcons.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new FieldLabel(caption, box));
    field->setParent(box);
    layout->addWidget(field);
    return box;
}

} // namespace

ProductDialog::ProductDialog(QWidget *parent, Mode mode, const ProductModel &product)
    : AppDialog(parent)
    , m_mode(mode)
    , m_name(new AppFormField)
    , m_cost(new AppFormField)
    , m_quantity(new AppFormField)
    , m_category(new AppDropdown)
{
    const bool edit = mode == Mode::Edit;
    setObjectName(edit ? QStringLiteral("editProductDialog") : QStringLiteral("addProductDialog"));
    setTitle(edit ? tr("Update: ") + product.name() : tr("Register New Item"));
    setCloseButtonVisible(true);
    setMaxWidth(480);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(14);

    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingPixmap([](const QColor &c) { return RecordIcons::pixmap(RecordIcons::Name::Cart, c, 18); });
    m_name->setHint(edit ? tr("Product name") : tr("Enter product name"));
    m_name->lineEdit()->setMaxLength(100);
    layout->addWidget(captioned(tr("PRODUCT NAME"), m_name, body));

    m_cost->setObjectName(QStringLiteral("costField"));
    m_cost->setLeadingPixmap([](const QColor &c) { return ShellIcons::pixmap(ShellIcons::Name::Coin, c, 18); });
    m_cost->setHint(QStringLiteral("0.00"));
    // Digits, at most one point and two decimals; the length keeps the number
    // readable (anything above the bound is refused with a message, not cut).
    m_cost->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")), m_cost->lineEdit()));
    m_cost->lineEdit()->setMaxLength(12);
    m_cost->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    m_quantity->setObjectName(QStringLiteral("quantityField"));
    m_quantity->setLeadingPixmap([](const QColor &c) { return ShellIcons::pixmap(ShellIcons::Name::Box, c, 18); });
    m_quantity->setHint(QStringLiteral("0"));
    m_quantity->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_quantity->lineEdit()));
    m_quantity->lineEdit()->setMaxLength(9);
    m_quantity->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);

    auto *numbers = new QWidget(body);
    auto *grid = new QGridLayout(numbers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->addWidget(captioned(edit ? tr("COST (PKR)") : tr("UNIT COST (PKR)"), m_cost, numbers), 0, 0, Qt::AlignTop);
    grid->addWidget(captioned(edit ? tr("STOCK QTY") : tr("INITIAL QTY"), m_quantity, numbers), 0, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(numbers);

    m_category->setObjectName(QStringLiteral("categoryField"));
    QVariantList items;
    for (const QString &category : ProductCatalog::categories())
        items << category;
    m_category->setItems(items);
    m_category->setHint(edit ? tr("Select...") : tr("Select category"));
    layout->addWidget(captioned(tr("CATEGORY"), m_category, body));
    connect(m_category, &AppDropdown::changed, m_category, &AppDropdown::setValue);

    if (edit) {
        m_name->setText(product.name());
        m_cost->setText(QString::number(product.cost(), 'f', 2));
        m_quantity->setText(QString::number(product.quantity()));
        m_category->setValue(ProductCatalog::categories().contains(product.category())
                                 ? product.category()
                                 : ProductCatalog::defaultCategory());
    } else {
        m_cost->setText(QStringLiteral("0.00"));
        m_quantity->setText(QStringLiteral("0"));
        m_category->setValue(ProductCatalog::defaultCategory());
    }
    setContent(body);

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_submit = addPrimaryButton(edit ? tr("UPDATE ITEM") : tr("SAVE TO INVENTORY"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QAbstractButton::clicked, this, &ProductDialog::submit);
    for (AppFormField *field : {m_name, m_cost, m_quantity})
        connect(field, &AppFormField::returnPressed, this, &ProductDialog::submit);
}

double ProductDialog::costFrom(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

int ProductDialog::quantityFrom(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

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
    if ((ok && stock > kMaxStock) || (!ok && quantityText.trimmed().size() > 6))
        errors.quantity = tr("Stock cannot exceed 999,999");
    return errors;
}

void ProductDialog::refit()
{
    QResizeEvent event(size(), size());
    AppDialog::resizeEvent(&event);
}

void ProductDialog::submit()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    const Errors errors = check(m_name->text(), m_cost->text(), m_quantity->text());
    m_name->setErrorText(errors.name);
    m_cost->setErrorText(errors.cost);
    m_quantity->setErrorText(errors.quantity);
    if (errors.any()) {
        refit();
        QTimer::singleShot(0, this, &ProductDialog::refit);
        return;
    }
    m_result = ProductInput{.name = m_name->text().trimmed(),
                            .cost = costFrom(m_cost->text()),
                            .quantity = quantityFrom(m_quantity->text()),
                            .category = m_category->value().toString()};
    accept();
}

QCoro::Task<std::optional<ProductInput>> ProductDialog::showAdd(QWidget *parent)
{
    QPointer<ProductDialog> dialog = new ProductDialog(parent, Mode::Add);
    const int code = co_await dialog->openAndWait();
    std::optional<ProductInput> result;
    if (dialog) {
        if (code == QDialog::Accepted)
            result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}

QCoro::Task<std::optional<ProductInput>> ProductDialog::showEdit(QWidget *parent, ProductModel product)
{
    QPointer<ProductDialog> dialog = new ProductDialog(parent, Mode::Edit, product);
    const int code = co_await dialog->openAndWait();
    std::optional<ProductInput> result;
    if (dialog) {
        if (code == QDialog::Accepted)
            result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}
