#pragma once

// The dashboard's tabs, in tab order. A route's "initialTab" carries one as its
// integer value. What each tab shows and where it sits in the navigation is said
// once, in the dashboard's tab table (screens/dashboard/DashboardTabs).
enum class DashboardTab {
    Overview,
    TableControl,
    Members,
    CanteenInventory,
    ExpenseTracker,
    GameHistory,
    PricingRules,
    ClubSettings,
};
