#include "screens/dashboard/tabs/members/MemberForm.h"

#include "core/theme/AppTextStyles.h"

#include <QLabel>

namespace memberForm {

int digitCount(const QString &text)
{
    int count = 0;
    for (const QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            ++count;
    return count;
}

bool isTooShort(const QString &fullPhone)
{
    if (fullPhone.isEmpty() || fullPhone == QLatin1String("+92"))
        return false;
    return digitCount(fullPhone) < 12;
}

QLabel *text(const QString &value, int px, int weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, QFont::Weight(weight)));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    label->setWordWrap(true);
    return label;
}

} // namespace memberForm
