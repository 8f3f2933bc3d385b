#include "database/repositories/MemberRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/FieldReaders.h"
#include "core/network/ConnectivityService.h"
#include "core/sync/EntitySync.h"
#include "database/dao/MemberDao.h"
#include "database/repositories/ServerItem.h"
#include "services/MemberService.h"

MemberRepository &MemberRepository::instance()
{
    static MemberRepository repository;
    return repository;
}

MemberRepository::MemberRepository()
    : m_dao(MemberDao::instance())
    , m_service(MemberService::instance())
    , m_connectivity(ConnectivityService::instance())
{
}

QCoro::Task<QList<MemberModel>> MemberRepository::getMembers()
{
    QList<MemberModel> members = m_dao.getAll();
    if (!members.isEmpty())
        co_return members;
    co_await m_firstLoad.runOrJoin([this] { return fetchFromServerAndSave(); });
    co_return m_dao.getAll();
}

MemberModel MemberRepository::memberFromServer(const QVariantMap &item, std::optional<qint64> existingLocalId)
{
    const QVariant history = item.value(QStringLiteral("history_log"));
    QVariant historyText;
    if (history.isNull())
        historyText = QStringLiteral("[]");
    else if (history.metaType().id() == QMetaType::QVariantList)
        historyText = fieldreaders::compactJsonText(history.toList());
    else
        historyText = history;

    QVariantMap map{
        {QStringLiteral("server_id"), serveritem::integerFromText(item.value(QStringLiteral("id"))).value_or(0)},
        {QStringLiteral("snooker_club_id"), serveritem::clubId()},
        {QStringLiteral("name"), item.value(QStringLiteral("name"))},
        {QStringLiteral("number"), item.value(QStringLiteral("number"))},
        {QStringLiteral("current_balance"), item.value(QStringLiteral("current_balance"))},
        {QStringLiteral("history_log"), historyText},
        {QStringLiteral("created_at"), item.value(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), item.value(QStringLiteral("updated_at"))},
        {QStringLiteral("is_synced"), 1},
        {QStringLiteral("is_deleted"), 0},
    };
    if (existingLocalId)
        map.insert(QStringLiteral("id"), *existingLocalId);
    return MemberModel::fromJson(map);
}

QCoro::Task<> MemberRepository::fetchFromServerAndSave()
{
    const QList<QVariantMap> items = co_await m_service.fetchMembers();
    for (const QVariantMap &item : items)
        m_dao.insert(memberFromServer(item));
}

MemberModel MemberRepository::createMember(const QString &name, const QString &number)
{
    const QString now = format::isoTimestamp(Clock::now());
    MemberModel member({.snookerClubId = serveritem::clubId(), .name = name, .number = number,
                        .currentBalance = 0, .createdAt = now, .updatedAt = now, .isSynced = 0, .isDeleted = 0});
    const qint64 id = m_dao.insert(member);
    m_background.start(sendCreate(id, name, number), QStringLiteral("Member create"));
    return member.copyWith({.id = id});
}

QCoro::Task<> MemberRepository::sendCreate(qint64 id, QString name, QString number)
{
    const auto sent = m_dao.getById(id);
    if (!co_await m_connectivity.isConnected())
        co_return;
    const qint64 serverId = co_await m_service.createMember(name, number);
    // The row may have been edited or deleted while the create was on its way
    // (the reachability check alone can take seconds).
    const auto now = m_dao.getById(id);
    if (!now) {
        co_await m_service.deleteMember(serverId);
        co_return;
    }
    if (now == sent) {
        m_dao.markSynced(id, serverId);
        co_return;
    }
    m_dao.recordServerId(id, serverId);
    co_await sendUpdate(id);
}

MemberModel MemberRepository::updateMember(const MemberModel &member)
{
    const MemberModel changed = member.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(sendUpdate(*changed.id()), QStringLiteral("Member update"));
    return changed;
}

// The row, not the caller's copy, says what to send (see TableRepository); the
// balance sent is the one the row holds.
QCoro::Task<> MemberRepository::sendUpdate(qint64 id)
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
    co_await m_service.updateMember(*row->serverId(), row->name(), row->number().value_or(QString()),
                                    row->currentBalance());
    // A change written while this one was on its way is still unsent.
    if (m_dao.getLiveById(id) == row)
        m_dao.markSynced(id, *row->serverId());
}

void MemberRepository::deleteMember(const MemberModel &member)
{
    if (!member.id())
        return;
    m_dao.softDelete(*member.id());
    m_background.start(sendDelete(*member.id()), QStringLiteral("Member delete"));
}

QCoro::Task<> MemberRepository::sendDelete(qint64 id)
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
    co_await m_service.deleteMember(*row->serverId());
    m_dao.hardDelete(id);
}

QCoro::Task<std::optional<MemberModel>> MemberRepository::addPayment(const MemberModel &member, double amount)
{
    if (!member.id())
        co_return std::nullopt;
    const qint64 id = *member.id();
    // The row may have learnt its server id, or taken a debit, since the caller
    // read it.
    const auto before = m_dao.getById(id);
    if (!before || !before->serverId())
        co_return std::nullopt;
    if (!co_await m_connectivity.isConnected())
        co_return std::nullopt;

    auto row = m_dao.getById(id);
    if (!row || !row->serverId())
        co_return std::nullopt;
    const qint64 serverId = *row->serverId();

    // The service's copy replaces the row below: a debit it has not seen would be
    // lost, so it goes first, and a failure stops the payment.
    if (row->isSynced() == 0) {
        co_await m_service.updateMember(serverId, row->name(), row->number().value_or(QString()),
                                        row->currentBalance());
        const auto after = m_dao.getById(id);
        if (after && *after == *row)
            m_dao.markSynced(id, serverId);
    }

    co_await m_service.addPayment(serverId, amount);
    const QVariantMap item = co_await m_service.fetchMember(serverId);
    const MemberModel updated = memberFromServer(item, id);
    m_dao.update(updated);
    co_return updated;
}

QCoro::Task<> MemberRepository::syncWithServer()
{
    // The ledger history is the service's: only name, number and balance go out.
    co_await entitysync::run(m_dao, m_connectivity, entitysync::Steps<MemberModel>{
        .noun = QStringLiteral("member"),
        .unsentRows = entitysync::UnsentRows::LocalWins,
        .create = [this](const MemberModel &m) { return m_service.createMember(m.name(), m.number().value_or(QString())); },
        .update = [this](qint64 serverId, const MemberModel &m) {
            return m_service.updateMember(serverId, m.name(), m.number().value_or(QString()), m.currentBalance());
        },
        .remove = [this](qint64 serverId) { return m_service.deleteMember(serverId); },
        .fetch = [this] { return m_service.fetchMembers(); },
        .fromItem = [](const QVariantMap &item, std::optional<qint64> localId) {
            return memberFromServer(item, localId);
        },
    });
}
