#pragma once

#include <QString>

#include <optional>

// How a settled game was paid: in cash at the counter or onto the member's khata.
enum class LocalPaymentMode { cash, khata };

inline QString toText(LocalPaymentMode mode)
{
    return mode == LocalPaymentMode::khata ? QStringLiteral("khata") : QStringLiteral("cash");
}

// Reads a stored payment mode ("cash" or "khata"); none for anything else.
inline std::optional<LocalPaymentMode> localPaymentModeFromText(const QString &text)
{
    if (text == QLatin1String("cash"))
        return LocalPaymentMode::cash;
    if (text == QLatin1String("khata"))
        return LocalPaymentMode::khata;
    return std::nullopt;
}
