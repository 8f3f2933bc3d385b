#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class AppUpdateService;
class AuthProvider;
class DashboardProvider;
class ExpenseProvider;
class GameProvider;
class MainWindow;
class MemberProvider;
class Navigator;
class PricelistProvider;
class ProductProvider;
class ReceiptPrinterProvider;
class SettingsProvider;
class TableProvider;
class UpdateProvider;

// The application root: owns the shared state objects for the whole run and the
// root navigator, and chooses the first screen from the stored login flag.
class MyApp : public QObject
{
    Q_OBJECT
public:
    explicit MyApp(MainWindow *window, QObject *parent = nullptr);
    ~MyApp() override;

    // Builds (or rebuilds) the root: schedules the club data fetch when signed in,
    // sets the session-expired hook, and opens the first screen.
    void build();

    MainWindow *window() const;
    // The root navigator, for code that has no screen at hand.
    Navigator *rootNavigator() const;

    AuthProvider *authProvider() const { return m_auth; }
    TableProvider *tableProvider() const { return m_tables; }
    PricelistProvider *pricelistProvider() const { return m_pricelists; }
    ExpenseProvider *expenseProvider() const { return m_expenses; }
    MemberProvider *memberProvider() const { return m_members; }
    ProductProvider *productProvider() const { return m_products; }
    GameProvider *gameProvider() const { return m_games; }
    SettingsProvider *settingsProvider() const { return m_settings; }
    DashboardProvider *dashboardProvider() const { return m_dashboard; }
    UpdateProvider *updateProvider() const { return m_updates; }

private:
    void createStateObjects();

    QPointer<MainWindow> m_window;
    QPointer<Navigator> m_navigator;
    AuthProvider *m_auth = nullptr;
    TableProvider *m_tables = nullptr;
    PricelistProvider *m_pricelists = nullptr;
    ExpenseProvider *m_expenses = nullptr;
    MemberProvider *m_members = nullptr;
    ProductProvider *m_products = nullptr;
    GameProvider *m_games = nullptr;
    SettingsProvider *m_settings = nullptr;
    DashboardProvider *m_dashboard = nullptr;
    ReceiptPrinterProvider *m_printing = nullptr;
    std::unique_ptr<AppUpdateService> m_updateService;
    UpdateProvider *m_updates = nullptr;
};
