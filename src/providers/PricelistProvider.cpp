/*
 * Keeps the price lists in memory beside the local store and tells the screens through changed()
 * when they change. Additions, edits and removals reach the repository first and the list only
 * afterwards, so a failed write leaves the list as it was. Loading and synchronising are handed to
 * the base class, with the repository calls passed in as functions.
 */
#include "providers/PricelistProvider.h"

#include "database/repositories/PricelistRepository.h"

namespace {
PricelistRepository &repository()
{
    return PricelistRepository::instance();
}
} // namespace

PricelistProvider::PricelistProvider(QObject *parent)
    : CatalogueProvider(parent)
{}

QString PricelistProvider::logName() const
{
    return QStringLiteral("PRICELISTS");
}

QCoro::Task<> PricelistProvider::loadPricelists()
{
    // No loaded flag is kept here, so this method never skips a repeated call by itself.
    co_await loadList<PriceListModel>(m_list, [] { return repository().getPricelists(); });
}

std::optional<PriceListModel> PricelistProvider::addPricelist(const QString &gameType, const QString &rateType,
                                                              double cost)
{
    return changeUnderLoading<PriceListModel>([&] {
        PriceListModel stored = repository().createPricelist(gameType, rateType, cost);
        // Reached only when the repository has returned; if it throws, neither the append nor the
        // notification below happens.
        m_list.append(stored);
        emit changed();
        return stored;
    });
}

std::optional<PriceListModel> PricelistProvider::editPricelist(const PriceListModel &pricelist)
{
    return changeUnderLoading<PriceListModel>([&] {
        PriceListModel stored = repository().updatePricelist(pricelist);
        m_list.replaceById(stored);
        emit changed();
        return stored;
    });
}

bool PricelistProvider::removePricelist(const PriceListModel &pricelist)
{
    bool removed = false;
    try {
        repository().deletePricelist(pricelist);
        // Comes after the deletion: when that throws, this line is skipped and the entry stays
        // visible.
        m_list.removeMatching(pricelist, true);
        removed = true;
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[PRICELISTS] Delete failed: %1").arg(failureText(std::current_exception()));
    }
    // Sent after a failure too, so observers hear of the attempt's end either way; the returned
    // flag tells the two apart.
    emit changed();
    return removed;
}

QCoro::Task<> PricelistProvider::syncNow()
{
    co_await syncList<PriceListModel>(
        m_list, [] { return repository().syncWithServer(); }, [] { return repository().getPricelists(); });
}
