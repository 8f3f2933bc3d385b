#pragma once

#include "core/models/ExpenseModel.h"
#include "screens/dashboard/tabs/RecordFormDialog.h"

class DatePickerField;

// What the add and edit dialogs answer.
struct ExpenseInput
{
    QString name; // trimmed
    double cost = 0;
    QString date; // "yyyy-MM-dd"
};

// The expense form, in two forms:
// - add (`AddExpenseDialog`): "Log New Expense", "EXPENSE DETAIL", "AMOUNT (PKR)"
//   starting at "0.00", "DATE" starting today, "SAVE RECORD";
// - edit (`EditExpenseDialog`): "Edit Expense", "DESCRIPTION", "COST (PKR)",
//   "DATE" prefilled (today when the stored date cannot be read), "UPDATE".
// The amount takes digits with at most one point and two decimals. Both refuse
// an empty description ("Description is required") and an amount above
// 10,000,000, each with its message under the field; an empty or unreadable
// amount is 0. Closing in any other way answers nothing.
class ExpenseDialog : public RecordFormDialog
{
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    static constexpr double kMaxAmount = 10'000'000;

    ExpenseDialog(QWidget *parent, Mode mode, const ExpenseModel &expense = {});

    using Input = ExpenseInput;

    // Answer the input once `save` has stored it; nothing when closed without.
    static QCoro::Task<std::optional<ExpenseInput>> showAdd(QWidget *parent, SaveInput<ExpenseInput> save);
    static QCoro::Task<std::optional<ExpenseInput>> showEdit(QWidget *parent, ExpenseModel expense,
                                                             SaveInput<ExpenseInput> save);

    struct Errors
    {
        QString name;
        QString cost;
        bool any() const { return !name.isEmpty() || !cost.isEmpty(); }
    };
    static Errors check(const QString &name, const QString &amountText);
    // 0 when empty or not a number.
    static double amountFrom(const QString &text);

    Mode mode() const { return m_mode; }
    std::optional<ExpenseInput> result() const { return m_result; }
    AppFormField *nameField() const { return m_name; }
    AppFormField *amountField() const { return m_amount; }
    DatePickerField *dateField() const { return m_date; }

private:
    void submit() override;

    Mode m_mode;
    AppFormField *m_name;
    AppFormField *m_amount;
    DatePickerField *m_date;
    std::optional<ExpenseInput> m_result;
};
