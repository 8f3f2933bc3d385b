/*
 * Runs the built program as a child process and judges it from outside, by exit code, merged
 * output and the files it leaves. Each test gets its own temporary home, and the environment
 * points the program's data and configuration there, so a run neither reads nor changes the user's
 * own files. One test covers a first start with no data, the other a start over a database file
 * that cannot be read as one.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the real program in a private home folder and reads what it logs.
class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays -1 unless the program ends normally, so a crash or a timeout can't be mistaken for
        // success.
        int exitCode = -1;
        QString log;
    };

    std::unique_ptr<QTemporaryDir> home;

    // Must agree with the XDG_DATA_HOME set in runProgram: the "data" part comes from there, and
    // the rest is the folder the program makes beneath it.
    QString dataFolder() const { return QDir(home->path()).filePath(QStringLiteral("data/Tavrel/tavrel")); }
    QString dbPath() const { return QDir(dataFolder()).filePath(QStringLiteral("tavrel.db")); }

    Run runProgram(const QStringList &args)
    {
        QProcess p;
        // Starts from the inherited environment so that settings such as library paths still reach
        // the program, then overrides only what must be isolated.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home->path()).filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home->path()).filePath(QStringLiteral("config")));
        // Lets the program create and draw its window on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No secret service: the program must still start (the sign-in lasts one run).
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p.setProcessEnvironment(env);
        // Joins standard output and standard error into one stream, so messages from both can be
        // checked as a single log.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TAVREL_APP_BINARY), args);
        // After a minute the program is killed, and the second wait lets the process end before
        // its status and output are read.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    }

    // Each search begins where the previous match ended, so other output may lie between the lines
    // but their order must hold. If the first 24-character line matches at 0, the next is sought
    // from 24. A line that occurs only earlier gives -1 and fails with the whole log.
    static void verifyInOrder(const QString &log, const QStringList &lines)
    {
        qsizetype from = 0;
        for (const QString &line : lines) {
            const qsizetype at = log.indexOf(line, from);
            QVERIFY2(at >= 0,
                     qPrintable(QStringLiteral("missing or out of order: %1\n--- log ---\n%2").arg(line, log)));
            from = at + line.size();
        }
    }

private slots:
    void init() { home = std::make_unique<QTemporaryDir>(); }
    void cleanup() { home.reset(); }

    void firstStartCreatesDatabaseAndShowsWindow()
    {
        const QString png = QDir(home->path()).filePath(QStringLiteral("shot.png"));
        const Run run = runProgram({QStringLiteral("--screenshot"), png});
        QCOMPARE(run.exitCode, 0);
        verifyInOrder(run.log, {
                                   QStringLiteral("[DB] Initializing FFI..."),
                                   QStringLiteral("[DB] FFI initialized"),
                                   QStringLiteral("[MAIN] Starting DB init..."),
                                   QStringLiteral("[DB] Creating database..."),
                                   QStringLiteral("DATABASE PATH: ") + dbPath(),
                                   QStringLiteral("DATABASE INIT SUCCESS"),
                                   QStringLiteral("[MAIN] DB initialized successfully"),
                                   QStringLiteral("[MAIN] Window ready and shown"),
                               });
        QVERIFY(QFile::exists(dbPath()));
        QVERIFY(QFile::exists(png));
        // The same lines reach the log file in the data folder.
        QFile logFile(QDir(dataFolder()).filePath(QStringLiteral("tavrel.log")));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(logFile.readAll()).contains(QStringLiteral("[MAIN] DB initialized successfully")));
    }

    void unreadableDatabaseEndsStartupAndKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("these are the club's notes, not a database\n");
        QByteArray noise(8192, '\0');
        // The noise is computed, not random, so every run writes the same bytes: 13 for i = 0, 252
        // for i = 1 (7932 & 0xff), 235 for i = 2.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) & 0xff);
        QTest::newRow("random bytes") << noise;
    }
    void unreadableDatabaseEndsStartupAndKeepsTheFile()
    {
        QFETCH(QByteArray, content);
        // The program has not run in this home yet, so its data folder must be made before the
        // file can be placed there.
        QVERIFY(QDir().mkpath(dataFolder()));
        {
            // The inner scope closes the file, which flushes the content to disk before the
            // program opens it.
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const Run run = runProgram(
            {QStringLiteral("--screenshot"), QDir(home->path()).filePath(QStringLiteral("never.png"))});
        QVERIFY2(run.exitCode != 0, qPrintable(run.log));
        QVERIFY2(run.log.contains(QStringLiteral("[MAIN] DB init ERROR: ")), qPrintable(run.log));
        QVERIFY(!run.log.contains(QStringLiteral("[MAIN] Window ready and shown")));
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compares every byte, so a start that replaced, truncated or extended the file would fail
        // here.
        QCOMPARE(f.readAll(), content);
    }
};

// The window belongs to the child process, so the test itself needs no GUI application object.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
