#pragma once

#include "core/models/GameProduct.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

// One game played on one table. Games are read leniently: rows written by older
// builds or sent by the service with loose types still load, never failing.
class GameModel
{
public:
    struct Fields
    {
        std::optional<qint64> id;
        std::optional<qint64> serverId;
        qint64 tableId = 0;
        qint64 snookerClubId = 0;
        std::optional<QString> memberIdsRaw; // JSON text, e.g. "[3]"
        std::optional<QString> productsRaw; // JSON text of GameProduct objects
        QString gameType;
        QString playerMode; // "Single" or "Double"
        std::optional<QString> startTime; // "yyyy-MM-dd HH:mm:ss", local
        std::optional<QString> endTime; // absent while the game runs
        double pricePerMinute = 0; // the game's rate
        std::optional<double> totalPrice;
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        int isSynced = 0;
        QString status = QStringLiteral("unpaid");
        std::optional<QString> paymentMode; // "cash" or "khata" once paid
        std::optional<qint64> ticketId; // shared by games settled together

        bool operator==(const Fields &) const = default;
    };

    // The replaceable fields; an empty member keeps the current value.
    struct Changes
    {
        std::optional<qint64> id;
        std::optional<QString> memberIdsRaw;
        std::optional<QString> productsRaw;
        std::optional<QString> startTime;
        std::optional<QString> endTime;
        std::optional<double> totalPrice;
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        std::optional<int> isSynced;
        std::optional<QString> status;
    };

    GameModel();
    // Copies share the fields; a move copies too, so that no record is ever
    // left without fields.
    GameModel(const GameModel &) = default;
    GameModel &operator=(const GameModel &) = default;
    explicit GameModel(Fields fields)
        : m_fields(std::make_shared<const Fields>(std::move(fields)))
    {}

    static GameModel fromJson(const QVariantMap &map);

    // The keys of a game's map, in a fixed order, so that a source that has the
    // values at hand (a database row) can skip building the map.
    static constexpr int kKeyCount = 18;
    using Values = std::array<QVariant, kKeyCount>;
    static const std::array<QString, kKeyCount> &keys();
    // As fromJson, from the values in the order of keys(); an invalid QVariant
    // stands for a missing key.
    static GameModel fromValues(const Values &values);
    // "id" only when present, so an insert lets the database pick one; the list
    // columns as "[]" when absent.
    QVariantMap toJson() const;
    GameModel copyWith(const Changes &changes) const;

    // JSON texts for the "member_ids" and "products" columns.
    static QString encodeMemberIds(const QList<qint64> &memberIds);
    static QString encodeProducts(const QList<GameProduct> &products);

    std::optional<qint64> id() const { return m_fields->id; }
    std::optional<qint64> serverId() const { return m_fields->serverId; }
    qint64 tableId() const { return m_fields->tableId; }
    qint64 snookerClubId() const { return m_fields->snookerClubId; }
    std::optional<QString> memberIdsRaw() const { return m_fields->memberIdsRaw; }
    std::optional<QString> productsRaw() const { return m_fields->productsRaw; }
    QString gameType() const { return m_fields->gameType; }
    QString playerMode() const { return m_fields->playerMode; }
    std::optional<QString> startTime() const { return m_fields->startTime; }
    std::optional<QString> endTime() const { return m_fields->endTime; }
    double pricePerMinute() const { return m_fields->pricePerMinute; }
    std::optional<double> totalPrice() const { return m_fields->totalPrice; }
    std::optional<QString> createdAt() const { return m_fields->createdAt; }
    std::optional<QString> updatedAt() const { return m_fields->updatedAt; }
    int isSynced() const { return m_fields->isSynced; }
    QString status() const { return m_fields->status; }
    std::optional<QString> paymentMode() const { return m_fields->paymentMode; }
    std::optional<qint64> ticketId() const { return m_fields->ticketId; }

    // Derived from the stored texts; unreadable JSON gives empty lists.
    QList<qint64> memberIdsList() const;
    QList<GameProduct> productsList() const;
    bool hasMembers() const { return !memberIdsList().isEmpty(); }
    bool hasProducts() const { return !productsList().isEmpty(); }
    // Seconds from start to end; none while running or when a time does not parse.
    std::optional<qint64> duration() const;
    QString durationDisplay() const;

    bool operator==(const GameModel &other) const { return m_fields == other.m_fields || *m_fields == *other.m_fields; }

private:
    // Records are immutable, so copies share one set of fields: a club's game list
    // runs to hundreds of thousands, and copying it then costs a pointer per game
    // instead of every text of every game.
    std::shared_ptr<const Fields> m_fields;
};
