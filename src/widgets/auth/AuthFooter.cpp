/*
 * A label that gives itself its text, font and colour at construction; footerText() is static, so
 * it can be called before the QLabel base exists.
 */
#include "widgets/auth/AuthFooter.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"

AuthFooter::AuthFooter(const AppColorScheme &colors, QWidget *parent)
    : QLabel(footerText(), parent)
{
    setObjectName(QStringLiteral("authFooter"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(AppTextStyles::font(12));
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textSecondary.name()));
}

QString AuthFooter::footerText()
{
    return tr("Authorized Personnel Only. © Tavrel club management software.");
}
