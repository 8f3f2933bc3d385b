#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the service is told about a finished game (GameService::sendGameToServer).
// The game record fills it; new fields go here and into GameService::gameBody.
struct GameUpload
{
    // One canteen line sold into the game, written with the keys of the stored
    // game's "products" column.
    struct Product
    {
        qint64 productId = 0;
        QString name;
        int quantity = 0;
        double unitCost = 0;
        double totalCost = 0;
    };

    // The table the address carries: the service's id when refs is "service", else the
    // id an older counter's game came with.
    qint64 tableId = 0;
    std::optional<QString> startTime; // game time text, "2025-03-07 09:05:00"
    std::optional<double> totalPrice; // sent as "game_total", 0 when absent
    QList<Product> products;
    QList<qint64> memberIds;
    QString gameType;
    QString playerMode; // "Single" or "Double"
    double pricePerMinute = 0;

    // The settlement and the table: a game's record on the service is replaced by
    // what it was last sent, and the pull copies that back over synced local games,
    // so everything that can change after the start goes out as well.
    std::optional<QString> endTime; // absent while the game runs
    QString status = QStringLiteral("unpaid");
    std::optional<QString> paymentMode; // "cash" or "khata" once paid
    std::optional<qint64> ticketId;
    // The service's id once the game has been sent: a resend updates that record
    // instead of creating a second one.
    std::optional<qint64> serverId;
    // "service" when the table, the members and the canteen products are named by the
    // service's ids; none for an older counter's game sent back as it came.
    std::optional<QString> refs;
    // Sent as the "Idempotency-Key" header: a first send repeated after its answer
    // was lost gets the record the service already made, not a second game.
    QString idempotencyKey;
};
