#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the update feed publishes; an empty version means nothing is published.
struct UpdateFeedConfig
{
    QString version;
    QString downloadUrl;
    QString releaseNotes;
    bool forceUpdate = false;
};

struct ServiceConfig
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 8750; // 0: any free port (the bound one is printed)

    // Every file of the service lives in the data folder unless given one by one.
    QString dataDir;
    QString dbPath; // <data>/service.db, or a PostgreSQL address (see DatabaseTarget)
    QString dbPasswordFile; // PostgreSQL: a file holding the password (else PGPASSWORD or ~/.pgpass)
    QString storageDir; // <data>/storage (club logos)
    QString keyFile; // <data>/service.key: read only to convert PINs stored sealed by older versions
    QString outboxPath; // <data>/outbox.txt (mail the service would have sent)
    QByteArray keyHex; // the key itself, instead of the key file
    QString publicUrl; // base of links the service writes; default http://host:port

    int tokenLifetimeDays = 30;
    // A sign-in not used for this long ends before its lifetime does.
    int tokenIdleDays = 14;
    // How long the marks of removed records are kept for devices that pull only what
    // changed. A device away for longer pulls its whole lists again.
    int deletionMarkDays = 90;
    // When above 0, the marks are kept this many seconds instead (drills and tests that
    // need cursors to expire within minutes).
    int deletionMarkSeconds = 0;
    bool lightPasswordHashing = false; // tests only: argon2id at its minimum cost
    qint64 maxJsonBody = 1 << 20; // 1 MiB
    qint64 maxUploadBody = 3 << 20; // the club form with its logo
    qint64 maxLogoBytes = 2 << 20; // what the program's logo picker promises: max 2 MB

    UpdateFeedConfig updateFeed;

    // Addresses of reverse proxies whose X-Forwarded-For names the real client.
    QStringList trustedProxies;

    // Password and PIN hashing: how many at once, and how many more may wait.
    int hashThreads = 2;
    int maxHashWaiting = 32;

    // Threads that answer requests, each with its own database connection; 0: one per
    // processor core, and at least two.
    int workerThreads = 0;

    // Connections: a request head must arrive within headerTimeoutMs and its body within
    // bodyTimeoutMs; a kept-alive connection with no request is closed after idleTimeoutMs.
    int headerTimeoutMs = 10000;
    int bodyTimeoutMs = 60000;
    int idleTimeoutMs = 60000;
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;

    // The live channel ("/api/live"): channels one sign-in may hold open, channels in all, how
    // long a channel may stay silent (it is pinged three times in that while; a counter answers
    // each ping), and how often the channels' sign-ins are checked for revocation or expiry.
    int liveChannelsPerToken = 4;
    int maxLiveChannels = 1000;
    int liveIdleMs = 60000;
    int liveRecheckMs = 10000;

    // Fills the paths left empty from dataDir (itself defaulting to the user's data folder).
    void resolvePaths();
};
