#pragma once

#include "core/models/PriceListModel.h"

#include "widgets/records/RecordTab.h"

class PricelistProvider;
class QLabel;
class QTimer;
template <typename Record>
class RecordListModel;

// "Game Pricing Rules": one price rule per game type, each a price and a billing
// type; add, edit, delete and the sync button, all through PricelistProvider.
// The list is reloaded from the local store every 30 seconds while the tab exists.
class PricingRulesTab : public RecordTab
{
    Q_OBJECT
public:
    static constexpr int kReloadMs = 30000;

    explicit PricingRulesTab(PricelistProvider *provider, QWidget *parent = nullptr);

    QTimer *reloadTimer() const { return m_reload; }
    QList<PriceListModel> shownRules() const;
    // The "N ACTIVE RATES" pill of the desktop heading.
    QString countText() const;

    QCoro::Task<> openAdd();
    QCoro::Task<> openEdit(PriceListModel rule);
    QCoro::Task<> confirmDelete(PriceListModel rule);

private:
    void refresh();
    void reload();
    QCoro::Task<> openForm(std::optional<PriceListModel> rule);

    QPointer<PricelistProvider> m_provider;
    RecordListModel<PriceListModel> *m_model;
    QLabel *m_desktopCount;
    QLabel *m_mobileCount;
    QTimer *m_reload;
    QString m_search;
};
