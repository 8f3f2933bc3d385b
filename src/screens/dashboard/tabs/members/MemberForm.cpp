/*
 * Holds the checks and widget pieces the member dialogs build on. The phone checks let an empty
 * number through, while the form helpers leave the last step, placing the field or the body, to
 * the caller.
 */
#include "screens/dashboard/tabs/members/MemberForm.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/AppDialog.h"
#include "widgets/AppPhoneField.h"
#include "widgets/PhoneCountry.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace memberForm {

// Counts ASCII 0 to 9 only, so spaces, "+" and digits of other scripts do not count.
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
    // Twelve is the 92 plus ten national digits: "+92300123456" has eleven and is too short.
    return digitCount(fullPhone) < 12;
}

QString phoneProblem(const QString &region, const QString &national)
{
    if (digitCount(national) == 0)
        return {};
    // Pakistan's numbers keep the form's own wording (ten digits after +92).
    if (region == QLatin1String("PK"))
        return AppPhoneField::validatePk(national);
    return PhoneCountry::problem(region, national);
}

QLabel *text(const QString &value, int px, int weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, QFont::Weight(weight)));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    label->setWordWrap(true);
    return label;
}

QVBoxLayout *startForm(AppDialog *dialog, const QString &title)
{
    dialog->setTitle(title);
    dialog->setCloseButtonVisible(true);
    dialog->setMaxWidth(460);
    // The body has no parent until the caller passes it to setContent(); callers reach it through
    // layout->parentWidget().
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    return layout;
}

// Adds only the label to the layout; the caller must add the field itself right afterwards.
void addNameField(QVBoxLayout *layout, AppFormField *name)
{
    QWidget *body = layout->parentWidget();
    layout->addWidget(new FieldLabel(QObject::tr("FULL NAME"), body));
    name->setParent(body);
    name->setObjectName(QStringLiteral("nameField"));
    name->setLeadingIcon(AppIcons::Name::Person);
    name->setHint(QObject::tr("e.g. Ali Ahmed"));
    name->lineEdit()->setMaxLength(100);
}

} // namespace memberForm
