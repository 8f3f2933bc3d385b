#pragma once

#include "core/models/PriceListModel.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the pricing tab without its screen: the game types offered,
// the billing type's shown and stored forms, the price input, and the search.
namespace PricingRules {

// "1 Ball" … "Century", in the order the form offers them.
const QStringList &gameTypes();

// The billing types as the form shows them, in the language of the screens.
QString fixedDisplay();
QString perMinuteDisplay();
const QStringList &rateDisplayNames();

// "Per Minute" → "per_minute"; anything else → "fixed".
QString toApiRateType(const QString &display);
// "per_minute" → "Per Minute"; anything else (none included) → "Fixed (Full Game)".
QString toDisplayRate(const QString &stored);

// The game types other rules already use (every rule but `editingId`).
QStringList usedGameTypes(const QList<PriceListModel> &rules, std::optional<qint64> editingId);
// How the form lists a type: used ones get " (Already Added)".
QString itemText(const QString &gameType, bool used);

// What the price field holds: digits, at most one point, at most two digits after it.
const QRegularExpression &priceInput();
// The highest price a rule takes, as every money field of the program.
inline constexpr double kMaxPrice = 10'000'000;
// The price text as saved: a decimal number (empty or a lone point is 0). None when
// it cannot be read as one, or is above kMaxPrice: such a rule would bill nothing
// or a sum no bill can carry, and the service would refuse every game on it.
std::optional<double> parsePrice(const QString &text);
// Why the price text cannot be saved; empty when it can.
QString priceError(const QString &text);
// A cost with exactly two decimals ("150.00").
QString priceText(double cost);

// The rules whose game type contains the search (any letter case); an empty
// search shows them all. The list's order is kept.
QList<PriceListModel> filter(const QList<PriceListModel> &rules, const QString &search);

} // namespace PricingRules
