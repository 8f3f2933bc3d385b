/*
 * Signs in, restarts and signs out through the shared SessionManager and checks what is left in
 * memory, in the secret store and in the preferences file. The token belongs in the secret store,
 * while the preferences hold the rest of the session. init() gives each test and data row a new
 * TestEnv, and QCoro::waitFor runs the event loop until a session coroutine has finished. A
 * restart is played by resetForTesting(), closing the preferences and setting a secret store, in
 * that order, before SessionManager's init() runs again.
 */
#include "core/session/MemorySecretStore.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "core/session/SyncCursors.h"
#include "fixtures/TestEnv.h"

#include <QCoroTimer>
#include <QCoroTask>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <QElapsedTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A keyring that shows a prompt nobody answers (read and write), or that is not
// there at all (write refused).
class StuckSecretStore : public SecretStore
{
public:
    // True makes reads and writes fail at once; false makes them answer late.
    explicit StuckSecretStore(bool refuses)
        : m_refuses(refuses)
    {}
    QCoro::Task<SecretResult> read(QString) override
    {
        // Counted before the wait, so a request whose answer never arrives in time is counted as
        // well.
        ++asked;
        co_return co_await answer();
    }
    QCoro::Task<SecretResult> write(QString, QString) override
    {
        ++asked;
        co_return co_await answer();
    }
    // Removing succeeds at once and is not counted: only reads and writes can get stuck here.
    QCoro::Task<SecretResult> remove(QString) override { co_return SecretResult{}; }

    int asked = 0;

private:
    // Shared by read() and write(). The timer lives in the coroutine's frame and the coroutine
    // sleeps until it fires after 800 ms, four times the 200 ms limit that the test sets.
    QCoro::Task<SecretResult> answer()
    {
        if (m_refuses)
            co_return SecretResult{.ok = false, .found = false, .value = {}, .error = QStringLiteral("no keyring")};
        // Answers long after the time limit (and before the test ends, so that
        // nothing is left waiting).
        QTimer late;
        late.setSingleShot(true);
        late.start(800ms);
        co_await late;
        co_return SecretResult{};
    }
    bool m_refuses;
};

} // namespace

class TestSessionManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    SessionManager &sm() { return SessionManager::instance(); }
    Preferences &prefs() { return Preferences::instance(); }

    QString prefsFileText()
    {
        // Writes pending changes to disk first. Otherwise a token just set could be missing from
        // the file and the checks that it is absent would prove nothing.
        prefs().sync();
        QFile f(env->path(QStringLiteral("preferences.ini")));
        // A file that cannot be opened reads as empty text, so it counts as holding no token.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

private slots:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void signedOutBeforeAnyLogin()
    {
        // Signed out, start-up does not wait on the system keyring: a keyring that
        // would never answer is not asked at all.
        auto store = std::make_unique<StuckSecretStore>(false);
        // The pointer is taken before the move below hands the store over, and is valid only while
        // the manager keeps that store.
        const StuckSecretStore *keyring = store.get();
        sm().setSecretStore(std::move(store));
        QCoro::waitFor(sm().init());
        // Neither a read nor a write was started, so start-up cannot have been held up by the
        // keyring.
        QCOMPARE(keyring->asked, 0);
        QVERIFY(!sm().isLoggedIn());
        QVERIFY(!sm().userId().has_value());
        QVERIFY(!sm().username().has_value());
        QVERIFY(sm().token().isEmpty());
    }

    void saveKeepsTokenOutOfPreferences()
    {
        QCoro::waitFor(sm().init());
        QCoro::waitFor(sm().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                        QStringLiteral("tok-123"), 42, QStringLiteral("Owner")));
        QVERIFY(sm().isLoggedIn());
        QCOMPARE(sm().userId(), std::optional<qint64>(42));
        QCOMPARE(sm().username(), std::optional<QString>(QStringLiteral("Owner")));
        QCOMPARE(sm().email(), std::optional<QString>(QStringLiteral("owner@club.pk")));
        QCOMPARE(sm().role(), std::optional<QString>(QStringLiteral("admin")));
        QCOMPARE(sm().token(), QStringLiteral("tok-123"));
        // The token is kept under this key in the secret store, and the next line makes sure that
        // it did not also reach the preferences file.
        QCOMPARE(env->secrets()->entries().value(QStringLiteral("auth_token")), QStringLiteral("tok-123"));
        QVERIFY(!prefsFileText().contains(QStringLiteral("tok-123")));
    }

    void sessionSurvivesARestart()
    {
        QCoro::waitFor(sm().init());
        QCoro::waitFor(sm().saveSession(QStringLiteral("a@b.pk"), QStringLiteral("user"), QStringLiteral("tok"), 7,
                                        QStringLiteral("A")));
        // A new run: the memory is gone, the stores remain.
        auto secrets = env->secrets()->entries();
        // The secrets were copied by value above, so they do not depend on the old store, which is
        // replaced below.
        sm().resetForTesting();
        // Closing makes the next init() read the file again instead of values still held in
        // memory.
        prefs().close();
        auto store = std::make_unique<MemorySecretStore>();
        store->entries() = secrets;
        sm().setSecretStore(std::move(store));
        QCoro::waitFor(sm().init());
        QVERIFY(sm().isLoggedIn());
        QCOMPARE(sm().token(), QStringLiteral("tok"));
        QCOMPARE(sm().userId(), std::optional<qint64>(7));
    }

    void clearForgetsEverything()
    {
        QCoro::waitFor(sm().init());
        QCoro::waitFor(sm().saveSession(QStringLiteral("a@b.pk"), QStringLiteral("user"), QStringLiteral("tok"), 7,
                                        QStringLiteral("A")));
        // Every store's cursor goes, whichever stores there are: the next sign-in (maybe
        // to another club) pulls everything afresh.
        for (const QString &store : {QStringLiteral("games"), QStringLiteral("stock_changes")})
            syncCursors::store(store, QStringLiteral("c12"));
        // A cursor for a store that the code above does not name. It goes only if clearSession()
        // works by the key's prefix and not from a list of known stores.
        prefs().setString(QStringLiteral("sync_cursor_kept_by_an_older_version"), QStringLiteral("7 c3"));
        QCoro::waitFor(sm().clearSession());
        QVERIFY(prefs().keysStartingWith(QStringLiteral("sync_cursor_")).isEmpty());
        QVERIFY(!sm().isLoggedIn());
        QVERIFY(sm().token().isEmpty());
        QVERIFY(!sm().userId().has_value());
        QVERIFY(!sm().email().has_value());
        QVERIFY(!env->secrets()->entries().contains(QStringLiteral("auth_token")));
        // The flag is removed, not set to false, so the next start finds no trace of a sign-in.
        QVERIFY(!prefs().contains(QStringLiteral("is_logged_in")));
    }

    // Tokens left in the plain preference by older installations.
    void legacyTokenMigration_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("inSecretStore");
        QTest::addColumn<QString>("expected");
        // A null QString in the second column means that nothing is put into the secret store.
        QTest::newRow("only in preferences: moved") << "old-tok" << QString() << "old-tok";
        // The newer token must not be overwritten by the one left in the preferences, which is
        // dropped.
        QTest::newRow("in both: secret store wins") << "old-tok"
                                                    << "new-tok"
                                                    << "new-tok";
        QTest::newRow("empty legacy value: ignored") << "" << QString() << "";
    }
    void legacyTokenMigration()
    {
        QFETCH(QString, legacy);
        QFETCH(QString, inSecretStore);
        QFETCH(QString, expected);
        // The old token has to be in place before init(), because that is where it is moved.
        prefs().open();
        prefs().setString(QStringLiteral("auth_token"), legacy);
        if (!inSecretStore.isNull())
            env->secrets()->entries().insert(QStringLiteral("auth_token"), inSecretStore);

        QCoro::waitFor(sm().init());

        QCOMPARE(sm().token(), expected);
        // The plain copy goes in every row, also when it was empty or lost to the one in the
        // secret store.
        QVERIFY(!prefs().contains(QStringLiteral("auth_token")));
        if (!expected.isEmpty())
            QCOMPARE(env->secrets()->entries().value(QStringLiteral("auth_token")), expected);
        // Every text contains the empty string, so an empty legacy value is left out of this
        // check.
        QVERIFY(legacy.isEmpty() || !prefsFileText().contains(legacy));
    }

    void unreachableSecretStoreKeepsTokenInMemoryOnly()
    {
        // Set before init(), so the store is out of reach for the whole run.
        env->secrets()->setReachable(false);
        QCoro::waitFor(sm().init());
        // Must be announced before the call that logs it. The test also fails if the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[SESSION\\] Secret store unavailable")));
        QCoro::waitFor(sm().saveSession(QStringLiteral("a@b.pk"), QStringLiteral("user"), QStringLiteral("secret-tok"),
                                        3, QStringLiteral("A")));
        QCOMPARE(sm().token(), QStringLiteral("secret-tok"));
        QVERIFY(sm().isLoggedIn());
        QVERIFY(!prefsFileText().contains(QStringLiteral("secret-tok")));
    }

    // A keyring that cannot keep the token, or keeps a prompt open unanswered:
    // the sign-in holds for this run within the time limit, is not remembered for
    // the next start, and the staff are told once.
    void signInWithoutAKeyringLastsThisRunOnly_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::newRow("prompt left unanswered") << false;
        QTest::newRow("no keyring") << true;
    }
    void signInWithoutAKeyringLastsThisRunOnly()
    {
        QFETCH(bool, refuses);
        // Start-up runs with the environment's own store, so the stuck one is first met by
        // saveSession().
        QCoro::waitFor(sm().init());
        sm().setSecretStore(std::make_unique<StuckSecretStore>(refuses));
        // Well below the 800 ms the keyring takes, so the limit always runs out first.
        sm().setSecretStoreTimeLimit(200ms);
        QElapsedTimer clock;
        clock.start();
        const bool remembered = QCoro::waitFor(sm().saveSession(QStringLiteral("a@b.pk"), QStringLiteral("user"),
                                                                QStringLiteral("tok"), 7, QStringLiteral("A")));
        // Far more than the limit, to leave room for a slow machine while still catching an
        // endless wait.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!remembered);
        QVERIFY(sm().isLoggedIn());
        QCOMPARE(sm().token(), QStringLiteral("tok"));
        QCOMPARE(sm().userId(), std::optional<qint64>(7));
        // Without the flag the next start does not believe in a session whose token is gone.
        QVERIFY(!prefs().contains(QStringLiteral("is_logged_in")));
        // Taking the notice also clears it: the first call gives true, the second false.
        QVERIFY(sm().takeNotRememberedNotice());
        QVERIFY(!sm().takeNotRememberedNotice());

        // The next start asks for a sign-in instead of opening the dashboard
        // without a token.
        sm().resetForTesting();
        prefs().close();
        // The new run meets a keyring with the same trouble, and the limit is set again after the
        // reset.
        sm().setSecretStore(std::make_unique<StuckSecretStore>(refuses));
        sm().setSecretStoreTimeLimit(200ms);
        clock.restart();
        QCoro::waitFor(sm().init());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!sm().isLoggedIn());
        // The manager outlives this test, so the short limit must not stay behind for the
        // following ones.
        sm().setSecretStoreTimeLimit(5000ms);
        // Runs the event loop past the 800 ms timers, so the waiting coroutines can end before the
        // environment is taken down.
        QTest::qWait(1000); // the late answers land, and are ignored
    }

    // Preference values of the wrong type read as absent.
    void wrongTypedPreferences_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("user id that is not a number") << "user_id" << QVariant(QStringLiteral("abc"));
        QTest::newRow("user id as a list") << "user_id" << QVariant(QStringList{QStringLiteral("1")});
        QTest::newRow("logged-in flag as text") << "is_logged_in" << QVariant(QStringLiteral("maybe"));
        QTest::newRow("username as a list")
            << "username" << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    void wrongTypedPreferences()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        {
            // Writes past Preferences, straight into the file. The block ends before init()
            // because the QSettings destructor is what flushes the value to disk.
            QSettings raw(env->path(QStringLiteral("preferences.ini")), QSettings::IniFormat);
            raw.setValue(key, stored);
        }
        QCoro::waitFor(sm().init());
        // Each row spoils one key, so only the getter fed by that key is checked.
        if (key == QLatin1String("user_id"))
            QVERIFY(!sm().userId().has_value());
        else if (key == QLatin1String("is_logged_in"))
            QVERIFY(!sm().isLoggedIn());
        else
            QVERIFY(!sm().username().has_value());
    }
};

// No GUI is needed, but the core application is: timers and QCoro::waitFor depend on its event
// loop.
QTEST_GUILESS_MAIN(TestSessionManager)
#include "tst_session_manager.moc"
