#pragma once

#include "core/models/PriceListModel.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

class ConnectivityService;
class PricelistDao;
class PricelistService;

// The club's game types and prices, local first, as TableRepository: changes are
// stored at once and sent in the background when online; failures leave the row
// for the synchronisation. Database errors reach the caller.
class PricelistRepository
{
public:
    static PricelistRepository &instance();

    // The local price lists; when there are none, the service's list is fetched
    // and stored first. Overlapping calls share one fetch.
    QCoro::Task<QList<PriceListModel>> getPricelists();
    PriceListModel createPricelist(const QString &gameType, const QString &rateType, double cost);
    PriceListModel updatePricelist(const PriceListModel &pricelist);
    void deletePricelist(const PriceListModel &pricelist);
    // The full synchronisation of price lists with the service.
    QCoro::Task<> syncWithServer();

    // A service list item as the first load stores it: "cost" from its text (0
    // when that fails), "rate_type" "fixed" when absent. Throws RecordReadError
    // when "game_type" or "rate_type" is missing or not a text.
    static PriceListModel pricelistFromServer(const QVariantMap &item);

    QCoro::Task<> waitForBackground() { return m_background.waitForIdle(); }

    PricelistRepository(const PricelistRepository &) = delete;
    PricelistRepository &operator=(const PricelistRepository &) = delete;

private:
    PricelistRepository();

    QCoro::Task<> fetchFromServerAndSave();
    entitysync::Steps<PriceListModel> steps();

    PricelistDao &m_dao;
    PricelistService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
};
