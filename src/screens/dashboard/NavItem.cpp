#include "screens/dashboard/NavItem.h"

using ShellIcons::Name;

QList<NavItem> getNavItems()
{
    return {
        {QStringLiteral("Overview"), Name::House, 0, QStringLiteral("MAIN MANAGEMENT")},
        {QStringLiteral("Table Control"), Name::Table, 1, std::nullopt},
        {QStringLiteral("Members & Khata"), Name::People, 2, QStringLiteral("OPERATIONS")},
        {QStringLiteral("Canteen Inventory"), Name::Box, 3, std::nullopt},
        {QStringLiteral("Expense Tracker"), Name::Receipt, 4, std::nullopt},
        {QStringLiteral("Game History"), Name::History, 5, QStringLiteral("DATA & LOGS")},
        {QStringLiteral("Pricing Rules"), Name::Coin, 6, std::nullopt},
        {QStringLiteral("Club Settings"), Name::Gear, 7, QStringLiteral("ACCOUNT")},
    };
}

QList<NavItem> bottomNavItems()
{
    return {
        {QStringLiteral("Overview"), Name::House, 0, std::nullopt},
        {QStringLiteral("Tables"), Name::Table, 1, std::nullopt},
        {QStringLiteral("Members"), Name::People, 2, std::nullopt},
        {QStringLiteral("History"), Name::History, 5, std::nullopt},
        {QStringLiteral("More"), Name::Menu, -1, std::nullopt},
    };
}

QString navTitle(int index)
{
    const QList<NavItem> items = getNavItems();
    return index >= 0 && index < items.size() ? items.at(index).label : QString();
}
