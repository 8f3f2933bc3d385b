#pragma once

#include <QList>
#include <QString>

#include <optional>

// SQL of the "stock_changes" table: every move of a product's stock made on this
// counter (a sale into a game, a receipt, a correction), each with its own key,
// waiting ('pending') until the service has booked it ('sent'), or 'refused'
// with the service's reason. products.quantity shows the service's last stock
// plus the pending moves; the caller writes both in one transaction.
class StockChangeDao
{
public:
    struct Change
    {
        qint64 id = 0;
        qint64 productId = 0;
        QString kind; // "sale", "receipt", "correction"
        int quantity = 0; // the signed move: a sale takes stock out (−)
        std::optional<qint64> gameId;
        QString idempotencyKey;
    };

    static StockChangeDao &instance();

    // A new pending move; its key names the row ("stock_change" and the row id).
    qint64 add(qint64 productId, const QString &kind, int quantity, std::optional<qint64> gameId = std::nullopt) const;
    // Pending moves, oldest first.
    QList<Change> pending() const;
    // The sum of a product's pending moves: what the shown stock holds beyond the service's.
    qint64 pendingSum(qint64 productId) const;
    void markSent(qint64 id) const;
    void markRefused(qint64 id, const QString &reason) const;
    // Every move of the product, oldest first, whatever its state.
    QList<Change> forProduct(qint64 productId) const;

    StockChangeDao(const StockChangeDao &) = delete;
    StockChangeDao &operator=(const StockChangeDao &) = delete;

private:
    StockChangeDao() = default;
};
