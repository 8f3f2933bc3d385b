#include "ClubService.h"

#include "AccountStore.h"
#include "AccountsApi.h"
#include "ApiServer.h"
#include "ClubDataApi.h"
#include "Crypto.h"
#include "Database.h"
#include "GamesApi.h"
#include "MembersApi.h"
#include "Router.h"
#include "ServiceContext.h"
#include "Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QStandardPaths>

void ServiceConfig::resolvePaths()
{
    if (dataDir.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        dataDir = base + QStringLiteral("/tavrel-service");
    }
    if (dbPath.isEmpty())
        dbPath = dataDir + QStringLiteral("/service.db");
    if (storageDir.isEmpty())
        storageDir = dataDir + QStringLiteral("/storage");
    if (keyFile.isEmpty())
        keyFile = dataDir + QStringLiteral("/service.key");
    if (outboxPath.isEmpty())
        outboxPath = dataDir + QStringLiteral("/outbox.txt");
}

struct ClubService::Parts
{
    explicit Parts(const ServiceConfig &config)
        : ctx(config, db, key), accounts(ctx), storage(config.storageDir), accountsApi(ctx, accounts, storage),
          clubData(ctx), members(ctx), games(ctx)
    {
    }

    Database db;
    crypto::SecretKey key;
    ServiceContext ctx;
    AccountStore accounts;
    Storage storage;
    AccountsApi accountsApi;
    ClubDataApi clubData;
    MembersApi members;
    GamesApi games;
    Router router;
    ApiServer *server = nullptr;
};

namespace {

Reply updateFeed(const UpdateFeedConfig &feed)
{
    if (feed.version.trimmed().isEmpty())
        return http::error(404, QStringLiteral("No update has been published."));
    return http::ok({{QStringLiteral("data"),
                      QJsonObject{{QStringLiteral("version"), feed.version.trimmed()},
                                  {QStringLiteral("download_url"),
                                   feed.downloadUrl.isEmpty() ? QJsonValue() : QJsonValue(feed.downloadUrl)},
                                  {QStringLiteral("release_notes"),
                                   feed.releaseNotes.isEmpty() ? QJsonValue() : QJsonValue(feed.releaseNotes)},
                                  {QStringLiteral("force_update"), feed.forceUpdate}}}});
}

} // namespace

ClubService::ClubService(ServiceConfig config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    m_config.resolvePaths();
    d = std::make_unique<Parts>(m_config);
}

ClubService::~ClubService() = default;

bool ClubService::open(QString *error)
{
    if (!crypto::init()) {
        *error = QStringLiteral("libsodium could not be initialised");
        return false;
    }
    // A data folder made here is the service's alone: it holds the accounts and the PIN key.
    if (!QFileInfo::exists(m_config.dataDir) && QDir().mkpath(m_config.dataDir))
        QFile::setPermissions(m_config.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &file : {m_config.dbPath, m_config.outboxPath, m_config.keyFile})
        QDir().mkpath(QFileInfo(file).absolutePath());
    if (!m_config.keyHex.isEmpty() ? !d->key.setFromHex(m_config.keyHex, error)
                                   : !d->key.loadOrCreate(m_config.keyFile, error))
        return false;
    if (!d->db.open(m_config.dbPath, error) || !d->storage.prepare(error))
        return false;

    Router &router = d->router;
    router.setDefaultBodyLimit(m_config.maxJsonBody);
    router.setAuthenticator([this](const QByteArray &token) { return d->accounts.authenticate(token); });
    d->accountsApi.registerRoutes(router);
    d->clubData.registerRoutes(router);
    d->members.registerRoutes(router);
    d->games.registerRoutes(router);
    d->storage.registerRoutes(router);
    const UpdateFeedConfig feed = m_config.updateFeed;
    router.add(QStringLiteral("GET"), QStringLiteral("/api/updates/latest"), Access::Public, Body::None,
               [feed](Request &) { return updateFeed(feed); });
    d->ctx.publicUrl = m_config.publicUrl;
    return true;
}

quint16 ClubService::listen(QString *error)
{
    QHostAddress address;
    if (m_config.host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(m_config.host)) {
        *error = QStringLiteral("not an IP address: %1").arg(m_config.host);
        return 0;
    }
    if (m_config.port < 0 || m_config.port > 65535) {
        *error = QStringLiteral("not a port: %1").arg(m_config.port);
        return 0;
    }
    d->server = new ApiServer([this](Request &r) { return handle(r); }, this);
    m_port = d->server->listenGuarded(address, static_cast<quint16>(m_config.port), d->router.largestBodyLimit(), error);
    if (m_port != 0 && m_config.publicUrl.isEmpty())
        d->ctx.publicUrl = baseUrl();
    return m_port;
}

QString ClubService::baseUrl() const
{
    QString host = m_config.host;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    else if (host == QLatin1String("0.0.0.0"))
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
}

void ClubService::setClock(std::function<QDateTime()> clock) { d->ctx.clock = std::move(clock); }

AccountStore &ClubService::accounts() { return d->accounts; }
Database &ClubService::database() { return d->db; }

Reply ClubService::handle(Request &request) { return d->router.dispatch(request); }

QString ClubService::seedDemo(const QString &email)
{
    const QString password = crypto::randomPassword();
    if (const std::optional<qint64> existing = d->accounts.findByEmail(email)) {
        d->accounts.setPassword(*existing, password);
        return password;
    }
    Transaction tx(d->db);
    const qint64 club = d->accounts.create({email, QStringLiteral("Demo Snooker Club"), QStringLiteral("demo"),
                                            QStringLiteral("+92 300 1234567"), password});
    const QString now = d->ctx.timestamp();
    Database &db = d->db;
    db.exec(QStringLiteral("UPDATE accounts SET club_address = ? WHERE id = ?"),
            {QStringLiteral("12 Mall Road, Lahore"), club});
    const QList<QPair<QString, QVariant>> tables{{QStringLiteral("Table 1"), 60},
                                                 {QStringLiteral("Table 2"), 60},
                                                 {QStringLiteral("Table 3"), QVariant()},
                                                 {QStringLiteral("Table 4"), 45}};
    for (const auto &t : tables)
        db.exec(QStringLiteral("INSERT INTO tables (club_id, table_name, default_minutes, created_at, updated_at) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {club, t.first, t.second, now, now});
    const QList<std::tuple<QString, double, QString>> prices{{QStringLiteral("Century"), 300, QStringLiteral("fixed")},
                                                             {QStringLiteral("Single Red"), 200, QStringLiteral("fixed")},
                                                             {QStringLiteral("Practice"), 10, QStringLiteral("per_minute")}};
    for (const auto &[type, cost, rate] : prices)
        db.exec(QStringLiteral("INSERT INTO pricelists (club_id, game_type, cost, rate_type, created_at, updated_at) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {club, type, cost, rate, now, now});
    const QList<std::tuple<QString, double, QString, int>> products{
        {QStringLiteral("Mineral Water"), 60, QStringLiteral("Drinks"), 48},
        {QStringLiteral("Cola"), 120, QStringLiteral("Drinks"), 24},
        {QStringLiteral("Chips"), 70, QStringLiteral("Snacks"), 30}};
    for (const auto &[name, cost, category, quantity] : products)
        db.exec(QStringLiteral("INSERT INTO products (club_id, name, cost, category, quantity, created_at, updated_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {club, name, cost, category, quantity, now, now});
    db.exec(QStringLiteral("INSERT INTO members (club_id, name, number, current_balance, created_at, updated_at) "
                           "VALUES (?, ?, ?, 0, ?, ?)"),
            {club, QStringLiteral("Bilal Ahmed"), QStringLiteral("+923001112233"), now, now});
    db.exec(QStringLiteral("INSERT INTO members (club_id, name, number, current_balance, created_at, updated_at) "
                           "VALUES (?, ?, NULL, 0, ?, ?)"),
            {club, QStringLiteral("Usman Tariq"), now, now});
    tx.commit();
    return password;
}
