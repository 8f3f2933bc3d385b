#include "database/repositories/MemberRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/FieldReaders.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "core/network/IdempotencyKey.h"
#include "database/sync/EntitySync.h"
#include "database/dao/MemberDao.h"
#include "database/repositories/ServerItem.h"
#include "services/MemberService.h"
#include "services/ServicePage.h"

#include <QJsonDocument>
#include <QJsonObject>

MemberRepository &MemberRepository::instance()
{
    static MemberRepository repository;
    return repository;
}

MemberRepository::MemberRepository()
    : m_dao(MemberDao::instance())
    , m_service(MemberService::instance())
    , m_connectivity(ConnectivityService::instance())
{}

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
        {QStringLiteral("current_balance"), serveritem::requiredNumber(item, QStringLiteral("current_balance"))},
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
    for (const QVariantMap &item : items) {
        try {
            m_dao.insert(memberFromServer(item));
        } catch (const entitysync::UnreadableItem &e) {
            entitysync::logUnreadable(QStringLiteral("member"), entitysync::serverIdOf(item), e);
        }
    }
}

MemberModel MemberRepository::createMember(const QString &name, const QString &number)
{
    const QString now = format::isoTimestamp(Clock::now());
    MemberModel member({.snookerClubId = serveritem::clubId(),
                        .name = name,
                        .number = number,
                        .currentBalance = 0,
                        .createdAt = now,
                        .updatedAt = now,
                        .isSynced = 0,
                        .isDeleted = 0});
    const qint64 id = m_dao.insert(member);
    m_background.start(entitysync::sendCreate(m_dao, m_connectivity, steps(), id), QStringLiteral("Member create"));
    return member.copyWith({.id = id});
}

MemberModel MemberRepository::updateMember(const MemberModel &edited, const MemberModel &opened)
{
    const auto stored = edited.id() ? m_dao.getById(*edited.id()) : std::nullopt;
    if (!stored)
        return updateMember(edited);
    // The dialog's copy is as old as the dialog: a debit, a payment or a deletion
    // made while it was open must not be undone by saving a name.
    QVariantMap map = edited.toJson();
    const QVariantMap now = stored->toJson();
    if (edited.currentBalance() == opened.currentBalance())
        map.insert(QStringLiteral("current_balance"), now.value(QStringLiteral("current_balance")));
    map.insert(QStringLiteral("history_log"), now.value(QStringLiteral("history_log")));
    map.insert(QStringLiteral("is_deleted"), now.value(QStringLiteral("is_deleted")));
    return updateMember(MemberModel::fromJson(map));
}

MemberModel MemberRepository::updateMember(const MemberModel &member)
{
    const MemberModel changed = member.copyWith({.updatedAt = format::isoTimestamp(Clock::now()), .isSynced = 0});
    m_dao.update(changed);
    if (changed.id())
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), *changed.id()),
                           QStringLiteral("Member update"));
    return changed;
}

void MemberRepository::deleteMember(const MemberModel &member)
{
    if (!member.id())
        return;
    m_dao.softDelete(*member.id());
    m_background.start(entitysync::sendDelete(m_dao, m_connectivity, steps(), *member.id()),
                       QStringLiteral("Member delete"));
}

QCoro::Task<std::optional<MemberModel>> MemberRepository::addPayment(const MemberModel &member, double amount)
{
    if (!member.id())
        co_return std::nullopt;
    const qint64 id = *member.id();
    // The row may have learnt its server id, or taken a debit, since the caller
    // read it.
    const auto before = m_dao.getLiveById(id);
    if (!before || !before->serverId())
        co_return std::nullopt;
    if (!co_await m_connectivity.isConnected())
        co_return std::nullopt;

    auto row = m_dao.getLiveById(id);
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
    const auto sentFrom = m_dao.getById(id);
    if (!sentFrom)
        co_return std::nullopt;

    // The same key for a retry of this payment: when the first one was booked and
    // only its answer was lost, the service answers with that booking instead of
    // taking the money off the dues twice.
    const QString key = paymentKey(id, amount);
    const QVariantMap answer = co_await m_service.recordPayment(serverId, amount, key);
    QVariantMap item = answer.value(QStringLiteral("data")).toMap();
    if (!item.contains(QStringLiteral("id")))
        item = co_await m_service.fetchMember(serverId); // a service that does not send the member back
    const MemberModel fromService = memberFromServer(item, id);

    // Whatever happened here during the exchange stays: a member deleted meanwhile
    // is not brought back, and a debit or an edit made meanwhile is kept on top
    // of the service's balance and sent later. The key is forgotten only once the
    // outcome is stored: a crash before that retries under the same key.
    const auto now = m_dao.getById(id);
    if (!now || now->isDeleted() != 0) {
        forgetPaymentKey(id);
        co_return fromService;
    }
    if (*now == *sentFrom) {
        m_dao.update(fromService);
        forgetPaymentKey(id);
        co_return fromService;
    }
    QVariantMap merged = now->toJson();
    merged.insert(QStringLiteral("current_balance"),
                  fromService.currentBalance() + (now->currentBalance() - sentFrom->currentBalance()));
    merged.insert(QStringLiteral("history_log"), fromService.toJson().value(QStringLiteral("history_log")));
    merged.insert(QStringLiteral("updated_at"), format::isoTimestamp(Clock::now()));
    merged.insert(QStringLiteral("is_synced"), 0);
    const MemberModel kept = MemberModel::fromJson(merged);
    m_dao.update(kept);
    forgetPaymentKey(id);
    co_return kept;
}

namespace {
QString paymentPreference(qint64 memberId)
{
    return QStringLiteral("payment_key_%1").arg(memberId);
}
// How long an unanswered payment counts as the one a new attempt of the same
// amount repeats. Later, the same amount is a new payment.
constexpr qint64 kPaymentRetryWindowMs = 10 * 60 * 1000;
} // namespace

QString MemberRepository::paymentKey(qint64 memberId, double amount)
{
    Preferences &preferences = Preferences::instance();
    const qint64 nowMs = Clock::currentMSecsSinceEpoch();
    if (const auto text = preferences.getString(paymentPreference(memberId))) {
        const QJsonObject pending = QJsonDocument::fromJson(text->toUtf8()).object();
        const QString key = pending.value(QStringLiteral("key")).toString();
        const qint64 at = qint64(pending.value(QStringLiteral("at")).toDouble());
        if (!key.isEmpty() && pending.value(QStringLiteral("amount")).toDouble() == amount && nowMs >= at
            && nowMs - at < kPaymentRetryWindowMs)
            return key;
    }
    const QString key = idempotency::keyFor(QStringLiteral("payment"), memberId) + QStringLiteral("-%1").arg(nowMs);
    const QJsonObject pending{
        {QStringLiteral("key"), key}, {QStringLiteral("amount"), amount}, {QStringLiteral("at"), double(nowMs)}};
    preferences.setString(paymentPreference(memberId),
                          QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact)));
    preferences.sync();
    return key;
}

void MemberRepository::forgetPaymentKey(qint64 memberId)
{
    Preferences::instance().remove(paymentPreference(memberId));
    Preferences::instance().sync();
}

QCoro::Task<std::optional<MemberModel>> MemberRepository::refreshMember(const MemberModel &member)
{
    if (!member.id())
        co_return std::nullopt;
    const qint64 id = *member.id();
    const auto before = m_dao.getById(id);
    if (!before || !before->serverId())
        co_return std::nullopt;
    if (!co_await m_connectivity.isConnected())
        co_return std::nullopt;
    const auto asked = m_dao.getById(id);
    if (!asked || !asked->serverId())
        co_return std::nullopt;
    const QVariantMap item = co_await m_service.fetchMember(*asked->serverId());
    // The row may have changed while the service answered; unsent changes win, and so
    // does anything written meanwhile (a payment's copy is newer than this answer).
    const auto row = m_dao.getById(id);
    if (!row)
        co_return std::nullopt;
    if (row->isSynced() == 0 || row->isDeleted() != 0 || !(*row == *asked))
        co_return row;
    const MemberModel updated = memberFromServer(item, id);
    m_dao.update(updated);
    co_return updated;
}

QCoro::Task<> MemberRepository::syncWithServer()
{
    // The ledger history is the service's: only name, number and balance go out.
    co_await entitysync::run(m_dao, m_connectivity, steps());
}

// How this store's rows travel to and from the service.
entitysync::Steps<MemberModel> MemberRepository::steps()
{
    return entitysync::Steps<MemberModel>{
        .noun = QStringLiteral("member"),
        .keyEntity = QStringLiteral("member"),
        .unsentRows = entitysync::UnsentRows::LocalWins,
        .create =
            [this](const MemberModel &m) {
                return m_service.createMember(m.name(), m.number().value_or(QString()),
                                              idempotency::keyFor(QStringLiteral("member"), m.id().value_or(0)));
            },
        .update =
            [this](qint64 serverId, const MemberModel &m) {
                return m_service.updateMember(serverId, m.name(), m.number().value_or(QString()), m.currentBalance());
            },
        .remove = [this](qint64 serverId) { return m_service.deleteMember(serverId); },
        .fetch = [this] { return m_service.fetchMembers(); },
        .fetchPage = [this](std::optional<QString> since,
                            int limit) { return m_service.fetchMembersPage(std::move(since), limit); },
        .cursorEntity = QStringLiteral("members"),
        .fromItem =
            [this](const QVariantMap &item, std::optional<qint64> localId) {
                // A page of changes leaves the ledgers out (one is read with its member
                // when opened): the ledger stored here stays until then.
                if (localId && !item.contains(QStringLiteral("history_log"))) {
                    if (const auto row = m_dao.getById(*localId)) {
                        QVariantMap withLedger = item;
                        withLedger.insert(QStringLiteral("history_log"),
                                          row->toJson().value(QStringLiteral("history_log")));
                        return memberFromServer(withLedger, localId);
                    }
                }
                return memberFromServer(item, localId);
            },
    };
}
