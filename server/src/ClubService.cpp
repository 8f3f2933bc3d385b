/*
 * Puts the service's parts together, starts them and passes requests through them. The constructor
 * builds the parts from the completed configuration; open() checks the files, opens the database
 * and registers the routes; listen() then starts the server, the live channel and the regular
 * pruning of deletion marks. It has to come after open(), because it takes the body limit from the
 * registered routes. Requests from the server and straight calls through handle() both pass
 * through answer(), which dispatches them and gives back what the handler held.
 */
#include "ClubService.h"

#include "AccountStore.h"
#include "AccountsApi.h"
#include "ApiServer.h"
#include "AttemptLimiter.h"
#include "ChangeLog.h"
#include "ClubDataApi.h"
#include "Crypto.h"
#include "Database.h"
#include "GamesApi.h"
#include "HashPool.h"
#include "LiveChannel.h"
#include "MembersApi.h"
#include "Router.h"
#include "ServiceContext.h"
#include "Storage.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

// Fills in only the paths left empty. The data folder comes first because the others are built
// from it: with dataDir set to /srv/club and nothing else, the database becomes
// /srv/club/service.db.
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

// The order of the members matters: they are built from top to bottom and destroyed from bottom to
// top. The context refers to the database and the key, and the parts below it take the context, so
// a member must stand below everything its constructor is given.
struct ClubService::Parts
{
    explicit Parts(const ServiceConfig &config)
        : ctx(config, db, key)
        , accounts(ctx)
        , storage(config.storageDir)
        , hashes(config.hashThreads, config.maxHashWaiting)
        , limits(ctx)
        , accountsApi(ctx, accounts, storage, hashes, limits)
        , clubData(ctx)
        , members(ctx)
        , games(ctx, members)
        , live(ctx, accounts)
    {}

    Database db;
    crypto::SecretKey key;
    ServiceContext ctx;
    AccountStore accounts;
    Storage storage;
    HashPool hashes;
    AttemptLimiter limits;
    AccountsApi accountsApi;
    ClubDataApi clubData;
    MembersApi members;
    GamesApi games;
    LiveHub live;
    Router router;
    // Null until listen() makes it. The destructor of ClubService deletes it by hand, before the
    // parts that its threads use.
    ApiServer *server = nullptr;
};

namespace {

// A version that is empty or only blanks means that nothing is published. An empty download
// address or empty notes are sent as null, so the members are present either way.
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

ClubService::ClubService(ServiceConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    // Must come before the parts are built, as the storage is given its folder in their
    // constructor.
    m_config.resolvePaths();
    d = std::make_unique<Parts>(m_config);
}

ClubService::~ClubService()
{
    // Hashes hand their answers to the worker threads that asked: they stop first. The
    // worker threads use every other part of the service: they stop next.
    d->hashes.stop();
    // The server is also a child of this object, but Qt would delete it only in the base class
    // destructor, after the parts its threads use are gone.
    delete d->server;
    d->server = nullptr;
}

namespace {

// Used as a mask: any one bit for the group or for others counts as open. Mode 750 is caught by
// its group bits, mode 700 is not.
constexpr QFileDevice::Permissions kOthersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                   | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                   | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The data folder holds the accounts' hashes and tokens: others may not even list it. One the
// service did not make is not changed behind its owner's back; the service refuses it instead.
bool checkFolder(const QString &dir, QString *error)
{
    const QFileInfo info(dir);
    // The link is tested by itself because isDir() follows links and would accept one that leads
    // to a folder.
    if (info.isSymLink() || !info.isDir()) {
        *error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    if (info.permissions() & kOthersAccess) {
        *error = QStringLiteral("the data folder %1 is open to other users; make it private (chmod 700 %1) "
                                "or choose another with --data-dir")
                     .arg(dir);
        return false;
    }
    return true;
}

// A file of the service found readable by others is made owner-only, with a word in the log.
bool tightenFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // A file that does not exist yet is no error; on a first start none of them does.
    if (!info.exists())
        return true;
    // As with the folder, isFile() follows links, so a link is refused before setPermissions()
    // could change the file it leads to.
    if (info.isSymLink() || !info.isFile()) {
        *error = QStringLiteral("%1 is not a plain file").arg(path);
        return false;
    }
    if (!(info.permissions() & kOthersAccess))
        return true;
    // Owner read and write only, that is mode 600.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("%1 is readable by other users and its permissions cannot be changed; "
                                "make it owner-only (chmod 600 %1)")
                     .arg(path);
        return false;
    }
    qWarning().noquote() << "[SERVICE] made" << path << "readable by its owner only";
    return true;
}

} // namespace

// The steps build on each other: the crypto library, then folder and files, the key, the database,
// the stored PINs and last the routes. The first failure ends it with false and a text in error,
// which must not be null.
bool ClubService::open(QString *error)
{
    // First of all, since reading the key and hashing below need the library to be ready.
    if (!crypto::init()) {
        *error = QStringLiteral("libsodium could not be initialised");
        return false;
    }
    // A data folder made here is the service's alone: it holds the accounts.
    if (!QFileInfo::exists(m_config.dataDir) && QDir().mkpath(m_config.dataDir))
        QFile::setPermissions(m_config.dataDir,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Checked after the attempt to make the folder, so a folder that could not be made is reported
    // here. One that was there before is judged as it was found.
    if (!checkFolder(m_config.dataDir, error))
        return false;
    // A PostgreSQL database is no file of ours: its server keeps it private.
    const QStringList dbFiles = DatabaseTarget::isPostgres(m_config.dbPath)
                                    ? QStringList()
                                    : QStringList{m_config.dbPath, m_config.dbPath + QStringLiteral("-wal"),
                                                  m_config.dbPath + QStringLiteral("-shm")};
    // Each path can be configured on its own and may lie outside the data folder, so the folder of
    // each one is made. The -wal and -shm files are those SQLite keeps beside its database.
    for (const QString &file : dbFiles + QStringList{m_config.outboxPath, m_config.keyFile})
        QDir().mkpath(QFileInfo(file).absolutePath());
    // Done before the database and the key are opened, so that files left readable by others are
    // closed to them before they are used again.
    for (const QString &file : dbFiles + QStringList{m_config.outboxPath, m_config.keyFile})
        if (!tightenFile(file, error))
            return false;
    // The key only opens PINs that older versions kept sealed; nothing new is sealed with it.
    if (!m_config.keyHex.isEmpty()
            ? !d->key.setFromHex(m_config.keyHex, error)
            : (QFileInfo::exists(m_config.keyFile) && !d->key.loadOrCreate(m_config.keyFile, error)))
        return false;
    // The storage is prepared only once the database is open; whichever fails has its reason in
    // error.
    if (!d->db.open(m_config.dbPath, error, m_config.dbPasswordFile) || !d->storage.prepare(error))
        return false;
    // Needs both the key and the open database, so it cannot come any earlier.
    if (!convertSealedPins(error))
        return false;
    // Made now, so that the first sign-in with an unknown address does not hash on the event loop.
    d->accounts.dummyHash();

    Router &router = d->router;
    router.setDefaultBodyLimit(m_config.maxJsonBody);
    router.setAuthenticator([this](const QByteArray &token) { return d->accounts.authenticate(token); });
    router.setIdentity([this] { return d->db.epoch(); });
    d->accountsApi.registerRoutes(router);
    d->clubData.registerRoutes(router);
    d->members.registerRoutes(router);
    d->games.registerRoutes(router);
    d->storage.registerRoutes(router);
    // A logo counts as known only while some account's logo_path names it.
    d->storage.setLogoLookup([this](const QString &path) {
        return d->db.scalar(QStringLiteral("SELECT 1 FROM accounts WHERE logo_path = ?"), {path}).isValid();
    });
    // The handler keeps its own copy of the feed, so what is published stays the same until the
    // service is started again.
    const UpdateFeedConfig feed = m_config.updateFeed;
    router.add(QStringLiteral("GET"), QStringLiteral("/api/updates/latest"), Access::Public, Body::None,
               [feed](Request &) { return updateFeed(feed); });
    // The live channel: told of every committed change of a club's records, and of every
    // revoked sign-in, whose channels it closes.
    router.add(QStringLiteral("GET"), QStringLiteral("/api/live"), Access::Account, Body::None,
               [this](Request &r) { return d->live.open(r); });
    d->db.setChangeListener([this](const QList<ClubChange> &changes) { d->live.changed(changes); });
    d->accounts.setRevocationListener([this] { d->live.recheckSoon(); });
    // May still be empty here. listen() then fills in the address it really got.
    d->ctx.publicUrl = m_config.publicUrl;
    return true;
}

// Returns the port in use, or 0 with the reason in error.
quint16 ClubService::listen(QString *error)
{
    QHostAddress address;
    // Handled by hand because setAddress() reads only numeric addresses. Any other host name is
    // refused below.
    if (m_config.host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(m_config.host)) {
        *error = QStringLiteral("not an IP address: %1").arg(m_config.host);
        return 0;
    }
    // Checked before the cast to quint16 further down, which would quietly turn 65536 into 0.
    if (m_config.port < 0 || m_config.port > 65535) {
        *error = QStringLiteral("not a port: %1").arg(m_config.port);
        return 0;
    }
    d->server = new ApiServer([this](Request &r) { return answer(r); }, m_config, d->router.largestBodyLimit(), this);
    // Each thread that answered requests had a database connection of its own.
    d->server->setThreadEnd([this] { d->db.closeThreadConnection(); });
    // Another thread's connection to an in-memory database would be a database of its own.
    d->server->setOwnThreadOnly(d->db.isInMemory());
    // Has to be the same path as the live route registered in open().
    d->server->setUpgradePath(QByteArrayLiteral("/api/live"));
    m_port = d->server->listenOn(address, static_cast<quint16>(m_config.port), error);
    // Only now is the port known that baseUrl() puts into the address. A configured public address
    // is left as it is.
    if (m_port != 0 && m_config.publicUrl.isEmpty())
        d->ctx.publicUrl = baseUrl();
    if (m_port != 0) {
        d->live.start();
        // Once right away, because the timer first fires after a whole interval.
        pruneDeletionMarks();
        auto *pruning = new QTimer(this);
        connect(pruning, &QTimer::timeout, this, [this] { pruneDeletionMarks(); });
        // Hourly; more often when the marks are kept for less than two hours.
        const qint64 kept = markRetentionSeconds();
        // Marks kept for 600 seconds are pruned every 300 seconds. For 1 second, half is rounded
        // down to 0, and the lower limit makes it one second instead of a timer that fires without
        // pause. From 7200 seconds on it is hourly.
        pruning->start(int(kept < 7200 ? std::max<qint64>(1, kept / 2) * 1000 : 60 * 60 * 1000));
    }
    return m_port;
}

// Gives an address that can be called, which the configured host may not be. It needs m_port and
// so is of use only once listen() has succeeded.
QString ClubService::baseUrl() const
{
    // An IPv6 address needs brackets, or its colons would run into the one before the port. The
    // address that stands for all interfaces is replaced by the local machine's own, since it is
    // something to listen on and not to connect to.
    QString host = m_config.host;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    else if (host == QLatin1String("0.0.0.0"))
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
}

// A setting in seconds wins over the one in days. Days below 1 count as one day, so marks are kept
// for at least 86400 seconds then.
qint64 ClubService::markRetentionSeconds() const
{
    if (m_config.deletionMarkSeconds > 0)
        return m_config.deletionMarkSeconds;
    // Widened before the multiplication: 30000 days are 2592000000 seconds, more than an int
    // holds.
    return qint64(std::max(1, m_config.deletionMarkDays)) * 24 * 60 * 60;
}

// Returns how many marks were removed, or 0 when the database failed. It runs from a timer as
// well, so the error is caught here and not thrown into the event loop.
int ClubService::pruneDeletionMarks()
{
    const qint64 now = d->ctx.now().toSecsSinceEpoch();
    // With the clock at 1000000 and marks kept for 86400 seconds, the limit is 913600.
    const qint64 before = now - markRetentionSeconds();
    try {
        const int removed = changelog::pruneDeletionMarks(d->db, before, now);
        // answer() does this for requests; this call does not pass through there and has to do it
        // itself.
        d->db.releaseStatements();
        if (removed > 0)
            qInfo().noquote() << "[SERVICE] removed" << removed << "deletion marks older than"
                              << markRetentionSeconds() << "seconds";
        return removed;
    } catch (const ApiError &) {
        // Logged by the database; the marks stay until the next try.
        return 0;
    }
}

void ClubService::setClock(std::function<QDateTime()> clock)
{
    d->ctx.clock = std::move(clock);
}

int ClubService::liveChannels() const
{
    return d->live.reservedChannels();
}

AccountStore &ClubService::accounts()
{
    return d->accounts;
}
Database &ClubService::database()
{
    return d->db;
}

// The way every request takes, from the server as well as from handle(). The clean-up after the
// dispatch comes before the reply is passed on, also when the reply is only a promise of a later
// one.
Reply ClubService::answer(Request &request)
{
    Reply reply = d->router.dispatch(request);
    // The handler is done with its statements; so is the rest of an answer that waits for a hash.
    d->db.releaseStatements();
    // A place in the hashing queue kept for a request that ended without hashing.
    d->hashes.releaseUnused();
    if (reply.deferred) {
        // The deferred part runs after this method has returned and may use the database again, so
        // it is wrapped: its statements are released too, before the final reply goes to whoever
        // waits for it.
        reply.deferred = [this, inner = std::move(reply.deferred)](std::function<void(Reply)> done) {
            inner([this, done = std::move(done)](Reply later) {
                d->db.releaseStatements();
                done(std::move(later));
            });
        };
    }
    return reply;
}

// Gives the finished reply to a caller that cannot take a deferred one, by running a local event
// loop until the answer is there.
Reply ClubService::handle(Request &request)
{
    Reply reply = answer(request);
    // Straight calls (tests) wait here for an answer that hashes first.
    while (reply.deferred) {
        // Taken out and the reply reset, so that the loop goes on only if the later reply is
        // itself deferred.
        auto deferred = std::move(reply.deferred);
        reply = Reply();
        bool done = false;
        QEventLoop loop;
        // The callback writes to variables of this call by reference, which works because the
        // method does not go on before the callback has run.
        deferred([&](Reply later) {
            reply = std::move(later);
            done = true;
            loop.quit();
        });
        // The answer may come during the call above. quit() has no effect on a loop that is not
        // running yet, so exec() would then wait for ever.
        if (!done)
            loop.exec();
    }
    return reply;
}

// Replaces PINs kept in sealed form by hashes. Accounts already converted no longer match the
// query, so running it at each start costs little.
bool ClubService::convertSealedPins(QString *error)
{
    try {
        QSqlQuery q = d->db.exec(
            QStringLiteral("SELECT id, pin_box FROM accounts WHERE pin_box IS NOT NULL AND pin_hash IS NULL"));
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            // Without a valid key nothing can be opened; the account is then treated like one
            // whose PIN does not open.
            const std::optional<QString> pin = d->key.isValid() ? d->key.open(q.value(1).toString()) : std::nullopt;
            if (!pin) {
                qWarning().noquote() << "[SERVICE] the stored PIN of account" << id
                                     << "cannot be read without its key; the club can set a new one";
                // One unreadable PIN does not stop the service. Its sealed form is left in place,
                // so a later start with the right key can still convert it.
                continue;
            }
            const QString hash = crypto::hashPassword(*pin, m_config.lightPasswordHashing);
            // An empty result means that no hash was made. The account keeps its sealed PIN and is
            // tried again at the next start.
            if (hash.isEmpty())
                continue;
            // One statement sets the hash and clears the sealed PIN, so an account is never left
            // with neither.
            d->db.exec(QStringLiteral("UPDATE accounts SET pin_hash = ?, pin_box = NULL WHERE id = ?"), {hash, id});
        }
    } catch (const ApiError &e) {
        *error = QStringLiteral("cannot convert stored PINs: %1").arg(e.message());
        // Unlike a single unreadable PIN, a database error makes open() fail.
        return false;
    }
    return true;
}

// Returns the new password in plain text, for the caller to pass on. Called again for an address
// that has an account, it only sets a new password and leaves the club's records alone.
QString ClubService::createDemoClub(const QString &email)
{
    const QString password = crypto::randomPassword();
    if (const std::optional<qint64> existing = d->accounts.findByEmail(email)) {
        d->accounts.setPassword(*existing, password);
        return password;
    }
    // Account and sample records are committed together, so an error on the way does not leave a
    // half-filled club, which a second call would take for a finished one.
    Transaction tx(d->db);
    const qint64 club = d->accounts.create({email, QStringLiteral("Demo Snooker Club"), QStringLiteral("demo"),
                                            QStringLiteral("+92 300 1234567"), password});
    const QString now = d->ctx.timestamp();
    Database &db = d->db;
    db.exec(QStringLiteral("UPDATE accounts SET club_address = ? WHERE id = ?"),
            {QStringLiteral("12 Mall Road, Lahore"), club});
    // The records are inserted directly and not through ClubDataApi, so its checks do not apply
    // and the values must keep its rules by themselves. The empty QVariant stores NULL: that table
    // has no time limit.
    const QList<QPair<QString, QVariant>> tables{{QStringLiteral("Table 1"), 60},
                                                 {QStringLiteral("Table 2"), 60},
                                                 {QStringLiteral("Table 3"), QVariant()},
                                                 {QStringLiteral("Table 4"), 45}};
    for (const auto &t : tables)
        db.exec(QStringLiteral("INSERT INTO tables (club_id, table_name, default_minutes, created_at, updated_at) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {club, t.first, t.second, now, now});
    // The rate has to be fixed or per_minute, the only choices ClubDataApi accepts for rate_type.
    const QList<std::tuple<QString, double, QString>> prices{
        {QStringLiteral("Century"), 300, QStringLiteral("fixed")},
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
    // This member has NULL as number, so the demo club also shows a member without one.
    db.exec(QStringLiteral("INSERT INTO members (club_id, name, number, current_balance, created_at, updated_at) "
                           "VALUES (?, ?, NULL, 0, ?, ?)"),
            {club, QStringLiteral("Usman Tariq"), now, now});
    tx.commit();
    return password;
}
