#pragma once

#include "ServiceConfig.h"

#include <QDateTime>
#include <QString>

#include <functional>

class Database;
namespace crypto {
class SecretKey;
}

// What every part of the service shares: settings, the database, the PIN key and the clock.
class ServiceContext
{
public:
    ServiceContext(const ServiceConfig &config, Database &db, const crypto::SecretKey &key)
        : config(config)
        , db(db)
        , key(key)
    {}

    const ServiceConfig &config;
    Database &db;
    const crypto::SecretKey &key;
    // Read by every thread that answers requests: set before the service listens.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    QString publicUrl; // resolved once the port is known, before any request is taken

    QDateTime now() const { return clock().toUTC(); }
    // Record timestamps: UTC, ISO-8601 with milliseconds.
    QString timestamp() const { return now().toString(Qt::ISODateWithMs); }
    // Ledger dates are shown to the club as written, so they are in the club's local time.
    QString localTime() const { return now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
};
