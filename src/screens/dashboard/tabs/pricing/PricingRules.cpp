/*
 * Holds the pricing rules as plain functions over text and lists, with no widget involved. The
 * form takes its choices from here, checks the price with priceError() and reads it with
 * parsePrice(); the tab narrows its list with filter(). Apart from constants built on first use,
 * the functions keep no state.
 */
#include "screens/dashboard/tabs/pricing/PricingRules.h"

#include <QCoreApplication>
#include <QObject>

#include <cmath>

namespace PricingRules {

const QStringList &gameTypes()
{
    // Not translated, because these names are saved in the rules and compared with them.
    static const QStringList types{QStringLiteral("1 Ball"),  QStringLiteral("6 Ball"),  QStringLiteral("8 Ball"),
                                   QStringLiteral("10 Ball"), QStringLiteral("15 Ball"), QStringLiteral("Fifty"),
                                   QStringLiteral("Century")};
    return types;
}

QString fixedDisplay()
{
    return QCoreApplication::translate("PricingRules", "Fixed (Full Game)");
}

QString perMinuteDisplay()
{
    return QCoreApplication::translate("PricingRules", "Per Minute");
}

const QStringList &rateDisplayNames()
{
    static const QStringList names{fixedDisplay(), perMinuteDisplay()};
    return names;
}

QString toApiRateType(const QString &display)
{
    return display == perMinuteDisplay() ? QStringLiteral("per_minute") : QStringLiteral("fixed");
}

QString toDisplayRate(const QString &stored)
{
    return stored == QLatin1String("per_minute") ? perMinuteDisplay() : fixedDisplay();
}

QStringList usedGameTypes(const QList<PriceListModel> &rules, std::optional<qint64> editingId)
{
    QStringList used;
    for (const PriceListModel &rule : rules) {
        // A rule without an id never equals a given editingId, so its type counts as used.
        if (editingId && rule.id() == editingId)
            continue;
        if (!used.contains(rule.gameType()))
            used.append(rule.gameType());
    }
    return used;
}

QString itemText(const QString &gameType, bool used)
{
    return used ? gameType + QCoreApplication::translate("PricingRules", " (Already Added)") : gameType;
}

const QRegularExpression &priceInput()
{
    static const QRegularExpression pattern(QStringLiteral("\\d*(\\.\\d{0,2})?"));
    return pattern;
}

std::optional<double> parsePrice(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("."))
        return 0.0;
    // The input pattern can match an empty string, so unanchored it would find a match even in
    // "abc". Anchored, the whole text has to fit.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(priceInput().pattern()));
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The limit itself is allowed: 10000000 passes, 10000000.01 does not.
    if (!ok || !std::isfinite(value) || value < 0 || value > kMaxPrice)
        return std::nullopt;
    return value;
}

QString priceError(const QString &text)
{
    if (parsePrice(text))
        return {};
    // "10000001" reads as a number above the limit and gets the limit message; "12.345" reads as
    // one below it and gets the general one.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Four hundred nines read as infinity: still "too large" to the person who typed them.
    if ((ok && value > kMaxPrice) || (!ok && !text.trimmed().isEmpty() && text.trimmed().front().isDigit()))
        return QObject::tr("Price cannot exceed 10,000,000");
    return QObject::tr("Enter a valid price.");
}

QString priceText(double cost)
{
    // No thousands separators are written, so parsePrice() can read the text back.
    return QString::number(cost, 'f', 2);
}

QList<PriceListModel> filter(const QList<PriceListModel> &rules, const QString &search)
{
    const QString wanted = search.trimmed();
    // A search of blanks counts as empty. Otherwise "1" finds "1 Ball", "10 Ball" and "15 Ball".
    if (wanted.isEmpty())
        return rules;
    QList<PriceListModel> found;
    for (const PriceListModel &rule : rules)
        if (rule.gameType().contains(wanted, Qt::CaseInsensitive))
            found.append(rule);
    return found;
}

} // namespace PricingRules
