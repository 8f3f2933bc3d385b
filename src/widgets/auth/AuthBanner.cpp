/*
 * Shows a message in a red or green box whose look is settled at construction by its kind.
 * Afterwards setText() changes both the words and the visibility, and text() reads the words back
 * from the label, so no second copy has to be kept in step.
 */
#include "widgets/auth/AuthBanner.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/auth/AuthStyle.h"

#include <QHBoxLayout>
#include <QLabel>

AuthBanner::AuthBanner(Kind kind, QWidget *parent)
    : QFrame(parent)
    , m_kind(kind)
{
    const bool error = kind == Kind::Error;
    setObjectName(error ? QStringLiteral("errorBanner") : QStringLiteral("successBanner"));
    const QColor fill = error ? QColor(0xFE, 0xF2, 0xF2) : QColor(0xEC, 0xFD, 0xF5);
    const QColor line = error ? QColor(0xFE, 0xCA, 0xCA) : QColor(0xA7, 0xF3, 0xD0);
    const QColor ink = error ? QColor(0xB9, 0x1C, 0x1C) : QColor(0x06, 0x5F, 0x46);
    // The selector is built from the object name, so the name must be set before this.
    setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 10px; }")
                      .arg(objectName(), fill.name(), line.name()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *icon = AuthStyle::icon(error ? AppIcons::Name::AlertCircle : AppIcons::Name::CheckCircle, ink, 18, this);
    // Keeps the icon beside the first line when the text takes several.
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text = AuthStyle::label(QString(), AppTextStyles::font(13, QFont::Medium), ink, this);
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    // Matches the empty text the label starts with.
    hide();
}

QString AuthBanner::text() const
{
    return m_text->text();
}

void AuthBanner::setText(const QString &text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}
