#pragma once

#include "core/models/ReceiptPaymentMode.h"
#include "core/models/SelectedCanteenItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Everything a printed session receipt shows; the printer keeps no state of its
// own. Fields are in the order the print call has always taken them.
struct SessionReceiptInput
{
    QList<SelectedCanteenItem> canteenItems;
    QString clubAddress;
    QString clubName;
    QString clubPhone;
    QDateTime endTime;
    int gamesCount = 0;
    double chargedAmount = 0;
    // One map per game with "type", "mode", "cost", "start" and "end".
    QList<QVariantMap> games;
    std::optional<QString> logoUrl;
    ReceiptPaymentMode paymentMode = ReceiptPaymentMode::cash;
    QString customerName; // the member's name or "Walk-in Customer"
    QDateTime startTime;
    QString tableName;
};
