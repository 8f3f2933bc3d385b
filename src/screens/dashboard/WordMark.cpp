/*
 * Shows the two-coloured name as rich text in a single label, with both colours read once, at
 * construction.
 */
#include "screens/dashboard/WordMark.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

WordMark::WordMark(int pixelSize, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("wordMark"));
    setFont(AppTextStyles::font(pixelSize, QFont::Bold));
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<span style=\"color:%1\">Tav</span><span style=\"color:%2\">rel</span>")
                .arg(AppColors::darkSlate.name(), AppTheme::colors().primary.name()));
    // Given in plain letters because the label's own text holds markup.
    setAccessibleName(QStringLiteral("Tavrel"));
}
