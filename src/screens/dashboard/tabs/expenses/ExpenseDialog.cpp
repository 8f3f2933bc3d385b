/*
 * Builds the expense form for adding or editing, checks what was typed and turns it into an
 * ExpenseInput. The constructor fills the fields from the expense or with starting values, and
 * submit checks them, stores the result and starts the save. Showing the dialog and waiting for
 * the answer is left to the base class's run, which showAdd and showEdit call with a new dialog.
 */
#include "screens/dashboard/tabs/expenses/ExpenseDialog.h"

#include "core/Clock.h"
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"
#include "widgets/DatePickerField.h"
#include "widgets/records/AppFormField.h"
#include "widgets/AppIcons.h"

#include <QLineEdit>
#include <QVBoxLayout>

// The expense is read only in edit mode and not kept. ExpenseInput carries no id, so the caller
// has to know which expense the answer belongs to.
ExpenseDialog::ExpenseDialog(QWidget *parent, Mode mode, const ExpenseModel &expense)
    : RecordFormDialog(parent)
    , m_mode(mode)
    , m_name(new AppFormField)
    , m_amount(new AppFormField)
    , m_date(new DatePickerField)
{
    const bool edit = mode == Mode::Edit;
    setObjectName(edit ? QStringLiteral("editExpenseDialog") : QStringLiteral("addExpenseDialog"));
    setTitle(edit ? tr("Edit Expense") : tr("Log New Expense"));
    QVBoxLayout *layout = formLayout();
    QWidget *body = layout->parentWidget();

    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingPixmap([](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Document, c, 18); });
    m_name->setHint(edit ? tr("Expense description") : tr("e.g. Electricity Bill"));
    m_name->lineEdit()->setMaxLength(200);
    layout->addWidget(captioned(edit ? tr("DESCRIPTION") : tr("EXPENSE DETAIL"), m_name, body));

    m_amount->setObjectName(QStringLiteral("amountField"));
    makeMoneyField(m_amount);

    m_date->setObjectName(QStringLiteral("dateField"));
    addPair(edit ? tr("COST (PKR)") : tr("AMOUNT (PKR)"), m_amount, tr("DATE"), m_date);

    if (edit) {
        m_name->setText(expense.name());
        m_amount->setText(QString::number(expense.cost(), 'f', 2));
        const std::optional<QDateTime> stored = ExpenseLedger::readDate(expense.date());
        // A stored date that cannot be read is replaced by today's, which is then what saving the
        // edit stores unless another day is picked.
        m_date->setDate(stored ? stored->date() : Clock::now().date());
    } else {
        m_amount->setText(QStringLiteral("0.00"));
        m_date->setDate(Clock::now().date());
    }
    // The date is not in the list: it is set in both modes, and check has no rule for it.
    finishForm(edit ? tr("UPDATE") : tr("SAVE RECORD"), {m_name, m_amount});
}

double ExpenseDialog::amountFrom(const QString &text)
{
    return numberFrom(text);
}

// A name of spaces only counts as empty. The limit is inclusive, so 10,000,000 passes, and an
// empty amount passes as 0.
ExpenseDialog::Errors ExpenseDialog::check(const QString &name, const QString &amountText)
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = tr("Description is required");
    if (amountFrom(amountText) > kMaxAmount)
        errors.cost = tr("Amount cannot exceed 10,000,000");
    return errors;
}

void ExpenseDialog::submit()
{
    // Keeps a second submit from replacing m_result and saving again while a save is running.
    if (isSaving())
        return;
    const Errors errors = check(m_name->text(), m_amount->text());
    if (!passes({{m_name, errors.name}, {m_amount, errors.cost}}))
        return;
    // The date is stored as a plain day, such as 2024-03-05, so a time of day in the old value is
    // not carried over. The result must be set before saveResult is called.
    m_result = ExpenseInput{.name = m_name->text().trimmed(),
                            .cost = amountFrom(m_amount->text()),
                            .date = m_date->date().toString(QStringLiteral("yyyy-MM-dd"))};
    saveResult();
}

QCoro::Task<std::optional<ExpenseInput>> ExpenseDialog::showAdd(QWidget *parent, SaveInput<ExpenseInput> save)
{
    return run(new ExpenseDialog(parent, Mode::Add), std::move(save));
}

// The dialog is built from the expense at once, before the returned task is awaited.
QCoro::Task<std::optional<ExpenseInput>> ExpenseDialog::showEdit(QWidget *parent, ExpenseModel expense,
                                                                 SaveInput<ExpenseInput> save)
{
    return run(new ExpenseDialog(parent, Mode::Edit, expense), std::move(save));
}
