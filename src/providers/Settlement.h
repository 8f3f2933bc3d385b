#pragma once

#include "core/models/LocalPaymentMode.h"
#include "core/models/MemberModel.h"

#include <QList>
#include <QString>

#include <optional>

// What the staff confirmed for one ticket: its games, the amount and how it is paid.
struct SettlementRequest
{
    std::optional<qint64> ticketId; // absent: the games are put on a new ticket first
    QList<qint64> gameIds; // used only when there is no ticket yet
    LocalPaymentMode mode = LocalPaymentMode::cash;
    std::optional<MemberModel> member; // whose khata is charged (khata only)
    double amount = 0;
};

// How a settlement ended. Only `settled` may lead to a receipt.
struct SettlementResult
{
    enum class Outcome {
        settled,
        // Another counter had settled these games first; its settlement stands and the
        // lists show it.
        settledElsewhere,
        // Nothing was stored: the ticket stays open to be settled again.
        failed,
    };
    Outcome outcome = Outcome::failed;
    std::optional<qint64> ticketId;
    QString failure; // why it failed, for the log
    // A khata settlement that failed left the member's balance as it was.
    bool khataNotCharged = false;

    bool settled() const { return outcome == Outcome::settled; }
};
