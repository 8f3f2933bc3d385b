// tavrel-service: the club service the program signs in to and synchronises with.
//
//   tavrel-service [--host H] [--port P] [--data-dir D] [--demo-club] ...   run the service
//   tavrel-service create-account --email E --club-name N --username U     add a club account
//   tavrel-service renew-epoch [--data-dir D | --db URL]                    after restoring a backup

#include "AccountStore.h"
#include "ClubService.h"
#include "Crypto.h"
#include "Database.h"
#include "Http.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// A connected socket pair that carries a signal into the event loop: the handler writes to end 0,
// the notifier watches end 1. Both stay -1 until installStopSignals() has made the pair.
int s_signalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions. write() is one, while Qt's calls are
// not, so the handler just sends a byte and the real work happens in the notifier's slot. The
// byte's value carries no meaning.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the database is closed cleanly.
void installStopSignals(QCoreApplication &app)
{
    // Without the pair no handler is installed, so the signals keep their default action and end
    // the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalPipe) != 0)
        return;
    // Owned by app, and run by its event loop, where calling quit() is allowed.
    auto *notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        // The byte has to be taken out, or the socket stays readable and the notifier fires again.
        [[maybe_unused]] const auto got = ::read(s_signalPipe[1], &byte, 1);
        app.quit();
    });
    // Handlers go in last, once the pair exists, so onSignal() never writes to descriptor -1.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#else
// On other platforms the system's default handling of a stop applies.
void installStopSignals(QCoreApplication &) {}
#endif

// The flush matters when stdout is a pipe or a file, which is buffered in blocks: a script waiting
// for the "Listening on" line would otherwise not see it while the service runs.
void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Errors go to stderr, so stdout carries only results that a script may read.
void fail(const QString &line)
{
    std::fputs(qPrintable(QStringLiteral("tavrel-service: ") + line + QLatin1Char('\n')), stderr);
}

// Writes the secret to a newly created file and answers false if any step fails. When the
// permissions cannot be set, it returns before the secret is written, leaving an empty file.
bool writeSecretFile(const QString &path, const QString &secret)
{
    // NewOnly refuses a path that already exists, so an earlier file has to go first. The new file
    // also does not inherit the earlier one's permissions.
    QFile::remove(path);
    QFile file(path);
    // Owner-only from the moment it exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // The file ends in a newline, which a reader has to strip from the password.
    return file.write((secret + QLatin1Char('\n')).toUtf8()) > 0;
}

} // namespace

// Runs in a fixed order: read and check the options, open the service, carry out a command if one
// is given, otherwise prepare the demo club if asked and listen until stopped. Exit codes: 2 for a
// value or command refused here, 1 when opening, a command, the demo club or listening fails, 0
// when a command has done its work. A run of the service ends with the event loop's own code.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrel-service"));
    // The version is a macro that the build has to define.
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_SERVICE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Tavrel club service."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("Optional: create-account (adds a club account and prints its password), or renew-epoch "
                       "(run once after restoring the database from a backup, with the service stopped)."));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one (default 8750)."),
                                  QStringLiteral("port"), QStringLiteral("8750"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for all the service's files."),
                                     QStringLiteral("dir"));
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("SQLite database file (default <data-dir>/service.db), or a PostgreSQL database: "
                       "postgresql://user@host:port/dbname, or postgresql: for the PG* environment variables."),
        QStringLiteral("file|address"));
    const QCommandLineOption dbPasswordFile(QStringLiteral("db-password-file"),
                                            QStringLiteral("PostgreSQL: file holding the database password "
                                                           "(otherwise PGPASSWORD or ~/.pgpass)."),
                                            QStringLiteral("file"));
    const QCommandLineOption storage(QStringLiteral("storage"),
                                     QStringLiteral("Folder for logo files (default <data-dir>/storage)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption keyFile(
        QStringLiteral("key-file"),
        QStringLiteral("Key of PINs stored sealed by older versions, read once to convert them to hashes "
                       "(default <data-dir>/service.key). TAVREL_SERVICE_KEY (64 hex digits) overrides it."),
        QStringLiteral("file"));
    const QCommandLineOption outbox(
        QStringLiteral("outbox"),
        QStringLiteral("File the service's mail is written to (default <data-dir>/outbox.txt)."),
        QStringLiteral("file"));
    const QCommandLineOption publicUrl(QStringLiteral("public-url"),
                                       QStringLiteral("Base URL used in links the service writes."),
                                       QStringLiteral("url"));
    const QCommandLineOption tokenDays(QStringLiteral("token-days"),
                                       QStringLiteral("Days a sign-in stays valid (default 30)."),
                                       QStringLiteral("days"), QStringLiteral("30"));
    const QCommandLineOption tokenIdleDays(
        QStringLiteral("token-idle-days"),
        QStringLiteral("Days a sign-in stays valid without being used (default 14)."), QStringLiteral("days"),
        QStringLiteral("14"));
    const QCommandLineOption deletionMarkDays(
        QStringLiteral("deletion-mark-days"),
        QStringLiteral("Days the marks of removed records are kept for counters that pull only what changed "
                       "(default 90); a counter away longer pulls its lists in full."),
        QStringLiteral("days"), QStringLiteral("90"));
    // The default of 0 is passed on as it is and stands for one thread per core, with a minimum of
    // two.
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Threads that answer requests, each with its own database connection "
                       "(default: one per processor core, at least 2)."),
        QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption deletionMarkSeconds(
        QStringLiteral("deletion-mark-seconds"),
        QStringLiteral("Seconds the marks of removed records are kept, in place of the days (for drills)."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption demoClub(
        QStringLiteral("demo-club"),
        QStringLiteral("Create the demo club (kept when it exists) with a new random password."));
    const QCommandLineOption demoEmail(QStringLiteral("demo-email"),
                                       QStringLiteral("E-mail of the demo club (default demo@tavrel.test)."),
                                       QStringLiteral("email"), QStringLiteral("demo@tavrel.test"));
    const QCommandLineOption demoPasswordFile(
        QStringLiteral("demo-password-file"),
        QStringLiteral("Write the demo password to this file (mode 0600) instead of printing it."),
        QStringLiteral("file"));
    const QCommandLineOption updateVersion(QStringLiteral("update-version"),
                                           QStringLiteral("Latest published program version."),
                                           QStringLiteral("version"));
    const QCommandLineOption updateUrl(QStringLiteral("update-url"),
                                       QStringLiteral("Download address of that version."), QStringLiteral("url"));
    const QCommandLineOption updateNotes(QStringLiteral("update-notes"),
                                         QStringLiteral("Release notes of that version."), QStringLiteral("text"));
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("Address of a reverse proxy whose X-Forwarded-For names the client (repeatable)."),
        QStringLiteral("address"));
    const QCommandLineOption updateForce(QStringLiteral("update-force"), QStringLiteral("The update is required."));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("create-account: the club's e-mail."),
                                   QStringLiteral("email"));
    const QCommandLineOption clubName(QStringLiteral("club-name"), QStringLiteral("create-account: the club's name."),
                                      QStringLiteral("name"));
    const QCommandLineOption username(QStringLiteral("username"), QStringLiteral("create-account: the user name."),
                                      QStringLiteral("name"));
    const QCommandLineOption phone(QStringLiteral("phone"), QStringLiteral("create-account: the phone number."),
                                   QStringLiteral("phone"));
    // An option declared above must also be registered here or just below, since process() rejects
    // names it has not been told about.
    parser.addOptions({host,      port,           tokenIdleDays,    dataDir,
                       db,        dbPasswordFile, storage,          keyFile,
                       outbox,    publicUrl,      tokenDays,        deletionMarkDays,
                       demoClub,  demoEmail,      demoPasswordFile, updateVersion,
                       updateUrl, updateNotes,    updateForce,      trustedProxy,
                       email,     clubName,       username,         phone,
                       deletionMarkSeconds});
    parser.addOption(threads);
    // Ends the program by itself after --help or --version, and on an unknown option or a missing
    // value, so the code below sees only a well-formed command line.
    parser.process(app);

    ServiceConfig config;
    config.host = parser.value(host);
    bool ok = false;
    // toInt() gives 0 for text that is not a number, and 0 is a valid port here. Only ok tells
    // them apart: "87x0" gives 0 with ok false, and without that test it would mean any free port.
    config.port = parser.value(port).toInt(&ok);
    if (!ok || config.port < 0 || config.port > 65535) {
        fail(QStringLiteral("--port must be a number from 0 to 65535"));
        return 2;
    }
    // ok is set afresh by each toInt(), so it has to be tested before the next option is read.
    config.tokenLifetimeDays = parser.value(tokenDays).toInt(&ok);
    if (!ok || config.tokenLifetimeDays < 1) {
        fail(QStringLiteral("--token-days must be a positive number"));
        return 2;
    }
    config.tokenIdleDays = parser.value(tokenIdleDays).toInt(&ok);
    if (!ok || config.tokenIdleDays < 1) {
        fail(QStringLiteral("--token-idle-days must be a positive number"));
        return 2;
    }
    config.deletionMarkDays = parser.value(deletionMarkDays).toInt(&ok);
    if (!ok || config.deletionMarkDays < 1) {
        fail(QStringLiteral("--deletion-mark-days must be a whole number of at least 1"));
        return 2;
    }
    config.workerThreads = parser.value(threads).toInt(&ok);
    // 0 passes as the automatic choice, and 256 is the highest count accepted.
    if (!ok || config.workerThreads < 0 || config.workerThreads > 256) {
        fail(QStringLiteral("--threads must be a number from 1 to 256 (or 0: one per processor core)"));
        return 2;
    }
    // 0 leaves the days above in force. Any higher value replaces them: 120 keeps the marks for
    // two minutes, whatever --deletion-mark-days says.
    config.deletionMarkSeconds = parser.value(deletionMarkSeconds).toInt(&ok);
    if (!ok || config.deletionMarkSeconds < 0) {
        fail(QStringLiteral("--deletion-mark-seconds must be a whole number of at least 0"));
        return 2;
    }
    // These are empty when their option is not given, as are the storage, key file and outbox
    // paths below. Empty is what ServiceConfig::resolvePaths() looks for when it fills in paths
    // from dataDir.
    config.dataDir = parser.value(dataDir);
    config.dbPath = parser.value(db);
    config.dbPasswordFile = parser.value(dbPasswordFile);
    // The address is parsed here only to refuse a malformed one with exit code 2 before anything
    // is opened; the parsed result is not kept.
    if (DatabaseTarget::isPostgres(config.dbPath)) {
        QString why;
        if (!DatabaseTarget::parse(config.dbPath, &why)) {
            fail(why);
            return 2;
        }
    } else if (!config.dbPasswordFile.isEmpty()) {
        // A password file given with a SQLite database is refused rather than silently ignored.
        fail(QStringLiteral("--db-password-file is for a PostgreSQL database (--db postgresql://...)"));
        return 2;
    }
    config.storageDir = parser.value(storage);
    config.keyFile = parser.value(keyFile);
    config.outboxPath = parser.value(outbox);
    config.publicUrl = parser.value(publicUrl);
    // The key comes from the environment, so it does not show among the process's arguments.
    // Trimming drops a newline left over from reading it out of a file. An unset variable gives an
    // empty key.
    config.keyHex = qgetenv("TAVREL_SERVICE_KEY").trimmed();
    for (const QString &proxy : parser.values(trustedProxy)) {
        // QHostAddress does not look names up, so a host name is refused as well.
        const QHostAddress address(proxy);
        if (address.isNull()) {
            fail(QStringLiteral("--trusted-proxy must be an IP address: %1").arg(proxy));
            return 2;
        }
        // Stored in Qt's own spelling rather than as typed: 0:0:0:0:0:0:0:1 becomes ::1, so one
        // address does not appear in several forms.
        config.trustedProxies.append(address.toString());
    }
    // Filled by position: version, address, notes, force. The first three are all strings, so the
    // compiler would not notice a swap.
    config.updateFeed = {parser.value(updateVersion), parser.value(updateUrl), parser.value(updateNotes),
                         parser.isSet(updateForce)};

    ClubService service(config);
    QString error;
    // Commands and the demo club work on the database directly, so it has to be open before them,
    // even when the service will not listen.
    if (!service.open(&error)) {
        fail(error);
        return 1;
    }

    const QStringList commands = parser.positionalArguments();
    // The whole list is compared, so "renew-epoch" followed by another word does not match and is
    // refused below as an unknown command.
    if (commands == QStringList{QStringLiteral("renew-epoch")}) {
        // The counters learn from the new identity that the records went back in time: they
        // pull in full and send again what the backup lacks. Ids are moved well past those
        // handed out after the backup, which counters still hold.
        constexpr qint64 kIdGap = 10'000'000;
        try {
            // The gap has to be larger than the number of ids handed out since the backup. With
            // ten million, a backup that missed 40,000 new records leaves ample room, and no id
            // that a counter still holds is given to a different record.
            const QString epoch = service.database().renewEpoch(kIdGap);
            out(QStringLiteral("New epoch %1; record ids continue %2 past the backup's").arg(epoch).arg(kIdGap));
        } catch (const ApiError &e) {
            fail(QStringLiteral("cannot renew the epoch: %1").arg(e.message()));
            return 1;
        }
        // A command ends the program here without listening.
        return 0;
    }
    if (!commands.isEmpty()) {
        if (commands != QStringList{QStringLiteral("create-account")}) {
            fail(QStringLiteral("unknown command: %1").arg(commands.join(QLatin1Char(' '))));
            return 2;
        }
        // The program's sign-up sends nothing anywhere, so real clubs get their account here.
        const QString password = crypto::randomPassword();
        // The password is made by the service rather than taken as an option, so it appears
        // neither in the shell's history nor in the process list.
        try {
            // Also filled by position: e-mail, club name, user name, phone, password. An option
            // that was not given arrives as an empty string.
            const qint64 id = service.accounts().create(
                {parser.value(email), parser.value(clubName), parser.value(username), parser.value(phone), password});
            // Printed only after create() has returned, so a failed attempt never shows a password
            // that belongs to no account.
            out(QStringLiteral("Created club account %1 for %2").arg(id).arg(parser.value(email).trimmed()));
            out(QStringLiteral("Password: %1").arg(password));
            out(QStringLiteral("This password is shown only once."));
        } catch (const ApiError &e) {
            fail(e.message());
            return 1;
        }
        return 0;
    }

    // This is an option and not a command, so the service goes on to listen afterwards. It acts at
    // each start that carries the option, and each time the demo club gets a new password.
    if (parser.isSet(demoClub)) {
        try {
            const QString demo = parser.value(demoEmail).trimmed();
            const QString password = service.createDemoClub(demo);
            out(QStringLiteral("Demo club: %1").arg(demo));
            if (parser.isSet(demoPasswordFile)) {
                // A relative path counts from the working directory; the absolute form lets the
                // messages name the exact file.
                const QString path = QFileInfo(parser.value(demoPasswordFile)).absoluteFilePath();
                // By now the demo club already has its new password, and this file is the only
                // place it would be shown. Failing to write it therefore stops the start; another
                // run with a usable path makes a new password.
                if (!writeSecretFile(path, password)) {
                    fail(QStringLiteral("cannot write %1").arg(path));
                    return 1;
                }
                out(QStringLiteral("Demo password written to %1").arg(path));
            } else {
                out(QStringLiteral("Demo password: %1").arg(password));
            }
        } catch (const ApiError &e) {
            fail(QStringLiteral("cannot create the demo club: %1").arg(e.message()));
            return 1;
        }
    }

    // Installed after the commands and the demo club, which a signal may still end at once. A
    // signal that arrives between here and exec() is not lost: its byte waits in the socket until
    // the event loop reads it.
    installStopSignals(app);
    // 0 means that listening failed. The message names the port that was asked for, which may
    // itself be 0.
    if (service.listen(&error) == 0) {
        fail(QStringLiteral("cannot listen on %1:%2: %3").arg(config.host).arg(config.port).arg(error));
        return 1;
    }
    // Printed only once the port is bound: with --port 0 the real number is not known earlier, and
    // a script can read it from this line.
    out(QStringLiteral("Listening on %1").arg(service.baseUrl()));
    // Blocks until quit() is called, as the signal notifier does. The service is declared after
    // app, so it is destroyed first when main() returns, while the application object still
    // exists.
    const int code = app.exec();
    out(QStringLiteral("Stopped"));
    return code;
}
