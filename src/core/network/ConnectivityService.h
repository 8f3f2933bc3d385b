#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// Decides whether the club service can be reached before the stores try: looks up
// the reachability host (AppConfig) through the system's name lookup, waiting at
// most five seconds. True when at least one address comes back.
class ConnectivityService
{
public:
    static ConnectivityService &instance();

    QCoro::Task<bool> isConnected();

    // Tests say online or offline without a name lookup; nullopt looks up again.
    void setOverrideForTesting(std::optional<bool> connected) { m_override = connected; }
    // Tests of the lookup itself use a shorter limit; nullopt restores five seconds.
    void setLookupLimitForTesting(std::optional<std::chrono::milliseconds> limit);

    static constexpr std::chrono::milliseconds kLookupLimit{5000};

    ConnectivityService(const ConnectivityService &) = delete;
    ConnectivityService &operator=(const ConnectivityService &) = delete;

private:
    ConnectivityService() = default;

    std::optional<bool> m_override;
    std::chrono::milliseconds m_limit = kLookupLimit;
};
