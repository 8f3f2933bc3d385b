#include "providers/SettingsProvider.h"

SettingsProvider::SettingsProvider(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> SettingsProvider::fetchUserData()
{
    // The club profile arrives with the settings screens; nothing to load yet.
    co_return;
}
