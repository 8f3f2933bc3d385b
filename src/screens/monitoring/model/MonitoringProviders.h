#pragma once

class GameProvider;
class MemberProvider;
class PricelistProvider;
class ProductProvider;
class ReceiptPrinterProvider;
class TableProvider;

// The state objects the live table screens work through, handed down from the
// screen to its cards and dialogs (the shell passes the application's; tests
// their own).
struct MonitoringProviders
{
    GameProvider *games = nullptr;
    TableProvider *tables = nullptr;
    PricelistProvider *pricelists = nullptr;
    MemberProvider *members = nullptr;
    ProductProvider *products = nullptr;
    ReceiptPrinterProvider *printing = nullptr; // the receipts printed after a settlement
};
