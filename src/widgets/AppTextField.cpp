/*
 * Stacks a label, an input and an error line, and passes the input's signals on as its own.
 * validate() switches on checking for good; after that each text change runs the validator before
 * textChanged goes out, so a listener finds errorText() up to date. Messages from the validator
 * and from outside share setErrorText(). Theme changes go through restyle(), focus changes only
 * through refreshIcons().
 */
#include "widgets/AppTextField.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

AppTextField::AppTextField(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_errorLabel(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    m_edit->setObjectName(QStringLiteral("fieldInput"));
    m_errorLabel->setObjectName(QStringLiteral("fieldError"));
    m_label->hide();
    m_errorLabel->hide();
    m_errorLabel->setWordWrap(true);
    // With a buddy set, an "&" in the label's text marks a shortcut key that focuses the input.
    m_label->setBuddy(m_edit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_errorLabel);
    setFocusProxy(m_edit);

    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_validating && m_validator)
            setErrorText(m_validator(text));
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_inputAction == InputAction::Done)
            emit submitted();
        else
            focusNextChild();
    });
    connect(m_edit, &QLineEdit::editingFinished, this, &AppTextField::editingComplete);
    connect(&AppTheme::instance(), &AppTheme::changed, this, &AppTextField::restyle);
    // A virtual call in a constructor runs this class's version, so a subclass that overrides
    // restyle() or refreshIcons() has to style its own parts in its own constructor.
    restyle();
}

// The input outlives this part of the object while QWidget deletes its children;
// a focused input then reports editingFinished and focus-out to a half-destroyed field.
AppTextField::~AppTextField()
{
    m_edit->removeEventFilter(this);
    disconnect(m_edit, nullptr, this, nullptr);
}

void AppTextField::setLabel(const QString &label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
}

QString AppTextField::label() const
{
    return m_label->text();
}

void AppTextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void AppTextField::setPrefixIcon(std::optional<AppIcons::Name> icon)
{
    m_prefixIcon = icon;
    if (!icon) {
        // Deleting the action also takes it out of the input. The pointer must be cleared, since
        // refreshIcons() tests it on each focus and theme change.
        delete m_prefixAction;
        m_prefixAction = nullptr;
        return;
    }
    if (!m_prefixAction)
        m_prefixAction = m_edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    refreshIcons();
}

// Does not check the present text: a message already shown stays until the next change or
// validate().
void AppTextField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

QString AppTextField::text() const
{
    return m_edit->text();
}

void AppTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

bool AppTextField::validate()
{
    m_validating = true;
    // Without a validator this clears any message, including one set from outside, and the field
    // passes.
    setErrorText(m_validator ? m_validator(m_edit->text()) : QString());
    return m_error.isEmpty();
}

void AppTextField::setErrorText(const QString &error)
{
    // isVisible() is false while the window is not shown, so an unchanged error may run through
    // the rest again, with the same result.
    if (error == m_error && m_errorLabel->isVisible() == !error.isEmpty())
        return;
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    m_edit->setProperty("error", !error.isEmpty());
    // Qt does not re-evaluate style sheet rules that select on a property when the property
    // changes; unpolish and polish make it do so.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QAction *AppTextField::addTrailingAction(const QIcon &icon)
{
    return m_edit->addAction(icon, QLineEdit::TrailingPosition);
}

bool AppTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshIcons();
    return QWidget::eventFilter(watched, event);
}

void AppTextField::refreshIcons()
{
    if (m_prefixAction && m_prefixIcon) {
        const AppColorScheme &c = AppTheme::colors();
        m_prefixAction->setIcon(AppIcons::icon(*m_prefixIcon, m_edit->hasFocus() ? c.primary : c.textSecondary));
    }
}

void AppTextField::restyle()
{
    const AppColorScheme &c = AppTheme::colors();
    AppTextStyles::labelOf(c).applyTo(m_label);
    m_errorLabel->setFont(AppTextStyles::font(12));
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    // The icons are drawn in a fixed colour, so a theme change has to draw them anew.
    refreshIcons();
}
