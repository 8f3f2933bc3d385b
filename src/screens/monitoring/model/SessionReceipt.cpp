/*
 * Turns a settled session into what the receipt shows and the printer takes. printInput() combines
 * the stored session with the club's settings, using the static helpers for name and logo
 * fallbacks.
 */
#include "screens/monitoring/model/SessionReceipt.h"

#include "core/AppConfig.h"
#include "core/format/Money.h"

double SessionReceipt::canteenTotal() const
{
    // Summing integer paisa keeps floating-point error from building up across lines; the
    // conversion to rupees happens once.
    qint64 paisa = 0;
    for (const SelectedCanteenItem &item : canteenItems)
        paisa += money::linePaisa(item.product.cost(), item.quantity);
    return money::toRupees(paisa);
}

QString SessionReceipt::customerName() const
{
    return member ? member->name() : QStringLiteral("Walk-in Customer");
}

QString SessionReceipt::clubNameOf(const ClubSettingsModel &club)
{
    return club.clubName().isEmpty() ? QStringLiteral("Tavrel") : club.clubName();
}

std::optional<QString> SessionReceipt::logoUrlOf(const ClubSettingsModel &club)
{
    // A missing logo and one of only spaces both end as an empty path, so neither yields an
    // address.
    const QString path = club.logo().value_or(QString()).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return AppConfig::current().serviceBaseUrl + QStringLiteral("/storage/") + path;
}

SessionReceiptInput SessionReceipt::printInput(const ClubSettingsModel &club) const
{
    // Designated initializers must follow the declaration order of SessionReceiptInput's fields.
    return SessionReceiptInput{
        .canteenItems = canteenItems,
        .clubAddress = club.address(),
        .clubName = clubNameOf(club),
        .clubPhone = club.phone(),
        .endTime = endTime,
        .gamesCount = gamesCount,
        .chargedAmount = chargedAmount,
        .games = games,
        .logoUrl = logoUrlOf(club),
        .paymentMode = paymentMode,
        .customerName = customerName(),
        .startTime = startTime,
        .tableName = tableName,
    };
}
