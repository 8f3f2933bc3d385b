#include "database/repositories/PricelistRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/RecordReadError.h"
#include "core/network/ConnectivityService.h"
#include "core/sync/EntitySync.h"
#include "database/dao/PricelistDao.h"
#include "database/repositories/ServerItem.h"
#include "services/PricelistService.h"

PricelistRepository &PricelistRepository::instance()
{
    static PricelistRepository repository;
    return repository;
}

PricelistRepository::PricelistRepository()
    : m_dao(PricelistDao::instance())
    , m_service(PricelistService::instance())
    , m_connectivity(ConnectivityService::instance())
{
}

QCoro::Task<QList<PriceListModel>> PricelistRepository::getPricelists()
{
    QList<PriceListModel> pricelists = m_dao.getAll();
    if (!pricelists.isEmpty())
        co_return pricelists;
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    co_return m_dao.getAll();
}

PriceListModel PricelistRepository::pricelistFromServer(const QVariantMap &item)
{
    const QVariant rateType = item.value(QStringLiteral("rate_type"));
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
    const QList<QVariantMap> items = co_await m_service.fetchPricelists();
    for (const QVariantMap &item : items)
        m_dao.insert(pricelistFromServer(item));
}

PriceListModel PricelistRepository::createPricelist(const QString &gameType, const QString &rateType, double cost)
{
    const QString now = format::isoTimestamp(Clock::now());
    PriceListModel pricelist({.snookerClubId = serveritem::clubId(), .gameType = gameType, .cost = cost,
                              .rateType = rateType, .createdAt = now, .updatedAt = now, .isSynced = 0});
    const qint64 id = m_dao.insert(pricelist);
    m_background.start(sendCreate(id, gameType, cost, rateType), QStringLiteral("Price list create"));
    return pricelist.copyWith({.id = id});
}

QCoro::Task<> PricelistRepository::sendCreate(qint64 id, QString gameType, double cost, QString rateType)
{
    const auto sent = m_dao.getById(id);
    if (!co_await m_connectivity.isConnected())
        co_return;
    const qint64 serverId = co_await m_service.createPricelist(gameType, cost, rateType);
    // The row may have been edited or deleted while the create was on its way
    // (the reachability check alone can take seconds).
    const auto now = m_dao.getById(id);
    if (!now) {
        co_await m_service.deletePricelist(serverId);
        co_return;
    }
    if (now == sent) {
        m_dao.markSynced(id, serverId);
        co_return;
    }
    m_dao.recordServerId(id, serverId);
    co_await sendUpdate(id);
}

PriceListModel PricelistRepository::updatePricelist(const PriceListModel &pricelist)
{
    const PriceListModel changed =
        pricelist.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(sendUpdate(*changed.id()), QStringLiteral("Price list update"));
    return changed;
}

// The row, not the caller's copy, says what to send (see TableRepository).
QCoro::Task<> PricelistRepository::sendUpdate(qint64 id)
{
    // A row deleted meanwhile is the delete's business.
    const auto before = m_dao.getLiveById(id);
    if (!before || !before->serverId())
        co_return;
    if (!co_await m_connectivity.isConnected())
        co_return;
    const auto row = m_dao.getLiveById(id);
    if (!row || !row->serverId())
        co_return;
    co_await m_service.updatePricelist(*row->serverId(), row->gameType(), row->cost(), row->rateType());
    // A change written while this one was on its way is still unsent.
    if (m_dao.getLiveById(id) == row)
        m_dao.markSynced(id, *row->serverId());
}

void PricelistRepository::deletePricelist(const PriceListModel &pricelist)
{
    if (!pricelist.id())
        return;
    m_dao.softDelete(*pricelist.id());
    m_background.start(sendDelete(*pricelist.id()), QStringLiteral("Price list delete"));
}

QCoro::Task<> PricelistRepository::sendDelete(qint64 id)
{
    const auto row = m_dao.getById(id);
    if (!row)
        co_return;
    if (!row->serverId()) {
        m_dao.hardDelete(id);
        co_return;
    }
    if (!co_await m_connectivity.isConnected())
        co_return;
    co_await m_service.deletePricelist(*row->serverId());
    m_dao.hardDelete(id);
}

QCoro::Task<> PricelistRepository::syncWithServer()
{
    co_await entitysync::run(m_dao, m_connectivity, entitysync::Steps<PriceListModel>{
        .noun = QStringLiteral("price list"),
        .unsentRows = entitysync::UnsentRows::ServiceWinsOverRefused,
        .create = [this](const PriceListModel &p) { return m_service.createPricelist(p.gameType(), p.cost(), p.rateType()); },
        .update = [this](qint64 serverId, const PriceListModel &p) {
            return m_service.updatePricelist(serverId, p.gameType(), p.cost(), p.rateType());
        },
        .remove = [this](qint64 serverId) { return m_service.deletePricelist(serverId); },
        .fetch = [this] { return m_service.fetchPricelists(); },
        .fromItem = [](const QVariantMap &item, std::optional<qint64> localId) {
            // Unlike the first load, the merge takes a price only as a number: a
            // price sent as text is a service fault, and a guess at it would set
            // the wrong price on every game.
            switch (item.value(QStringLiteral("cost")).metaType().id()) {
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
            return localId ? pricelist.copyWith({.id = localId}) : pricelist;
        },
    });
}

