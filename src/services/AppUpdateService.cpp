/*
 * Asks the club service for the latest published version and turns the reply into an
 * AppUpdateInfo. check() sends the request and unpacks the JSON, then read() compares versions and
 * fills in the details through downloadAddress() and isRequired(). No answer, a status other than
 * 200, unusable JSON or an exception all end as AppUpdateInfo::none(), so a caller cannot tell a
 * failed check from having no update.
 */
#include "services/AppUpdateService.h"

#include "core/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/network/HttpCall.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <cmath>

namespace {

// Text and number values as text; anything else (null, objects, lists) as none.
std::optional<QString> scalarText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toVariant().toString();
    return std::nullopt;
}

// A missing part counts as 0, which makes "1.2" equal to "1.2.0". Text that is not a whole number,
// or is too large for 64 bits, counts as 0 too.
qint64 versionPart(const QStringList &parts, qsizetype index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qint64 value = parts.at(index).trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QStringList versionParts(const QString &version)
{
    // Pre-release and build suffixes ("-beta", "+42") play no part in the order.
    qsizetype cut = version.size();
    // The earliest mark wins. In "1.4.0-beta+42" the "-" at 5 sets the cut and the "+" at 10 does
    // not move it, leaving "1.4.0".
    for (const QChar mark : {QLatin1Char('-'), QLatin1Char('+')}) {
        const qsizetype at = version.indexOf(mark);
        if (at >= 0 && at < cut)
            cut = at;
    }
    return version.left(cut).split(QLatin1Char('.'));
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QString AppUpdateService::installedVersion()
{
    // The build's own version, set once in the project file.
    return QStringLiteral(TAVREL_VERSION);
}

QCoro::Task<AppUpdateInfo> AppUpdateService::check()
{
    try {
        HttpCall call;
        call.verb = "GET";
        call.url = QUrl(AppConfig::current().serviceBaseUrl + QLatin1String(ApiConstants::latestUpdate));
        // Public feed: the session token is not sent.
        call.headers = {{"Accept", "application/json"}};
        call.limit = m_timeout;
        const HttpAnswer answer = co_await ApiClient::instance().exchange(std::move(call));
        if (!answer.answered()) {
            qInfo().noquote() << "[UPDATE] Check skipped:" << answer.error;
            co_return AppUpdateInfo::none();
        }
        if (answer.status != 200)
            co_return AppUpdateInfo::none();

        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            co_return AppUpdateInfo::none();
        const QJsonValue data = document.object().value(QStringLiteral("data"));
        if (!data.isObject())
            co_return AppUpdateInfo::none();
        co_return read(data.toObject());
    } catch (const std::exception &e) {
        qInfo().noquote() << "[UPDATE] Check failed:" << e.what();
    } catch (...) {
        qInfo().noquote() << "[UPDATE] Check failed";
    }
    // Reached only after an exception, since every path through the try block returns by itself.
    co_return AppUpdateInfo::none();
}

AppUpdateInfo AppUpdateService::read(const QJsonObject &data)
{
    const QString version = scalarText(data.value(QStringLiteral("version"))).value_or(QString()).trimmed();
    // The same version or an older one is not offered, and neither is a reply without a version.
    if (version.isEmpty() || compareSemver(version, installedVersion()) <= 0)
        return AppUpdateInfo::none();

    AppUpdateInfo info;
    info.available = true;
    info.version = version;
    // The update stays available when the address is missing or refused; downloadUrl is then left
    // without a value.
    if (const auto url = scalarText(data.value(QStringLiteral("download_url"))))
        info.downloadUrl = downloadAddress(url->trimmed());
    info.releaseNotes = scalarText(data.value(QStringLiteral("release_notes")));
    info.forceUpdate = isRequired(data.value(QStringLiteral("force_update")));
    return info;
}

std::optional<QString> AppUpdateService::downloadAddress(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    QString address = value;
    if (!value.startsWith(QLatin1String("http"))) {
        // A path on the club service itself.
        address = AppConfig::current().serviceBaseUrl;
        // Puts exactly one slash in front of a path that has none: "files/app" and "/files/app"
        // give the same address.
        if (!value.startsWith(QLatin1Char('/')))
            address += QLatin1Char('/');
        address += value;
    }
    // The address goes to the system's URL opener: only web pages, never a file,
    // a program or another scheme that merely starts with the same letters.
    if (!isWebAddress(QUrl(address))) {
        qInfo().noquote() << "[UPDATE] Ignoring a download address that is not a web address";
        return std::nullopt;
    }
    return address;
}

// Accepts the flag as a boolean, text or number. Text must be exactly "1", so "true" gives false.
// Numbers lose their fraction first: 1.9 counts as 1 and gives true, while 0.9 and 2 give false. A
// missing value or null gives false.
bool AppUpdateService::isRequired(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isString())
        return value.toString() == QLatin1String("1");
    if (value.isDouble())
        return std::trunc(value.toDouble()) == 1.0;
    return false;
}

// Positive when `published` is newer, negative when it is older, 0 when they are equal. The first
// differing part decides, compared as a number and not as text: "1.10.0" against "1.9.3" gives 10
// - 9 = 1, so it is newer.
qint64 AppUpdateService::compareSemver(const QString &published, const QString &installed)
{
    const QStringList a = versionParts(published);
    const QStringList b = versionParts(installed);
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = versionPart(a, i);
        const qint64 y = versionPart(b, i);
        // Both are at least 0 (the signs were cut off above), so this cannot overflow.
        if (x != y)
            return x - y;
    }
    return 0;
}
