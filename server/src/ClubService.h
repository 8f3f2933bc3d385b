#pragma once

#include "ServiceConfig.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AccountStore;
class Database;
struct Reply;
struct Request;

// The reference club service: the database, the key, the storage folder and the HTTP front,
// put together from one ServiceConfig. Tests run it in-process; main.cpp wraps it in a CLI.
class ClubService : public QObject
{
    Q_OBJECT
public:
    explicit ClubService(ServiceConfig config, QObject *parent = nullptr);
    ~ClubService() override;

    // Opens the database, the key and the storage folder. Nothing listens yet.
    bool open(QString *error);
    // Starts listening; the bound port (useful with port 0), 0 on failure.
    quint16 listen(QString *error);

    quint16 port() const { return m_port; }
    QString baseUrl() const;
    const ServiceConfig &config() const { return m_config; }

    // The UTC "now" of the service; tests move it to expire tokens. Set before listening: the
    // threads that answer requests call it.
    void setClock(std::function<QDateTime()> clock);

    // Removes the deletion marks older than the configured days; returns how many. Runs at
    // start and every hour while the service listens.
    int pruneDeletionMarks();
    // How long deletion marks are kept, in seconds.
    qint64 markRetentionSeconds() const;

    // Live channels open now, and reserved for handshakes under way.
    int liveChannels() const;

    AccountStore &accounts();
    Database &database();

    // One request through the same routing, checks and handlers as the network path.
    Reply handle(Request &request);

    // Creates the demo club (or keeps its data when it exists) and gives it a fresh random
    // password, which is returned.
    QString createDemoClub(const QString &email);

private:
    Reply answer(Request &request);
    bool convertSealedPins(QString *error);

    struct Parts;
    ServiceConfig m_config;
    std::unique_ptr<Parts> d;
    quint16 m_port = 0;
};
