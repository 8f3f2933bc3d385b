#include "core/validators/Validators.h"

#include <QRegularExpression>

namespace {

// \w is ASCII-only here (no Unicode properties), as the service expects. \z rather
// than $: $ would also accept a trailing line break.
const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}\\z"));
    return pattern;
}

constexpr qsizetype kMinPasswordLength = 6;

} // namespace

std::optional<QString> Validators::required(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("This field is required");
    return std::nullopt;
}

std::optional<QString> Validators::email(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("Email is required");
    // Checked as typed: stray blanks around the address make it invalid here, the
    // login trims before sending.
    if (!emailPattern().match(value).hasMatch())
        return QStringLiteral("Enter a valid email");
    return std::nullopt;
}

std::optional<QString> Validators::password(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("Password is required");
    if (value.size() < kMinPasswordLength)
        return QStringLiteral("Password must be at least 6 characters");
    return std::nullopt;
}

Validators::Check Validators::confirmPassword(std::function<QString()> otherText)
{
    return [otherText = std::move(otherText)](const QString &value) {
        return confirmPassword(otherText ? otherText() : QString(), value);
    };
}

std::optional<QString> Validators::confirmPassword(const QString &otherText, const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("Confirm your password");
    if (value != otherText)
        return QStringLiteral("Passwords do not match");
    return std::nullopt;
}
