#pragma once

#include <QString>

#include <functional>
#include <optional>

// Field checks of the sign-in forms. Each returns nothing when the value is
// acceptable, otherwise the message shown under the field. A null QString counts
// as an absent value.
class Validators
{
public:
    using Check = std::function<std::optional<QString>(const QString &)>;

    Validators() = delete;

    static std::optional<QString> required(const QString &value);
    static std::optional<QString> email(const QString &value);
    static std::optional<QString> password(const QString &value);

    // The confirmation field compares with whatever the other password field holds
    // at the moment of the check, not when the form was built.
    static Check confirmPassword(std::function<QString()> otherText);
    static std::optional<QString> confirmPassword(const QString &otherText, const QString &value);
};
