#include "screens/dashboard/tabs/expenses/ExpenseDialog.h"

#include "core/Clock.h"
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"
#include "screens/shell/ShellIcons.h"
#include "widgets/DatePickerField.h"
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

QCoro::Task<std::optional<ExpenseInput>> run(QPointer<ExpenseDialog> dialog)
{
    const int code = co_await dialog->openAndWait();
    std::optional<ExpenseInput> result;
    if (dialog) {
        if (code == QDialog::Accepted)
            result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}

} // namespace

ExpenseDialog::ExpenseDialog(QWidget *parent, Mode mode, const ExpenseModel &expense)
    : AppDialog(parent)
    , m_mode(mode)
    , m_name(new AppFormField)
    , m_amount(new AppFormField)
    , m_date(new DatePickerField)
{
    const bool edit = mode == Mode::Edit;
    setObjectName(edit ? QStringLiteral("editExpenseDialog") : QStringLiteral("addExpenseDialog"));
    setTitle(edit ? tr("Edit Expense") : tr("Log New Expense"));
    setCloseButtonVisible(true);
    setMaxWidth(480);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(14);

    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingPixmap([](const QColor &c) { return RecordIcons::pixmap(RecordIcons::Name::Document, c, 18); });
    m_name->setHint(edit ? tr("Expense description") : tr("e.g. Electricity Bill"));
    m_name->lineEdit()->setMaxLength(200);
    layout->addWidget(captioned(edit ? tr("DESCRIPTION") : tr("EXPENSE DETAIL"), m_name, body));

    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setLeadingPixmap([](const QColor &c) { return ShellIcons::pixmap(ShellIcons::Name::Coin, c, 18); });
    m_amount->setHint(QStringLiteral("0.00"));
    m_amount->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")), m_amount->lineEdit()));
    m_amount->lineEdit()->setMaxLength(12);
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    m_date->setObjectName(QStringLiteral("dateField"));
    auto *row = new QWidget(body);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->addWidget(captioned(edit ? tr("COST (PKR)") : tr("AMOUNT (PKR)"), m_amount, row), 0, 0, Qt::AlignTop);
    grid->addWidget(captioned(tr("DATE"), m_date, row), 0, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(row);

    if (edit) {
        m_name->setText(expense.name());
        m_amount->setText(QString::number(expense.cost(), 'f', 2));
        const std::optional<QDateTime> stored = ExpenseLedger::readDate(expense.date());
        m_date->setDate(stored ? stored->date() : Clock::now().date());
    } else {
        m_amount->setText(QStringLiteral("0.00"));
        m_date->setDate(Clock::now().date());
    }
    setContent(body);

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_submit = addPrimaryButton(edit ? tr("UPDATE") : tr("SAVE RECORD"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QAbstractButton::clicked, this, &ExpenseDialog::submit);
    for (AppFormField *field : {m_name, m_amount})
        connect(field, &AppFormField::returnPressed, this, &ExpenseDialog::submit);
}

double ExpenseDialog::amountFrom(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

ExpenseDialog::Errors ExpenseDialog::check(const QString &name, const QString &amountText)
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = tr("Description is required");
    if (amountFrom(amountText) > kMaxAmount)
        errors.cost = tr("Amount cannot exceed 10,000,000");
    return errors;
}

void ExpenseDialog::refit()
{
    QResizeEvent event(size(), size());
    AppDialog::resizeEvent(&event);
}

void ExpenseDialog::submit()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    const Errors errors = check(m_name->text(), m_amount->text());
    m_name->setErrorText(errors.name);
    m_amount->setErrorText(errors.cost);
    if (errors.any()) {
        refit();
        QTimer::singleShot(0, this, &ExpenseDialog::refit);
        return;
    }
    m_result = ExpenseInput{.name = m_name->text().trimmed(),
                            .cost = amountFrom(m_amount->text()),
                            .date = m_date->date().toString(QStringLiteral("yyyy-MM-dd"))};
    accept();
}

QCoro::Task<std::optional<ExpenseInput>> ExpenseDialog::showAdd(QWidget *parent)
{
    return run(new ExpenseDialog(parent, Mode::Add));
}

QCoro::Task<std::optional<ExpenseInput>> ExpenseDialog::showEdit(QWidget *parent, ExpenseModel expense)
{
    return run(new ExpenseDialog(parent, Mode::Edit, expense));
}
