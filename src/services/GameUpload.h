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

    qint64 tableId = 0;                // the local table id; the address carries it
    std::optional<QString> startTime;  // game time text, "2025-03-07 09:05:00"
    std::optional<double> totalPrice;  // sent as "game_total", 0 when absent
    QList<Product> products;
    QList<qint64> memberIds;
    QString gameType;
    QString playerMode;                // "Single" or "Double"
    double pricePerMinute = 0;
};
