#include "core/session/SessionManager.h"
#include "core/session/SyncCursors.h"

#include "core/session/Preferences.h"
#include "core/session/SecretStore.h"

#include <QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace {
const QString kToken = QStringLiteral("auth_token");
const QString kUserId = QStringLiteral("user_id");
const QString kUsername = QStringLiteral("username");
const QString kEmail = QStringLiteral("user_email");
const QString kRole = QStringLiteral("user_role");
const QString kLoggedIn = QStringLiteral("is_logged_in");
} // namespace

SessionManager &SessionManager::instance()
{
    static SessionManager manager;
    return manager;
}

SessionManager::SessionManager() = default;
SessionManager::~SessionManager() = default;

void SessionManager::setSecretStore(std::unique_ptr<SecretStore> store)
{
    m_store = std::move(store);
}

SecretStore *SessionManager::secretStore()
{
    if (!m_store)
        m_store = SecretStore::createPlatformStore();
    return m_store.get();
}

namespace {

struct Race
{
    bool done = false;
    SecretResult result;
};

// Runs the store's call to its end whoever still waits for it.
QCoro::Task<> runToEnd(std::shared_ptr<Race> race, QCoro::Task<SecretResult> call)
{
    try {
        race->result = co_await std::move(call);
    } catch (const std::exception &e) {
        race->result = SecretResult{.ok = false, .found = false, .value = {}, .error = QString::fromUtf8(e.what())};
    }
    race->done = true;
}

} // namespace

QCoro::Task<SecretResult> SessionManager::limited(QCoro::Task<SecretResult> call)
{
    auto race = std::make_shared<Race>();
    runToEnd(race, std::move(call));
    // Looked at in short steps: the store's own call may never come back.
    QElapsedTimer waited;
    waited.start();
    while (!race->done && waited.elapsed() < m_timeLimit.count()) {
        QTimer step;
        step.setSingleShot(true);
        step.start(std::chrono::milliseconds(20));
        co_await step;
    }
    if (race->done)
        co_return race->result;
    co_return SecretResult{
        .ok = false, .found = false, .value = {}, .error = QStringLiteral("the system keyring did not answer in time")};
}

QCoro::Task<> SessionManager::init()
{
    Preferences &prefs = Preferences::instance();
    prefs.open();

    m_token.clear();
    // Older installations kept the token as a plain preference: move it into the
    // secret store, and never leave it lying in the clear.
    const std::optional<QString> legacy = prefs.getString(kToken);

    // Signed out there is no token to read: the system keyring (a bus, a keyring
    // daemon, perhaps a password prompt) is first asked when a sign-in stores one.
    if (isLoggedIn() || (legacy && !legacy->isEmpty())) {
        const SecretResult stored = co_await limited(secretStore()->read(kToken));
        if (!stored.ok) {
            qWarning().noquote() << "[SESSION] Secret store unavailable, the sign-in lasts this run only:"
                                 << stored.error;
        } else if (stored.found) {
            m_token = stored.value;
        }
    }

    if (legacy && !legacy->isEmpty() && m_token.isEmpty()) {
        m_token = *legacy;
        const SecretResult written = co_await limited(secretStore()->write(kToken, m_token));
        if (!written.ok)
            qWarning().noquote() << "[SESSION] Could not move the stored token to the secret store:" << written.error;
    }
    if (prefs.contains(kToken)) {
        prefs.remove(kToken);
        prefs.sync();
    }
    if (m_token.isEmpty() && isLoggedIn())
        qWarning().noquote()
            << "[SESSION] Signed in, but no token could be read; the service will ask for a new sign-in";
    m_initialised = true;
}

QCoro::Task<bool> SessionManager::saveSession(QString email, QString role, QString token, qint64 userId,
                                              QString username)
{
    m_token = token;
    const SecretResult written = co_await limited(secretStore()->write(kToken, token));
    const bool remembered = written.ok;
    if (!remembered)
        qWarning().noquote() << "[SESSION] Secret store unavailable, the sign-in lasts this run only:" << written.error;

    Preferences &prefs = Preferences::instance();
    prefs.setInt(kUserId, userId);
    prefs.setString(kUsername, username);
    prefs.setString(kEmail, email);
    prefs.setString(kRole, role);
    // Without its token a stored sign-in would open the dashboard next time and
    // fail at the first call: it is kept in memory for this run instead.
    m_runOnly = !remembered;
    if (remembered)
        prefs.setBool(kLoggedIn, true);
    else
        prefs.remove(kLoggedIn);
    prefs.sync();
    if (!remembered)
        m_noticePending = true;
    co_return remembered;
}

bool SessionManager::takeNotRememberedNotice()
{
    const bool pending = m_noticePending;
    m_noticePending = false;
    return pending;
}

QCoro::Task<> SessionManager::clearSession()
{
    m_token.clear();
    m_runOnly = false;
    m_noticePending = false;
    Preferences &prefs = Preferences::instance();
    for (const QString &key : {kToken, kUserId, kUsername, kEmail, kRole, kLoggedIn})
        prefs.remove(key);
    // The next sign-in (perhaps to another club) pulls everything afresh.
    syncCursors::forgetAll();
    prefs.sync();

    const SecretResult removed = co_await limited(secretStore()->remove(kToken));
    if (!removed.ok)
        qWarning().noquote() << "[SESSION] Could not delete the stored token:" << removed.error;
}

bool SessionManager::isLoggedIn() const
{
    return m_runOnly || Preferences::instance().getBool(kLoggedIn).value_or(false);
}

std::optional<qint64> SessionManager::userId() const
{
    return Preferences::instance().getInt(kUserId);
}

std::optional<QString> SessionManager::username() const
{
    return Preferences::instance().getString(kUsername);
}

std::optional<QString> SessionManager::email() const
{
    return Preferences::instance().getString(kEmail);
}

std::optional<QString> SessionManager::role() const
{
    return Preferences::instance().getString(kRole);
}

void SessionManager::resetForTesting()
{
    m_token.clear();
    m_runOnly = false;
    m_noticePending = false;
    m_store.reset();
    m_initialised = false;
}
