#pragma once

#include "core/models/LocalPaymentMode.h"

// The payment line of a session receipt. Each receipt picks its own wording for
// the two modes; the stored form is the same as the settlement's.
enum class ReceiptPaymentMode { cash, khata };

inline QString toText(ReceiptPaymentMode mode)
{
    return mode == ReceiptPaymentMode::khata ? QStringLiteral("khata") : QStringLiteral("cash");
}

inline std::optional<ReceiptPaymentMode> receiptPaymentModeFromText(const QString &text)
{
    if (text == QLatin1String("cash"))
        return ReceiptPaymentMode::cash;
    if (text == QLatin1String("khata"))
        return ReceiptPaymentMode::khata;
    return std::nullopt;
}

inline ReceiptPaymentMode toReceiptPaymentMode(LocalPaymentMode mode)
{
    return mode == LocalPaymentMode::khata ? ReceiptPaymentMode::khata : ReceiptPaymentMode::cash;
}
