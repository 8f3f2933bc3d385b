#pragma once

#include <QObject>

class PricelistProvider;
class SettingsProvider;
class TableProvider;

// The overview figures; follows the price lists, the settings and the tables.
class DashboardProvider : public QObject
{
    Q_OBJECT
public:
    DashboardProvider(PricelistProvider *pricelists, SettingsProvider *settings,
                      TableProvider *tables, QObject *parent = nullptr);

signals:
    void changed();

private:
    PricelistProvider *m_pricelists;
    SettingsProvider *m_settings;
    TableProvider *m_tables;
};
