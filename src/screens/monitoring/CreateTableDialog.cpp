/*
 * Shows a small form for one new table, checks its two inputs and hands them to the table
 * provider. The add button and the timer field's submitted signal both lead to submit(), which
 * validates the fields, looks for a table of the same name, raises the busy state around the add
 * and closes the dialog only when the add answered a value. Refusals that are not about a single
 * field's format go through setError() to the box under the form, and the dialog stays open with
 * the input kept. present() looks after the dialog from creation to deletion.
 */
#include "screens/monitoring/CreateTableDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "providers/TableProvider.h"
#include "widgets/AppIcons.h"
#include "widgets/AppTextField.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The messages in validateName() and validateTimer() spell these limits out as digits, so a
// changed limit needs its message and translations changed too.
constexpr int kMaxName = 10;
constexpr int kMinMinutes = 5;
constexpr int kMaxMinutes = 45;
} // namespace

CreateTableDialog::CreateTableDialog(QWidget *parent, TableProvider *tables)
    : AppDialog(parent)
    , m_tables(tables)
    , m_name(new AppTextField)
    , m_timer(new AppTextField)
    , m_errorBox(new QFrame)
    , m_errorLabel(new QLabel)
{
    setObjectName(QStringLiteral("createTableDialog"));
    setTitle(tr("Create New Table"));
    setMaxWidth(480);
    setCloseButtonVisible(true);
    setDismissible(false);

    // The fields and the error box are made without a parent; adding them to this widget's layout
    // gives them one.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(14);

    m_name->setObjectName(QStringLiteral("unitNameField"));
    m_name->setLabel(tr("Unit Name"));
    m_name->setHint(tr("e.g. Table 05"));
    m_name->setValidator(&CreateTableDialog::validateName);
    layout->addWidget(m_name);

    m_timer->setObjectName(QStringLiteral("defaultTimerField"));
    m_timer->setLabel(tr("Default Timer (Minutes)"));
    m_timer->setHint(QStringLiteral("25"));
    m_timer->setText(QStringLiteral("25"));
    // Keeps anything but digits from being typed. The pattern also matches empty text, so the
    // field can be cleared while editing; the range is left to validateTimer().
    m_timer->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_timer));
    m_timer->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_timer->setValidator(&CreateTableDialog::validateTimer);
    m_timer->setInputAction(AppTextField::InputAction::Done);
    connect(m_timer, &AppTextField::submitted, this, &CreateTableDialog::submit);
    layout->addWidget(m_timer);

    auto *note = new QLabel(tr("Standard time is 25 mins if left blank."));
    note->setObjectName(QStringLiteral("timerNote"));
    AppTextStyles::caption().applyTo(note);
    layout->addWidget(note);

    m_errorBox->setObjectName(QStringLiteral("createTableErrorBox"));
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame selector would
    // draw the border around the icon and the text as well.
    m_errorBox->setStyleSheet(QStringLiteral("QFrame#createTableErrorBox { background: %1;"
                                             " border: 1px solid #FECACA; border-radius: 10px; }")
                                  .arg(AppColors::errorFill.name()));
    auto *errorLayout = new QHBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 10, 12, 10);
    auto *errorIcon = new QLabel;
    errorIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, QColor(0xEF4444), 18));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorLabel->setObjectName(QStringLiteral("createTableError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(AppTextStyles::font(13, QFont::Medium));
    m_errorLabel->setStyleSheet(QStringLiteral("color: #EF4444; background: transparent; border: none;"));
    errorLayout->addWidget(m_errorLabel, 1);
    // Hidden by an explicit call, which errorText() relies on to answer an empty string before the
    // first error.
    m_errorBox->hide();
    layout->addWidget(m_errorBox);
    setContent(content);

    m_closeButton = addSecondaryButton(tr("Close"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    m_add = addPrimaryButton(tr("Add Table"));
    m_add->setObjectName(QStringLiteral("addTableButton"));
    connect(m_add, &QAbstractButton::clicked, this, &CreateTableDialog::submit);
    m_name->lineEdit()->setFocus();
}

// Measures the trimmed text, so spaces around the name do not count: "  Table 05 " has 8
// characters and passes, "Billiard 01" has 11 and is refused. An empty answer means that the input
// is valid, here and in validateTimer().
QString CreateTableDialog::validateName(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return tr("Name is required");
    if (name.size() > kMaxName)
        return tr("Maximum 10 characters allowed");
    return {};
}

QString CreateTableDialog::validateTimer(const QString &text)
{
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    if (!ok)
        return tr("Timer is required");
    // Both limits belong to the range: 5 and 45 pass, 4 and 46 do not.
    if (minutes < kMinMinutes)
        return tr("Minimum duration is 5 minutes");
    if (minutes > kMaxMinutes)
        return tr("Maximum duration is 45 minutes");
    return {};
}

QString CreateTableDialog::errorText() const
{
    // isHidden() tells whether the box itself was hidden, so the text is also answered while the
    // dialog around it is not on screen.
    return m_errorBox->isVisible() || !m_errorBox->isHidden() ? m_errorLabel->text() : QString();
}

void CreateTableDialog::setError(const QString &error)
{
    m_errorLabel->setText(error);
    m_errorBox->setVisible(!error.isEmpty());
    // The box sits under the form: the frame grows for it and, where the window
    // is too low for that, the form scrolls it into view.
    if (!error.isEmpty()) {
        bringIntoView(m_errorBox);
        // Asked again on the next turn of the event loop, when the layout has had a chance to take
        // in the box's new height. The dialog may be gone by then.
        QTimer::singleShot(0, this, [self = QPointer<CreateTableDialog>(this)] {
            if (self)
                self->bringIntoView(self->m_errorBox);
        });
    }
}

// submit() calls this in pairs around the add. While busy, neither Close nor the dialog's own
// close button reacts, and m_busy makes a second submit() return at once.
void CreateTableDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setLoading(busy);
    m_closeButton->setEnabled(!busy);
    closeButton()->setEnabled(!busy);
    setDismissible(false);
}

void CreateTableDialog::submit()
{
    if (m_busy)
        return;
    // Both fields are validated before either result is tested; joined with && in one condition, a
    // wrong name would leave the timer unchecked.
    const bool nameOk = m_name->validate();
    const bool timerOk = m_timer->validate();
    if (!nameOk || !timerOk)
        return;
    const QString name = m_name->text().trimmed();
    // Names are compared trimmed and in lower case, so "table 05" collides with an existing "Table
    // 05". The provider is given the name as typed, only trimmed.
    const QString key = name.toLower();
    if (m_tables) {
        for (const TableModel &table : m_tables->tables()) {
            if (table.tableName().trimmed().toLower() == key) {
                setError(QLatin1Char('\'') + name + tr("' already exists"));
                return;
            }
        }
    }
    // Takes away the message of an earlier attempt before the new one starts.
    setError({});
    setBusy(true);
    const int minutes = m_timer->text().trimmed().toInt();
    // Without a provider the duplicate check above is skipped, and the empty value here leads to
    // the same message as a failed add.
    const auto added = m_tables ? m_tables->addTable(name, minutes) : std::nullopt;
    setBusy(false);
    if (!added) {
        setError(tr("Could not add the table. Please try again."));
        return;
    }
    accept();
}

// The dialog can be destroyed with its parent while the coroutine waits, so the QPointer is tested
// before deleteLater(). The result code is dropped: the caller is not told whether a table was
// added.
QCoro::Task<> CreateTableDialog::present(QWidget *parent, TableProvider *tables)
{
    QPointer<CreateTableDialog> dialog = new CreateTableDialog(parent, tables);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
