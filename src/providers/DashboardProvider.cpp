#include "providers/DashboardProvider.h"

#include "providers/PricelistProvider.h"
#include "providers/SettingsProvider.h"
#include "providers/TableProvider.h"

DashboardProvider::DashboardProvider(PricelistProvider *pricelists, SettingsProvider *settings,
                                     TableProvider *tables, QObject *parent)
    : QObject(parent)
    , m_pricelists(pricelists)
    , m_settings(settings)
    , m_tables(tables)
{
    connect(m_pricelists, &PricelistProvider::changed, this, &DashboardProvider::changed);
    connect(m_settings, &SettingsProvider::changed, this, &DashboardProvider::changed);
    connect(m_tables, &TableProvider::changed, this, &DashboardProvider::changed);
}
