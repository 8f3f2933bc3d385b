/*
 * Builds the form for one table and runs its save. Passing a table to the constructor makes it an
 * edit: titles, button text and starting values follow from that, and the same table goes back to
 * the save handler as the existing one. The save button and Enter in the minutes field both lead
 * to submit(), which checks the input and hands the save to saveAndClose(). present() covers the
 * dialog's whole life, from creation to deletion.
 */
#include "screens/dashboard/tabs/table_control/AddTableDialog.h"

#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/table_control/TableRules.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

AddTableDialog::AddTableDialog(QWidget *parent, Save onSave, std::optional<TableModel> table)
    : AppDialog(parent)
    , m_onSave(std::move(onSave))
    , m_table(std::move(table))
    , m_name(new AppFormField)
    , m_minutes(new AppFormField)
{
    const bool editing = m_table.has_value();
    setObjectName(QStringLiteral("addTableDialog"));
    setTitle(editing ? tr("Edit Table") : tr("Setup New Table"));
    setSubtitle(editing ? tr("Update table information") : tr("Enter details to register a new table"));
    setCloseButtonVisible(true);
    setMaxWidth(440);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    auto *circle = new QLabel(body);
    circle->setObjectName(QStringLiteral("tableDialogIcon"));
    circle->setFixedSize(56, 56);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(AppIcons::pixmap(AppIcons::Name::Drink, QColor(0x10B981), 26));
    circle->setStyleSheet(QStringLiteral("background: #ECFDF5; border-radius: 28px;"));
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    layout->addWidget(new FieldLabel(tr("TABLE NAME"), body));
    m_name->setParent(body);
    m_name->setObjectName(QStringLiteral("tableNameField"));
    m_name->setLeadingPixmap(
        [this](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::TableTop, c, 18, devicePixelRatioF()); });
    m_name->setHint(tr("e.g. Table 05"));
    layout->addWidget(m_name);
    layout->addSpacing(10);
    layout->addWidget(new FieldLabel(tr("DEFAULT DURATION (OPTIONAL)"), body));
    m_minutes->setParent(body);
    m_minutes->setObjectName(QStringLiteral("tableMinutesField"));
    m_minutes->setLeadingPixmap(
        [this](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Timer, c, 18, devicePixelRatioF()); });
    m_minutes->setHint(QStringLiteral("5 – 45"));
    m_minutes->setTrailingText(tr("Minutes"));
    // Lets through at most four digits, or nothing at all. A number out of range, such as 90, can
    // still be typed and is left to the check in submit().
    m_minutes->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), m_minutes));
    layout->addWidget(m_minutes);
    setContent(body);

    m_name->setText(editing ? m_table->tableName() : QString());
    // A new table and an edited one without a default duration both start at 30.
    const std::optional<int> minutes = editing ? m_table->defaultMinutes() : std::nullopt;
    m_minutes->setText(QString::number(minutes.value_or(30)));

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = addPrimaryButton(editing ? tr("Update Table") : tr("Create Table"));
    m_save->setObjectName(QStringLiteral("saveTableButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // owner.
    connect(m_save, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_name, &AppFormField::returnPressed, this, [this] { m_minutes->setFocus(); });
    connect(m_minutes, &AppFormField::returnPressed, this, [this] { submit(); });
}

QCoro::Task<> AddTableDialog::submit()
{
    // Enter in the minutes field leads here too, so a second call can arrive while a save is still
    // waiting; it must not start another.
    if (isSaving())
        co_return;
    m_name->setErrorText(QString());
    m_minutes->setErrorText(QString());
    const TableRules::FormErrors errors = TableRules::check(m_name->text(), m_minutes->text());
    m_name->setErrorText(errors.name);
    m_minutes->setErrorText(errors.minutes);
    if (!errors.ok())
        co_return;

    // Named before the wait: a temporary built inside a co_await expression is
    // destroyed twice by the compiler we build with.
    const QString name = m_name->text().trimmed();
    const int minutes = TableRules::minutesOf(m_minutes->text());
    // Captures copies, so the handler gets the values that were just checked, whatever happens to
    // the fields during the wait.
    AppDialog::Save save = [onSave = m_onSave, name, minutes, table = m_table] {
        // With no handler set, the answer is the empty outcome, the same one a stored table gives.
        return onSave ? onSave(name, minutes, table) : answered(std::nullopt);
    };
    co_await saveAndClose(m_save, std::move(save));
}

QCoro::Task<> AddTableDialog::present(QWidget *parent, Save onSave, std::optional<TableModel> table)
{
    // If the parent is destroyed during the wait it deletes the dialog too; the QPointer is then
    // null and the cleanup below is skipped.
    QPointer<AddTableDialog> dialog = new AddTableDialog(parent, std::move(onSave), std::move(table));
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
