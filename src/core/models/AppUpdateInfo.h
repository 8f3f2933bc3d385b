#pragma once

#include <QString>

#include <optional>

// What the update check found out about a newer published version.
struct AppUpdateInfo
{
    bool available = false;
    std::optional<QString> version; // as published
    std::optional<QString> downloadUrl; // full http(s) address, opened in the browser
    std::optional<QString> releaseNotes;
    bool forceUpdate = false; // the dialog cannot be dismissed

    // Nothing to offer.
    static AppUpdateInfo none() { return {}; }

    bool operator==(const AppUpdateInfo &) const = default;
};
