#pragma once

class AuthProvider;
class DashboardProvider;
class ExpenseProvider;
class GameProvider;
class MemberProvider;
class PricelistProvider;
class ProductProvider;
class ReceiptPrinterProvider;
class SettingsProvider;
class TableProvider;
class UpdateProvider;

// The shared state objects of the run, handed to the signed-in shell so that it can
// pass each screen the ones it works with. The root fills it from its own objects;
// a test fills only what the screen under test needs (the rest may stay null).
struct StateObjects
{
    AuthProvider *auth = nullptr;
    TableProvider *tables = nullptr;
    PricelistProvider *pricelists = nullptr;
    ExpenseProvider *expenses = nullptr;
    MemberProvider *members = nullptr;
    ProductProvider *products = nullptr;
    GameProvider *games = nullptr;
    SettingsProvider *settings = nullptr;
    DashboardProvider *dashboard = nullptr;
    ReceiptPrinterProvider *printing = nullptr;
    // Asks for a newer version once per run; none: the shell does not ask.
    UpdateProvider *updates = nullptr;
};
