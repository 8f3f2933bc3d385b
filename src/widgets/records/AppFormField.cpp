/*
 * Builds one form input from a box, an optional leading icon or text, a line edit and an error
 * row, and keeps their look in step with its state. Setters that affect the colours store the
 * change and call restyle, which works from the error text, the focus and the current theme. Focus
 * and theme changes reach restyle through the event filter and AppTheme's signal. The text itself
 * is held only by the line edit, whose change and return signals are passed on.
 */
#include "widgets/records/AppFormField.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/FieldErrorRow.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AppFormField::AppFormField(QWidget *parent)
    : QWidget(parent)
    , m_box(new QFrame(this))
    , m_leading(new QLabel(m_box))
    , m_edit(new QLineEdit(m_box))
    , m_errorRow(new FieldErrorRow(QStringLiteral("formFieldError"), this))
{
    setObjectName(QStringLiteral("appFormField"));
    m_box->setObjectName(QStringLiteral("formFieldBox"));
    m_leading->setObjectName(QStringLiteral("formFieldLeading"));
    m_leading->hide();
    m_edit->setObjectName(QStringLiteral("formFieldInput"));
    m_edit->setFrame(false);

    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(12, 0, 12, 0);
    boxLayout->setSpacing(10);
    boxLayout->addWidget(m_leading);
    boxLayout->addWidget(m_edit, 1);
    m_box->setFixedHeight(48);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_box);
    layout->addWidget(m_errorRow);
    setFocusProxy(m_edit);

    m_edit->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so filling the field from code
    // leaves a shown error in place.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        if (!m_error.isEmpty())
            setErrorText(QString());
    });
    connect(m_edit, &QLineEdit::textChanged, this, &AppFormField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &AppFormField::returnPressed);
    connect(&AppTheme::instance(), &AppTheme::changed, this, &AppFormField::restyle);
    restyle();
}

// A focused input reports focus-out to a half-destroyed owner otherwise.
AppFormField::~AppFormField()
{
    // The input is deleted in QWidget's destructor, after m_error and m_icon are gone, so a late
    // event or signal from it would run restyle on destroyed members.
    m_edit->removeEventFilter(this);
    disconnect(m_edit, nullptr, this, nullptr);
}

void AppFormField::setLeadingIcon(AppIcons::Name icon)
{
    // The pixel ratio is read when the lambda runs, so each restyle draws the icon for the ratio
    // in force then.
    setLeadingPixmap(
        [this, icon](const QColor &color) { return AppIcons::pixmap(icon, color, 18, devicePixelRatioF()); });
}

void AppFormField::setLeadingPixmap(std::function<QPixmap(const QColor &)> draw)
{
    m_icon = std::move(draw);
    m_leadingText.clear();
    m_leading->setVisible(bool(m_icon));
    restyle();
}

void AppFormField::setLeadingText(const QString &text)
{
    // Icon and text exclude each other: restyle tries m_icon first, so a leftover function would
    // replace the new text with its pixmap.
    m_icon = nullptr;
    m_leadingText = text;
    m_leading->setText(text);
    m_leading->setVisible(!text.isEmpty());
    restyle();
}

void AppFormField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void AppFormField::setTrailingText(const QString &text)
{
    // The label is made on the first call and reused afterwards; the cast relies on the
    // constructor having given the box a QHBoxLayout.
    if (!m_trailing) {
        m_trailing = new QLabel(m_box);
        m_trailing->setObjectName(QStringLiteral("formFieldTrailing"));
        m_trailing->setFont(AppTextStyles::font(13, QFont::Medium));
        m_trailing->setStyleSheet(
            QStringLiteral("color: %1; background: transparent; border: none;").arg(AppColors::mutedSlate.name()));
        static_cast<QHBoxLayout *>(m_box->layout())->addWidget(m_trailing);
    }
    m_trailing->setText(text);
    m_trailing->setVisible(!text.isEmpty());
}

QString AppFormField::text() const
{
    return m_edit->text();
}

void AppFormField::setText(const QString &text)
{
    m_edit->setText(text);
}

void AppFormField::setErrorText(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    m_errorRow->setError(error);
    restyle();
}

bool AppFormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        restyle();
    return QWidget::eventFilter(watched, event);
}

void AppFormField::restyle()
{
    const AppColorScheme &c = AppTheme::colors();
    const bool error = !m_error.isEmpty();
    const bool focused = m_edit->hasFocus();
    const auto [outline, fill, ink] = FieldErrorRow::toneOf(c, error, focused);
    // An error outranks focus: a focused field with an error takes c.error, not c.primary.
    const QColor accent = error ? c.error : focused ? c.primary : c.textSecondary;
    // QLabel derives from QFrame, so the object name in the selector keeps this border off the
    // labels inside the box.
    m_box->setStyleSheet(
        QStringLiteral("QFrame#formFieldBox { background-color: %1; border: %2px solid %3;"
                       " border-radius: 12px; }")
            .arg(fill.name(), focused || error ? QStringLiteral("1.5") : QStringLiteral("1"), outline.name()));
    m_edit->setStyleSheet(FieldErrorRow::inputStyle(ink));
    if (m_icon) {
        m_leading->setPixmap(m_icon(accent));
        m_leading->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    } else if (!m_leadingText.isEmpty()) {
        m_leading->setFont(AppTextStyles::font(14, QFont::DemiBold));
        m_leading->setStyleSheet(
            QStringLiteral("color: %1; background: transparent; border: none;").arg(accent.name()));
    }
    m_errorRow->restyle();
}
