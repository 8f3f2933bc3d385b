/*
 * Builds the run's settings in layers and keeps one shared copy of them. Each field starts from
 * its compiled-in value, if it has one, and is then replaced by a non-empty environment variable
 * and after that by a non-empty argument. setCurrent() replaces the shared copy that current()
 * refers to.
 */
#include "core/AppConfig.h"

#include "core/CommandLine.h"

#include <QUrl>

namespace {

AppConfig &storage()
{
    // Created on first use, so current() gives the defaults until setCurrent() is called.
    static AppConfig config = AppConfig::defaults();
    return config;
}

QString stripTrailingSlash(QString url)
{
    // Removes every trailing slash: "host/api//" becomes "host/api".
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

QString AppConfig::effectiveReachabilityHost() const
{
    if (!reachabilityHost.isEmpty())
        return reachabilityHost;
    return QUrl(serviceBaseUrl).host();
}

AppConfig AppConfig::defaults()
{
    AppConfig c;
    c.serviceBaseUrl = stripTrailingSlash(QStringLiteral(TAVREL_DEFAULT_SERVICE_URL));
    c.reachabilityHost = QStringLiteral(TAVREL_DEFAULT_REACHABILITY_HOST);
    c.supportPhone = QStringLiteral(TAVREL_DEFAULT_SUPPORT_PHONE);
    c.supportEmail = QStringLiteral(TAVREL_DEFAULT_SUPPORT_EMAIL);
    return c;
}

AppConfig AppConfig::fromEnvironmentAndArguments(const QStringList &arguments)
{
    return fromEnvironmentAnd(CommandLine(arguments));
}

AppConfig AppConfig::fromEnvironmentAnd(const CommandLine &commandLine)
{
    AppConfig c = defaults();
    const auto env = [](const char *name) { return qEnvironmentVariable(name); };
    // Empty counts as not given: with A in the environment, argument B gives B, while an empty
    // argument leaves A.
    const auto apply = [&](QString &field, const char *envName, const QString &argName) {
        const QString fromEnv = env(envName);
        if (!fromEnv.isEmpty())
            field = fromEnv;
        const QString fromArg = commandLine.value(argName);
        if (!fromArg.isEmpty())
            field = fromArg;
    };
    apply(c.serviceBaseUrl, "TAVREL_SERVICE_URL", QStringLiteral("service-url"));
    apply(c.reachabilityHost, "TAVREL_REACHABILITY_HOST", QStringLiteral("reachability-host"));
    apply(c.supportPhone, "TAVREL_SUPPORT_PHONE", QStringLiteral("support-phone"));
    apply(c.supportEmail, "TAVREL_SUPPORT_EMAIL", QStringLiteral("support-email"));
    apply(c.printer, "TAVREL_PRINTER", QStringLiteral("printer"));
    // defaults() stripped only the built-in URL; an override may have brought a slash back.
    c.serviceBaseUrl = stripTrailingSlash(c.serviceBaseUrl);
    return c;
}

const AppConfig &AppConfig::current()
{
    return storage();
}

void AppConfig::setCurrent(const AppConfig &config)
{
    storage() = config;
}
