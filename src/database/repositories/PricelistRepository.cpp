/*
 * Reads price lists from the local store and writes changes there first, then passes them to the
 * service. Creating, updating and deleting each touch the DAO before starting a background task
 * that is given only the row's local id. Those tasks and the full synchronisation all work through
 * steps(), which ties the generic entitysync code to this DAO and service. An empty store is
 * filled by a separate first load, which reads prices more leniently than the merge does.
 */
#include "database/repositories/PricelistRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/RecordReadError.h"
#include "core/network/ConnectivityService.h"
#include "database/sync/EntitySync.h"
#include "database/dao/PricelistDao.h"
#include "database/repositories/ServerItem.h"
#include "services/PricelistService.h"
#include "services/ServicePage.h"

PricelistRepository &PricelistRepository::instance()
{
    // Built on the first call and kept until the program ends, so the "this" held by the lambdas
    // in steps() stays valid while background tasks run.
    static PricelistRepository repository;
    return repository;
}

PricelistRepository::PricelistRepository()
    : m_dao(PricelistDao::instance())
    , m_service(PricelistService::instance())
    , m_connectivity(ConnectivityService::instance())
{}

QCoro::Task<QList<PriceListModel>> PricelistRepository::getPricelists()
{
    QList<PriceListModel> pricelists = m_dao.getAll();
    if (!pricelists.isEmpty())
        co_return pricelists;
    // Reached only with an empty store, so a club that has no price lists asks the service on
    // every call.
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    // Read back from the store because the fetched items carry no local id.
    co_return m_dao.getAll();
}

PriceListModel PricelistRepository::pricelistFromServer(const QVariantMap &item)
{
    // An explicit null counts as absent too; any other value goes on to fromJson as it came.
    const QVariant rateType = item.value(QStringLiteral("rate_type"));
    // The club is the one serveritem::clubId() gives, whatever the item says. No local "id" is set
    // here. A cost of "250" becomes 250, while one that cannot be read becomes 0.
    QVariantMap map{
        {QStringLiteral("server_id"), serveritem::integerFromText(item.value(QStringLiteral("id"))).value_or(0)},
        {QStringLiteral("snooker_club_id"), serveritem::clubId()},
        {QStringLiteral("game_type"), item.value(QStringLiteral("game_type"))},
        {QStringLiteral("cost"), serveritem::numberFromText(item.value(QStringLiteral("cost"))).value_or(0)},
        {QStringLiteral("rate_type"), rateType.isNull() ? QVariant(QStringLiteral("fixed")) : rateType},
        {QStringLiteral("created_at"), item.value(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), item.value(QStringLiteral("updated_at"))},
        {QStringLiteral("is_synced"), 1},
    };
    return PriceListModel::fromJson(map);
}

QCoro::Task<> PricelistRepository::fetchFromServerAndSave()
{
    // The whole list is fetched before anything is saved, so a fetch that throws leaves the store
    // as it was.
    const QList<QVariantMap> items = co_await m_service.fetchPricelists();
    entitysync::saveFirstLoad(m_dao, QStringLiteral("price list"), items,
                              [](const QVariantMap &item) { return pricelistFromServer(item); });
}

PriceListModel PricelistRepository::createPricelist(const QString &gameType, const QString &rateType, double cost)
{
    // One reading of the clock serves both timestamps, so a new row starts with them equal.
    const QString now = format::isoTimestamp(Clock::now());
    PriceListModel pricelist({.snookerClubId = serveritem::clubId(),
                              .gameType = gameType,
                              .cost = cost,
                              .rateType = rateType,
                              .createdAt = now,
                              .updatedAt = now,
                              .isSynced = 0});
    // The insert comes first because the background send needs the id it returns.
    const qint64 id = m_dao.insert(pricelist);
    m_background.start(entitysync::sendCreate(m_dao, m_connectivity, steps(), id), QStringLiteral("Price list create"));
    // The caller needs this id: a copy without it is ignored by deletePricelist and never sent by
    // updatePricelist.
    return pricelist.copyWith({.id = id});
}

PriceListModel PricelistRepository::updatePricelist(const PriceListModel &pricelist)
{
    // Clearing isSynced marks the row as still to be sent, so the edit is not lost if the
    // background send fails.
    const PriceListModel changed = pricelist.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), *changed.id()),
                           QStringLiteral("Price list update"));
    return changed;
}

void PricelistRepository::deletePricelist(const PriceListModel &pricelist)
{
    if (!pricelist.id())
        return;
    // A soft delete keeps the row, from which the service id can still be found when the deletion
    // is sent.
    m_dao.softDelete(*pricelist.id());
    m_background.start(entitysync::sendDelete(m_dao, m_connectivity, steps(), *pricelist.id()),
                       QStringLiteral("Price list delete"));
}

QCoro::Task<> PricelistRepository::syncWithServer()
{
    // Awaited by the caller and not started in m_background, so waitForBackground does not cover
    // it.
    co_await entitysync::run(m_dao, m_connectivity, steps());
}

// How this store's rows travel to and from the service.
entitysync::Steps<PriceListModel> PricelistRepository::steps()
{
    return entitysync::Steps<PriceListModel>{
        .noun = QStringLiteral("price list"),
        .keyEntity = QStringLiteral("pricelist"),
        .label = [](const PriceListModel &p) { return QStringLiteral("price list “%1”").arg(p.gameType()); },
        .create =
            [this](const PriceListModel &p) {
                // Here cost comes before rate type, the reverse of this class's own
                // createPricelist. The record key is looked up by local id.
                return m_service.createPricelist(p.gameType(), p.cost(), p.rateType(),
                                                 m_dao.recordKeyOf(p.id().value_or(0), QStringLiteral("pricelist")));
            },
        .update =
            [this](qint64 serverId, const PriceListModel &p) {
                // All three fields are sent, whichever of them changed.
                return m_service.updatePricelist(serverId, p.gameType(), p.cost(), p.rateType());
            },
        .remove = [this](qint64 serverId) { return m_service.deletePricelist(serverId); },
        .fetch = [this] { return m_service.fetchPricelists(); },
        .fetchPage = [this](std::optional<QString> since,
                            int limit) { return m_service.fetchPricelistsPage(std::move(since), limit); },
        .cursorEntity = QStringLiteral("pricelists"),
        .fromItem =
            [](const QVariantMap &item, std::optional<qint64> localId) {
                // Unlike the first load, the merge takes a price only as a number: a
                // price sent as text is a service fault, and a guess at it would set
                // the wrong price on every game.
                switch (item.value(QStringLiteral("cost")).metaType().id()) {
                // The stored type decides, not the content: 250 passes, the text "250" does not. A
                // missing cost has no numeric type and is refused as well, where the first load
                // would store 0.
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Double:
                    break;
                default:
                    throw RecordReadError(QStringLiteral("PriceListModel"), QStringLiteral("cost"),
                                          QStringLiteral("must be a number"));
                }
                const PriceListModel pricelist = pricelistFromServer(item);
                // With a local id the result stands for that existing row; without one it stays
                // without an id.
                return localId ? pricelist.copyWith({.id = localId}) : pricelist;
            },
    };
}
