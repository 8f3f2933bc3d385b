/*
 * Provides the shared frame and submit cycle of the record forms. A derived form adds its fields
 * to the body, then calls finishForm(), which installs the body and creates the buttons. The
 * submit button and Return both lead to the derived submit(), which checks its input with passes()
 * and goes on to saveResult(). That last step uses the handler run() put in m_save, so the form
 * has to be opened through run().
 */
#include "screens/dashboard/tabs/RecordFormDialog.h"

#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

RecordFormDialog::RecordFormDialog(QWidget *parent)
    : AppDialog(parent)
    , m_body(new QWidget)
    , m_layout(new QVBoxLayout(m_body))
{
    setCloseButtonVisible(true);
    setMaxWidth(480);
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setSpacing(14);
}

double RecordFormDialog::numberFrom(const QString &text)
{
    // Empty text or a lone "." fails to parse and gives 0, while " 12.50 " gives 12.5. A caller
    // that must tell a typed 0 from bad input has to look at the text itself.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

QWidget *RecordFormDialog::captioned(const QString &caption, QWidget *field, QWidget *parent)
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

void RecordFormDialog::addPair(const QString &leftCaption, QWidget *left, const QString &rightCaption, QWidget *right)
{
    auto *row = new QWidget(m_body);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->addWidget(captioned(leftCaption, left, row), 0, 0, Qt::AlignTop);
    grid->addWidget(captioned(rightCaption, right, row), 0, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_layout->addWidget(row);
}

void RecordFormDialog::makeMoneyField(AppFormField *field)
{
    field->setLeadingPixmap([](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Coin, c, 18); });
    field->setHint(QStringLiteral("0.00"));
    // Digits, at most one point and two decimals; the length keeps the number
    // readable (anything above the bound is refused with a message, not cut).
    field->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")), field->lineEdit()));
    // The point counts too: 999999999.99 is exactly 12 characters.
    field->lineEdit()->setMaxLength(12);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void RecordFormDialog::finishForm(const QString &submitText, std::initializer_list<AppFormField *> fields)
{
    setContent(m_body);
    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_submit = addPrimaryButton(submitText);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // submit() is virtual, so this connection runs the derived form's version.
    connect(m_submit, &QAbstractButton::clicked, this, &RecordFormDialog::submit);
    for (AppFormField *field : fields)
        connect(field, &AppFormField::returnPressed, this, &RecordFormDialog::submit);
}

bool RecordFormDialog::passes(std::initializer_list<std::pair<AppFormField *, QString>> errors)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    bool any = false;
    // The loop does not stop at the first error: every listed field is set, so a message from an
    // earlier attempt disappears once its field is valid.
    for (const auto &[field, error] : errors) {
        field->setErrorText(error);
        any = any || !error.isEmpty();
    }
    if (any) {
        refit();
        // Fits once more on the next turn of the event loop, when layout changes posted by the new
        // messages have had a chance to run. With this as context, the call is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, this, &RecordFormDialog::refit);
    }
    return !any;
}

void RecordFormDialog::saveResult()
{
    saveAndClose(m_submit, m_save);
}

void RecordFormDialog::refit()
{
    // Old and new size are equal: the event exists only to run the base class's resize handling
    // again.
    QResizeEvent event(size(), size());
    AppDialog::resizeEvent(&event);
}
