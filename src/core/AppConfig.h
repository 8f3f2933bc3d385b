#pragma once

#include <QString>
#include <QStringList>

class CommandLine;

// Settings of the build, each overridable when the program starts:
//   --service-url URL / TAVREL_SERVICE_URL        base URL of the club service
//   --reachability-host HOST / TAVREL_REACHABILITY_HOST
//   --support-phone / --support-email             lines printed on receipts
//   --printer none|PATH|HOST[:PORT] / TAVREL_PRINTER   receipt printer of this run
// No secret is ever part of this.
struct AppConfig
{
    QString serviceBaseUrl;
    QString reachabilityHost; // empty → the service URL's host
    QString supportPhone;
    QString supportEmail;
    QString printer; // empty → the printer kept in the preferences

    // Host looked up by the reachability check.
    QString effectiveReachabilityHost() const;

    static AppConfig defaults();
    // Build defaults, then the environment, then the command line (strongest).
    static AppConfig fromEnvironmentAndArguments(const QStringList &arguments);
    static AppConfig fromEnvironmentAnd(const CommandLine &commandLine);

    // The configuration of this run.
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);
};
