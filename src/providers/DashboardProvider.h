#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class PricelistProvider;
class SettingsProvider;
class TableProvider;

// The overview figures; follows the price lists, the settings and the tables and
// notifies whenever one of them does. Failures become the text in error().
class DashboardProvider : public QObject
{
    Q_OBJECT
public:
    DashboardProvider(PricelistProvider *pricelists, SettingsProvider *settings, TableProvider *tables,
                      QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool isSyncing() const { return m_isSyncing; }
    std::optional<QString> error() const { return m_error; }

    // Loads the club data, the tables and the price lists side by side.
    QCoro::Task<> initializeDashboard();
    QCoro::Task<> refreshDashboard();
    // Full synchronisation, then the same three loads; ignored while one runs.
    QCoro::Task<> syncAllData();

    int totalTables() const;
    int totalPricelists() const;
    int unsyncedTables() const;
    int unsyncedPricelists() const;
    int totalUnsynced() const { return unsyncedTables() + unsyncedPricelists(); }

signals:
    void changed();

private:
    QCoro::Task<> loadAll(QString failurePrefix);
    QCoro::Task<> loadThree();

    QPointer<PricelistProvider> m_pricelists;
    QPointer<SettingsProvider> m_settings;
    QPointer<TableProvider> m_tables;
    bool m_isLoading = false;
    bool m_isSyncing = false;
    std::optional<QString> m_error;
};
