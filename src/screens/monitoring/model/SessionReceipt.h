#pragma once

#include "core/models/ClubSettingsModel.h"
#include "core/models/MemberModel.h"
#include "core/models/ReceiptPaymentMode.h"
#include "core/models/SelectedCanteenItem.h"
#include "services/printing/SessionReceiptInput.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The summary of a settled ticket that the session receipt and its print preview
// show. The settlement fills it in; the dialogs only read it.
struct SessionReceipt
{
    std::optional<MemberModel> member;
    QList<SelectedCanteenItem> canteenItems;
    QDateTime endTime;
    int gamesCount = 0;
    // One map per game with "type", "mode", "cost", "start" and "end".
    QList<QVariantMap> games;
    double chargedAmount = 0; // as confirmed, which may differ from the games' totals
    ReceiptPaymentMode paymentMode = ReceiptPaymentMode::cash;
    QDateTime startTime;
    QString tableName;

    // Sum of cost × quantity over the canteen items.
    double canteenTotal() const;
    // The member's name, or "Walk-in Customer".
    QString customerName() const;

    // The club name the receipt carries: the club's own, or "Tavrel" without one.
    static QString clubNameOf(const ClubSettingsModel &club);
    // The address of the club logo: the service base URL, "/storage/" and the
    // logo's path; nothing when the club has no logo.
    static std::optional<QString> logoUrlOf(const ClubSettingsModel &club);

    // What the printer is given for this session and club.
    SessionReceiptInput printInput(const ClubSettingsModel &club) const;
};
