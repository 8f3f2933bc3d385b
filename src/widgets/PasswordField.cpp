/*
 * Extends AppTextField with a trailing action that switches between hidden and readable text.
 * m_hidden is the state; setTextHidden keeps the echo mode, the icon and the signal in step with
 * it, and the overridden refresh hooks redraw the icon after the base class has done its part.
 */
#include "widgets/PasswordField.h"

#include "core/theme/AppTheme.h"

#include <QAction>
#include <QLineEdit>

PasswordField::PasswordField(QWidget *parent)
    : AppTextField(parent)
    , m_toggle(addTrailingAction(QIcon()))
{
    m_toggle->setObjectName(QStringLiteral("passwordToggle"));
    setPrefixIcon(AppIcons::Name::Lock);
    setHint(QStringLiteral("••••••••"));
    // Set directly, because m_hidden starts as true and setTextHidden(true) would return without
    // doing anything.
    lineEdit()->setEchoMode(QLineEdit::Password);
    connect(m_toggle, &QAction::triggered, this, [this] { setTextHidden(!m_hidden); });
    refreshToggle();
}

void PasswordField::setTextHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    lineEdit()->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    refreshToggle();
    emit textHiddenChanged(hidden);
}

void PasswordField::restyle()
{
    AppTextField::restyle();
    refreshToggle();
}

void PasswordField::refreshIcons()
{
    AppTextField::refreshIcons();
    refreshToggle();
}

// The icon shows what a press will do, so hidden text gets the open eye. Its colour follows the
// focus of the line edit.
void PasswordField::refreshToggle()
{
    m_toggle->setIcon(
        AppIcons::icon(m_hidden ? AppIcons::Name::Eye : AppIcons::Name::EyeOff,
                       lineEdit()->hasFocus() ? AppTheme::colors().primary : AppTheme::colors().textSecondary));
    m_toggle->setToolTip(m_hidden ? tr("Show password") : tr("Hide password"));
}
