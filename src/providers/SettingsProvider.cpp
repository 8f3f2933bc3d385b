/*
 * Carries account changes to the settings service and keeps locally what the PIN lock needs.
 * Account calls that report loading and a message run through request(), which judges the answer
 * and then lets a follow-up step store the result. Loaded user data goes through takeUserData()
 * into m_club and, when it holds a PIN, into the local PIN store. verifyPin() checks against that
 * store without asking the service. The PIN length, the lock switch, the count of wrong tries and
 * the end of the wait live in Preferences, so they outlast this object.
 */
#include "providers/SettingsProvider.h"

#include "core/Clock.h"
#include "core/network/ApiException.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "database/repositories/PinRepository.h"
#include "services/ServiceAnswers.h"
#include "services/SettingsService.h"
#include "services/SettingsServiceError.h"

#include <QPointer>
#include <QtDebug>

namespace {

const QString kPinLockKey = QStringLiteral("pin_lock_enabled");
const QString kPinLengthKey = QStringLiteral("pin_length");
// Wrong PINs in a row, and until when (milliseconds since the epoch) the lock waits.
const QString kPinFailuresKey = QStringLiteral("pin_failed_attempts");
const QString kPinRetryAtKey = QStringLiteral("pin_retry_at");

constexpr qint64 kFirstPinWaitMs = 30'000;
constexpr qint64 kLongestPinWaitMs = 15 * 60'000;

// Clamped to 0 to 1000 before narrowing to int, so a damaged preference can neither give a
// negative count nor overflow when verifyPin() adds one.
int storedPinFailures()
{
    const qint64 stored = Preferences::instance().getInt(kPinFailuresKey).value_or(0);
    return int(qBound(qint64(0), stored, qint64(1000)));
}

void savePinLength(qint64 length)
{
    // A length outside 4 to 8 is dropped and the one stored earlier stays in force.
    if (length >= 4 && length <= 8)
        Preferences::instance().setInt(kPinLengthKey, length);
}

// A JSON value that is present and not null, as text.
std::optional<QString> textOf(const QVariantMap &map, const QString &key)
{
    // A missing key gives an invalid QVariant and a JSON null a null one; both count as absent, so
    // callers can fall back with value_or.
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

SettingsProvider::SettingsProvider(QObject *parent)
    : QObject(parent)
    , m_service(std::make_unique<SettingsService>())
{
    // The lock holds from the first press on "Dashboard": the switch is read now,
    // not when some screen happens to ask for it.
    try {
        m_pinLockEnabled = Preferences::instance().getBool(kPinLockKey).value_or(false);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[SETTINGS] PIN lock switch not read:" << e.what();
    }
}

// Defined here, where SettingsService is a complete type: the header only declares it, and
// unique_ptr cannot delete an incomplete type.
SettingsProvider::~SettingsProvider() = default;

void SettingsProvider::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

// Rethrows the stored exception to sort it by type. The handlers are tried in order, so the
// service's own errors come before std::exception. A "message" in the body wins over the error's
// text, and an error with an empty text falls through to the fixed sentence at the end.
QString SettingsProvider::parseError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SettingsServiceError &e) {
        const QVariantMap body = e.body().toMap();
        if (body.contains(QStringLiteral("message")))
            return body.value(QStringLiteral("message")).toString();
        if (!e.text().isEmpty())
            return e.text();
    } catch (const ApiException &e) {
        if (!e.message().isEmpty())
            return e.message();
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        if (!text.isEmpty())
            return text;
    } catch (...) {}
    return QStringLiteral("Something went wrong");
}

// The callables are taken by value because a coroutine keeps its parameters in its own frame: the
// lambdas and what they captured stay alive while the request is suspended. A reference to the
// caller's temporary would dangle.
QCoro::Task<bool> SettingsProvider::request(std::function<QCoro::Task<QVariantMap>()> call, QString refusal,
                                            std::function<QCoro::Task<>(const QVariantMap &)> onAccepted)
{
    m_message.reset();
    setLoading(true);
    const QPointer<SettingsProvider> self(this);
    bool ok = false;
    try {
        const QVariantMap answer = co_await call();
        // The provider may have been destroyed while the answer was on its way; from here on its
        // members are touched only if it still exists.
        if (!self)
            co_return false;
        if (ServiceAnswers::isTrue(answer.value(QStringLiteral("status")))) {
            if (onAccepted)
                co_await onAccepted(answer);
            // Set after the follow-up step, so an exception thrown there is reported as a failure
            // although the service had accepted the request.
            ok = true;
        } else {
            m_message = ServiceAnswers::messageOr(answer, refusal);
        }
    } catch (...) {
        if (self)
            m_message = parseError(std::current_exception());
    }
    if (self)
        setLoading(false);
    co_return ok;
}

QCoro::Task<> SettingsProvider::fetchUserData()
{
    // Called before it is awaited: temporaries inside a co_await expression are
    // destroyed twice by this compiler.
    QCoro::Task<bool> fetch = request([this] { return m_service->fetchUserData(); },
                                      QStringLiteral("Failed to load data"),
                                      [this](const QVariantMap &answer) -> QCoro::Task<> {
                                          takeUserData(answer.value(QStringLiteral("data")).toMap());
                                          co_return;
                                      });
    co_await std::move(fetch);
}

void SettingsProvider::takeUserData(const QVariantMap &data)
{
    const QVariantMap club = data.value(QStringLiteral("snooker_club")).toMap();
    // The "name" field stands in when "username" is absent or null; with neither the username is
    // empty.
    const QString username = textOf(data, QStringLiteral("username"))
                                 .value_or(textOf(data, QStringLiteral("name")).value_or(QString()));
    m_club = ClubSettingsModel({
        .clubName = textOf(club, QStringLiteral("name")).value_or(QString()),
        .username = username,
        .phone = textOf(data, QStringLiteral("phone")).value_or(QString()),
        .email = textOf(data, QStringLiteral("email")).value_or(QString()),
        .address = textOf(club, QStringLiteral("address")).value_or(QString()),
        .logo = textOf(club, QStringLiteral("logo")),
    });
    const QVariant pin = data.value(QStringLiteral("pin"));
    // Only a non-blank string replaces the local PIN. A missing, null or numeric value leaves the
    // stored PIN and its length as they were.
    if (pin.typeId() == QMetaType::QString && !pin.toString().trimmed().isEmpty()) {
        saveLocalPin(pin.toString().trimmed());
        // A service that does not say how long the PIN is has four-digit PINs.
        savePinLength(data.value(QStringLiteral("pin_length"), 4).toLongLong());
    }
}

QCoro::Task<bool> SettingsProvider::updateClub(QString name, QString username, QString phone, QString email,
                                               QString address, std::optional<QString> logoFile,
                                               std::optional<QString> currentPassword)
{
    // The reload runs inside the update, so loading lasts until the fresh club data is in.
    // fetchUserData() gives no result of its own: if the reload fails, the update still counts as
    // done and the reload's text stays in message().
    return request(
        [=, this] { return m_service->updateClub(name, username, phone, email, address, logoFile, currentPassword); },
        QStringLiteral("Update failed"), [this](const QVariantMap &) { return fetchUserData(); });
}

QCoro::Task<QImage> SettingsProvider::fetchLogo(QString path)
{
    // Goes past request(), so a missing logo changes neither message() nor the loading state.
    const SettingsService::Logo logo = co_await m_service->fetchLogo(std::move(path));
    if (logo.image.isNull())
        qDebug().noquote() << QStringLiteral("[SETTINGS] The club logo could not be loaded: %1").arg(logo.failure);
    co_return logo.image;
}

QCoro::Task<bool> SettingsProvider::updatePassword(QString oldPassword, QString newPassword, QString confirmation)
{
    return request([=, this] { return m_service->updatePassword(oldPassword, newPassword, confirmation); },
                   QStringLiteral("Password update failed"));
}

QCoro::Task<std::optional<QList<AccountSession>>> SettingsProvider::fetchSessions()
{
    // request() answers only yes or no, so the list travels through this shared holder. It stays
    // empty when the service refuses or the call fails.
    auto sessions = std::make_shared<std::optional<QList<AccountSession>>>();
    QCoro::Task<bool> fetch = request([this] { return m_service->fetchSessions(); },
                                      QStringLiteral("Could not load the signed-in counters"),
                                      [sessions](const QVariantMap &answer) -> QCoro::Task<> {
                                          *sessions = AccountSession::listFrom(answer.value(QStringLiteral("data")));
                                          co_return;
                                      });
    co_await std::move(fetch);
    co_return *sessions;
}

QCoro::Task<bool> SettingsProvider::endSession(qint64 id)
{
    return request([=, this] { return m_service->endSession(id); }, QStringLiteral("Could not sign that counter out"));
}

QCoro::Task<bool> SettingsProvider::updatePin(QString currentPin, QString newPin, QString confirmation)
{
    return request([=, this] { return m_service->updatePin(currentPin, newPin, confirmation); },
                   QStringLiteral("PIN update failed"),
                   [=, this](const QVariantMap &) -> QCoro::Task<> {
                       // Runs only once the service has accepted the change, so a refused PIN
                       // leaves the old one working on this counter.
                       saveLocalPin(newPin);
                       savePinLength(newPin.trimmed().size());
                       co_return;
                   });
}

void SettingsProvider::saveLocalPin(const QString &pin) const
{
    const QString digits = pin.trimmed();
    // A service that keeps the PIN as a hash sends the hash: it is kept as it is. A plain PIN
    // (from a service that still sends one) is hashed here.
    const std::optional<qint64> userId = SessionManager::instance().userId();
    // A blank PIN is no PIN: storing its hash would lock the dashboard behind
    // an empty entry.
    if (!userId || digits.isEmpty())
        return;
    // Checked before storing, because a value that verifyPin() could not match would lock the
    // staff out.
    if (!PinRepository::canKeep(digits)) {
        qWarning().noquote() << QStringLiteral(
            "[DB] The PIN from the service is in a form this program cannot check; it was not stored");
        return;
    }
    try {
        const SessionManager &session = SessionManager::instance();
        m_pins.keep(*userId, digits, session.username().value_or(QString()), session.email().value_or(QString()),
                    session.role().value_or(QStringLiteral("user")));
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[DB] The PIN could not be stored: %1").arg(QString::fromUtf8(e.what()));
    }
}

std::optional<QString> SettingsProvider::getLocalPin() const
{
    const std::optional<qint64> userId = SessionManager::instance().userId();
    if (!userId)
        return std::nullopt;
    try {
        return m_pins.hashOf(*userId);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[DB] The PIN could not be read: %1").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

bool SettingsProvider::hasPin() const
{
    return getLocalPin().has_value();
}

int SettingsProvider::pinLength() const
{
    const qint64 length = Preferences::instance().getInt(kPinLengthKey).value_or(4);
    // The range is checked again on reading, since the preference may hold something
    // savePinLength() did not write.
    return length >= 4 && length <= 8 ? int(length) : 4;
}

// With four free tries, the fifth failure gives 30 s and the loop does not run. The sixth doubles
// once to 60 s, the ninth reaches 480 s, and the tenth would be 960 s but is cut to 900 s. The
// loop stops at the limit, so a large count cannot overflow.
qint64 SettingsProvider::pinWaitAfter(int failures)
{
    if (failures <= kFreePinTries)
        return 0;
    qint64 wait = kFirstPinWaitMs;
    for (int n = kFreePinTries + 1; n < failures && wait < kLongestPinWaitMs; ++n)
        wait *= 2;
    return qMin(wait, kLongestPinWaitMs);
}

qint64 SettingsProvider::pinWaitMs() const
{
    const Preferences &prefs = Preferences::instance();
    const qint64 retryAt = prefs.getInt(kPinRetryAtKey).value_or(0);
    const qint64 left = retryAt - Clock::currentMSecsSinceEpoch();
    if (left <= 0)
        return 0;
    // A clock put back must not stretch the wait beyond what the failures earned.
    return qMin(left, qMax(pinWaitAfter(storedPinFailures()), kFirstPinWaitMs));
}

// A blank entry, a missing PIN and a try during the wait return before the counting, so none of
// them lengthens the wait. The wait is tested before the match, so even the right PIN is refused
// until it ends.
bool SettingsProvider::verifyPin(const QString &pin)
{
    const QString digits = pin.trimmed();
    if (digits.isEmpty())
        return false;
    const std::optional<QString> stored = getLocalPin();
    if (!stored)
        return false;
    if (pinWaitMs() > 0) {
        qWarning().noquote() << "[PIN] A PIN was tried while the lock waits; not checked";
        return false;
    }
    Preferences &prefs = Preferences::instance();
    if (PinRepository::matches(digits, *stored)) {
        // Preferences are written only if there is something to clear, which spares a write on an
        // ordinary unlock.
        if (prefs.contains(kPinFailuresKey) || prefs.contains(kPinRetryAtKey)) {
            prefs.remove(kPinFailuresKey);
            prefs.remove(kPinRetryAtKey);
            prefs.sync();
        }
        return true;
    }
    // The count survives the end of a wait: after the fifth failure and its 30 s, the next wrong
    // PIN is the sixth and costs 60 s. Up to the fourth, the count is stored without a retry time.
    const int failures = storedPinFailures() + 1;
    prefs.setInt(kPinFailuresKey, failures);
    if (const qint64 wait = pinWaitAfter(failures); wait > 0) {
        prefs.setInt(kPinRetryAtKey, Clock::currentMSecsSinceEpoch() + wait);
        qWarning().noquote()
            << QStringLiteral("[PIN] %1 wrong PINs in a row; the lock waits %2 s").arg(failures).arg(wait / 1000);
    }
    // Written now: a restart right after must not forget the wait.
    prefs.sync();
    return false;
}

void SettingsProvider::setPinLockEnabled(bool enabled)
{
    m_pinLockEnabled = enabled;
    emit changed();
    Preferences::instance().setBool(kPinLockKey, enabled);
}

void SettingsProvider::loadPinLockSetting()
{
    m_pinLockEnabled = Preferences::instance().getBool(kPinLockKey).value_or(false);
    emit changed();
}
