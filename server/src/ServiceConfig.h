#pragma once

#include <QByteArray>
#include <QString>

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
    int port = 8750;                 // 0: any free port (the bound one is printed)

    // Every file of the service lives in the data folder unless given one by one.
    QString dataDir;
    QString dbPath;                  // <data>/service.db
    QString storageDir;              // <data>/storage (club logos)
    QString keyFile;                 // <data>/service.key (protects PINs at rest)
    QString outboxPath;              // <data>/outbox.txt (mail the service would have sent)
    QByteArray keyHex;               // the key itself, instead of the key file
    QString publicUrl;               // base of links the service writes; default http://host:port

    int tokenLifetimeDays = 30;
    bool lightPasswordHashing = false; // tests only: argon2id at its minimum cost
    qint64 maxJsonBody = 1 << 20;    // 1 MiB
    qint64 maxUploadBody = 3 << 20;  // the club form with its logo
    qint64 maxLogoBytes = 2 << 20;   // what the program's logo picker promises: max 2 MB

    UpdateFeedConfig updateFeed;

    // Fills the paths left empty from dataDir (itself defaulting to the user's data folder).
    void resolvePaths();
};
