#pragma once

#include "core/models/TableModel.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class AppFormField;
class DialogPrimaryButton;
class DialogSecondaryButton;

// "Setup New Table" / "Edit Table": the name (1 to 10 characters) and the
// default duration (5 to 45 minutes). Both fields are checked at once and show
// their errors under them; when both are fine the save handler runs in the
// busy state and the dialog closes, unless the table was not stored: then it
// stays open with its input and says why.
class AddTableDialog : public AppDialog
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<SaveOutcome>(QString name, int minutes, std::optional<TableModel> existing)>;

    AddTableDialog(QWidget *parent, Save onSave, std::optional<TableModel> table);

    // Opens the dialog and resumes when it has closed.
    static QCoro::Task<> present(QWidget *parent, Save onSave, std::optional<TableModel> table = std::nullopt);

    AppFormField *nameField() const { return m_name; }
    AppFormField *minutesField() const { return m_minutes; }
    DialogPrimaryButton *saveButton() const { return m_save; }

    QCoro::Task<> submit();

private:
    Save m_onSave;
    std::optional<TableModel> m_table;
    AppFormField *m_name;
    AppFormField *m_minutes;
    DialogSecondaryButton *m_cancel;
    DialogPrimaryButton *m_save;
};
