#pragma once

#include "core/models/PriceListModel.h"
#include "providers/CatalogueProvider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The club's game types and their prices, loaded from PricelistRepository. Failed
// loads keep the old list; failed changes leave it as it was. Nothing is thrown.
class PricelistProvider : public CatalogueProvider
{
    Q_OBJECT
public:
    explicit PricelistProvider(QObject *parent = nullptr);

    QList<PriceListModel> pricelists() const { return m_list.items(); }
    int unsyncedCount() const { return m_list.unsyncedCount(); }

    QCoro::Task<> loadPricelists();
    std::optional<PriceListModel> addPricelist(const QString &gameType, const QString &rateType, double cost);
    std::optional<PriceListModel> editPricelist(const PriceListModel &pricelist);
    bool removePricelist(const PriceListModel &pricelist);
    QCoro::Task<> syncNow();

private:
    QString logName() const override;
    RecordList<PriceListModel> m_list;
};
