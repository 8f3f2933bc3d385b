/*
 * Upper-cases the caption once, at construction; text set later through the inherited setText is
 * shown as given.
 */
#include "widgets/records/FieldLabel.h"

#include "core/theme/AppTextStyles.h"

FieldLabel::FieldLabel(const QString &caption, QWidget *parent)
    : QLabel(caption.toUpper(), parent)
{
    setObjectName(QStringLiteral("fieldLabel"));
    setFont(AppTextStyles::font(11, QFont::Bold, 0.6));
    setStyleSheet(QStringLiteral("color: #64748B; background: transparent;"));
}
