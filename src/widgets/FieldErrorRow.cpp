/*
 * Shows or hides an error line under a form field and supplies the state colours for the field's
 * box. setError controls text and visibility, while restyle applies the font, colour and icon. The
 * static helpers use no row state, so a field can call them independently.
 */
#include "widgets/FieldErrorRow.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/AppIcons.h"

#include <QHBoxLayout>
#include <QLabel>

FieldErrorRow::FieldErrorRow(const QString &labelName, QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_label(new QLabel(this))
{
    m_label->setObjectName(labelName);
    m_label->setWordWrap(true);
    // An explicit hide keeps the row hidden when its parent is shown, until setError makes it
    // visible.
    hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(4);
    // Top alignment keeps the icon beside the first line when a long message wraps.
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
}

void FieldErrorRow::setError(const QString &error)
{
    m_label->setText(error);
    setVisible(!error.isEmpty());
}

// The constructor sets no icon or colour, so the owner has to call this before the first message
// and again after a theme change.
void FieldErrorRow::restyle()
{
    const AppColorScheme &c = AppTheme::colors();
    m_label->setFont(AppTextStyles::font(11));
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    m_icon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, c.error, 13, devicePixelRatioF()));
}

// An error takes precedence over focus, so a focused field with an error keeps the error outline.
// Its fill and ink then come from AppColors and not from the given scheme.
FieldErrorRow::Tone FieldErrorRow::toneOf(const AppColorScheme &c, bool error, bool focused)
{
    return {.outline = error     ? c.error
                       : focused ? c.primary
                                 : c.border,
            .fill = error ? AppColors::errorFill : c.inputFill,
            .ink = error ? AppColors::darkSlate : c.textPrimary};
}

// The line edit is transparent and borderless, so the fill and outline of the surrounding box
// show.
QString FieldErrorRow::inputStyle(const QColor &ink)
{
    return QStringLiteral("QLineEdit { background: transparent; border: none; min-height: 0px;"
                          " padding: 0px; font-size: 15px; color: %1; }")
        .arg(ink.name());
}
