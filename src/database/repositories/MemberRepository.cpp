#include "database/repositories/MemberRepository.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/models/FieldReaders.h"
#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "database/sync/EntitySync.h"
#include "database/sync/ServiceRestore.h"
#include "core/network/ApiException.h"
#include "database/dao/DaoSql.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberChangeDao.h"
#include "database/dao/SyncNoticeDao.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseError.h"
#include "database/repositories/ServerItem.h"
#include "services/MemberService.h"
#include "services/ServicePage.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtDebug>

#include <chrono>
#include <cmath>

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

std::optional<MemberModel> MemberRepository::getMember(qint64 id) const
{
    return m_dao.getLiveById(id);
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
    entitysync::saveFirstLoad(m_dao, QStringLiteral("member"), items,
                              [](const QVariantMap &item) { return memberFromServer(item); });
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
    m_background.start(
        [](MemberRepository *self, qint64 id) -> QCoro::Task<> {
            co_await entitysync::sendCreate(self->m_dao, self->m_connectivity, self->steps(), id);
            // What was charged or paid while the create was on its way follows it.
            co_await self->sendPendingChanges();
        }(this, id),
        QStringLiteral("Member create"));
    return member.copyWith({.id = id});
}

namespace {

qint64 paisaOf(double rupees)
{
    return std::llround(rupees * 100.0);
}

double rupeesOf(qint64 paisa)
{
    return double(paisa) / 100.0;
}

} // namespace

MemberModel MemberRepository::updateMember(const MemberModel &member)
{
    const auto stored = member.id() ? m_dao.getById(*member.id()) : std::nullopt;
    return updateMember(member, stored.value_or(member));
}

MemberModel MemberRepository::updateMember(const MemberModel &edited, const MemberModel &opened)
{
    const auto stored = edited.id() ? m_dao.getById(*edited.id()) : std::nullopt;
    if (!stored)
        throw DatabaseError(QStringLiteral("[DB] Member %1 is not in the store").arg(edited.id().value_or(0)));
    const qint64 id = *stored->id();
    // The dialog's copy is as old as the dialog: a debit, a payment or a deletion
    // made while it was open must not be undone by saving a name. A balance the
    // operator changed is a correction by the difference from what the dialog showed.
    const qint64 correction = paisaOf(edited.currentBalance()) - paisaOf(opened.currentBalance());
    const bool profileChanged = edited.name() != stored->name() || edited.number() != stored->number();
    QVariantMap map = stored->toJson();
    map.insert(QStringLiteral("name"), edited.name());
    map.insert(QStringLiteral("number"), edited.toJson().value(QStringLiteral("number")));
    map.insert(QStringLiteral("updated_at"), format::isoTimestamp(Clock::now()));
    if (profileChanged)
        map.insert(QStringLiteral("is_synced"), 0);
    std::optional<MemberModel> changed;
    daosql::inTransaction([&] {
        if (correction != 0 && stored->isDeleted() == 0) {
            MemberChangeDao::instance().add(id, QStringLiteral("correction"), correction,
                                            QStringLiteral("Balance corrected"));
            map.insert(QStringLiteral("current_balance"), rupeesOf(paisaOf(stored->currentBalance()) + correction));
        }
        changed = MemberModel::fromJson(map);
        m_dao.update(*changed);
    });
    if (profileChanged)
        m_background.start(entitysync::sendUpdate(m_dao, m_connectivity, steps(), id), QStringLiteral("Member update"));
    if (correction != 0)
        m_background.start([](MemberRepository *self) -> QCoro::Task<> { co_await self->sendPendingChanges(); }(this),
                           QStringLiteral("Member change"));
    return *changed;
}

std::optional<QString> MemberRepository::deleteRefusal(const MemberModel &member)
{
    if (!member.id())
        return std::nullopt;
    const auto stored = m_dao.getById(*member.id());
    if (!stored)
        return std::nullopt;
    if (paisaOf(stored->currentBalance()) != 0 || MemberChangeDao::instance().pendingPaisa(*stored->id()) != 0)
        return QStringLiteral("This member has khata pending.");
    for (const GameModel &game : GameDao::instance().getUnpaidGames()) {
        if (game.memberIdsList().contains(*stored->id()))
            return QStringLiteral("This member has unsettled games.");
    }
    return std::nullopt;
}

void MemberRepository::deleteMember(const MemberModel &member)
{
    if (!member.id())
        return;
    if (const auto reason = deleteRefusal(member))
        throw MemberDeleteRefused(*reason);
    m_dao.softDelete(*member.id());
    m_background.start(entitysync::sendDelete(m_dao, m_connectivity, steps(), *member.id()),
                       QStringLiteral("Member delete"));
}

MemberModel MemberRepository::addKhataDebit(qint64 memberId, double amount)
{
    std::optional<MemberModel> charged;
    daosql::inTransaction([&] {
        const auto row = m_dao.getLiveById(memberId);
        if (!row)
            throw DatabaseError(QStringLiteral("[DB] Member %1 is not in the store; nothing charged").arg(memberId));
        const qint64 paisa = paisaOf(amount);
        MemberChangeDao::instance().add(memberId, QStringLiteral("debit"), paisa, QStringLiteral("Khata debit"));
        charged = row->copyWith({.currentBalance = rupeesOf(paisaOf(row->currentBalance()) + paisa),
                                 .updatedAt = format::isoTimestamp(Clock::now())});
        m_dao.update(*charged);
    });
    m_background.start([](MemberRepository *self) -> QCoro::Task<> { co_await self->sendPendingChanges(); }(this),
                       QStringLiteral("Member change"));
    return *charged;
}

QCoro::Task<std::optional<MemberModel>> MemberRepository::addPayment(const MemberModel &member, double amount)
{
    const qint64 paisa = paisaOf(amount);
    if (!member.id() || paisa <= 0)
        co_return std::nullopt;
    const qint64 id = *member.id();
    // Written before anything waits, with a key of its own: the sender retries this
    // payment under that key until the service has booked it, and another press of
    // the button is another payment.
    bool taken = false;
    daosql::inTransaction([&] {
        const auto row = m_dao.getLiveById(id);
        if (!row)
            return;
        MemberChangeDao::instance().add(id, QStringLiteral("payment"), -paisa, QStringLiteral("Cash payment received"));
        m_dao.update(row->copyWith({.currentBalance = rupeesOf(paisaOf(row->currentBalance()) - paisa),
                                    .updatedAt = format::isoTimestamp(Clock::now())}));
        taken = true;
    });
    if (!taken)
        co_return std::nullopt;
    co_await sendPendingChanges();
    co_return m_dao.getById(id);
}

int MemberRepository::pendingChangeCount() const
{
    return MemberChangeDao::instance().pendingCount();
}

MemberModel MemberRepository::withPending(MemberModel fromService) const
{
    if (!fromService.id())
        return fromService;
    const qint64 pending = MemberChangeDao::instance().pendingPaisa(*fromService.id());
    if (pending == 0)
        return fromService;
    return fromService.copyWith({.currentBalance = rupeesOf(paisaOf(fromService.currentBalance()) + pending)});
}

void MemberRepository::bookOpening(qint64 localId)
{
    const auto row = m_dao.getById(localId);
    // Once the row knows its service id, a pull may have set its balance: only the
    // first answer to a create may judge what the balance holds beyond its changes. A
    // member made on the service before (it lost the record, or another counter made
    // it) has its balance in changes already, each sent again by its own counter.
    if (!row || row->serverId() || m_dao.wasOnService(localId))
        return;
    const qint64 rest = paisaOf(row->currentBalance()) - MemberChangeDao::instance().acceptedPaisa(localId);
    if (rest != 0)
        MemberChangeDao::instance().add(localId, QStringLiteral("opening"), rest, QStringLiteral("Opening balance"));
}

QCoro::Task<qint64> MemberRepository::createOnService(MemberModel member)
{
    const qint64 serverId = co_await m_service.createMember(
        member.name(), member.number().value_or(QString()),
        m_dao.recordKeyOf(member.id().value_or(0), QStringLiteral("member")));
    if (member.id())
        bookOpening(*member.id());
    co_return serverId;
}

namespace {

// A refusal the change itself earned; anything else (no connection, a signed-out
// session, a service in trouble) is tried again later.
bool isRefusal(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    if (!api || entitysync::isTransportFailure(e) || serviceRestore::isServiceRestored(e))
        return false;
    const int status = api->status();
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

} // namespace

QCoro::Task<int> MemberRepository::sendPendingChanges()
{
    // One sender at a time, so that changes go out in order. A caller that finds one
    // at work waits for it (it may be on the very change the caller wrote), then
    // sends whatever is left.
    while (m_sendingChanges)
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
    m_sendingChanges = true;
    int booked = 0;
    try {
        // After the service lost records, the members' full pull first tells which of
        // them it still has: changes go to those, and follow the others made again.
        const bool anyToSend = MemberChangeDao::instance().pendingCount() > 0
                               && !serviceRestore::isRestoring(QStringLiteral("members"));
        if (anyToSend && co_await m_connectivity.isConnected()) {
            QSet<qint64> waiting; // changes of members not on the service yet
            for (;;) {
                std::optional<MemberChange> next;
                for (const MemberChange &c : MemberChangeDao::instance().pendingToSend()) {
                    if (!waiting.contains(c.id)) {
                        next = c;
                        break;
                    }
                }
                if (!next)
                    break;
                const auto row = m_dao.getById(next->memberId);
                if (!row || !row->serverId()) {
                    waiting.insert(next->id);
                    continue;
                }
                const double amount = next->kind == QLatin1String("payment") ? rupeesOf(-next->amountPaisa)
                                                                             : rupeesOf(next->amountPaisa);
                try {
                    const QVariantMap answer = co_await m_service.postChange(*row->serverId(), next->kind, amount,
                                                                             next->description, next->idempotencyKey);
                    applyBooked(next->id, next->memberId, answer);
                    ++booked;
                } catch (const std::exception &e) {
                    if (entitysync::isDeletedOnService(e)) {
                        // Deleted at another counter: khata is never dropped. The member is
                        // made on the service again, and the change follows it there.
                        madeAgain(next->memberId, *row->serverId());
                        waiting.insert(next->id);
                        continue;
                    }
                    if (!isRefusal(e))
                        throw;
                    applyRefused(next->id, next->memberId, next->amountPaisa, entitysync::describe(e));
                }
            }
        }
    } catch (const std::exception &e) {
        qDebug().noquote()
            << QStringLiteral("[SYNC ERROR] member changes: %1 (kept for the next run)").arg(entitysync::describe(e));
    }
    m_sendingChanges = false;
    co_return booked;
}

void MemberRepository::applyBooked(qint64 changeId, qint64 memberId, const QVariantMap &answer)
{
    daosql::inTransaction([&] {
        MemberChangeDao::instance().markSent(changeId);
        const auto row = m_dao.getById(memberId);
        if (!row)
            return;
        // The service's balance as the change left it, with what is still on its way
        // from here; the row is written even when the figure is the same, so that a
        // page of the list fetched before this booking is not merged over it.
        QVariantMap map = row->toJson();
        const QVariantMap member = answer.value(QStringLiteral("data")).toMap();
        bool ok = false;
        const double balance = member.value(QStringLiteral("current_balance")).toString().toDouble(&ok);
        if (ok && std::isfinite(balance)) {
            map.insert(QStringLiteral("current_balance"),
                       rupeesOf(paisaOf(balance) + MemberChangeDao::instance().pendingPaisa(memberId)));
            const QVariant history = member.value(QStringLiteral("history_log"));
            if (history.metaType().id() == QMetaType::QVariantList)
                map.insert(QStringLiteral("history_log"), fieldreaders::compactJsonText(history.toList()));
        }
        map.insert(QStringLiteral("updated_at"), format::isoTimestamp(Clock::now()));
        m_dao.update(MemberModel::fromJson(map));
    });
}

void MemberRepository::madeAgain(qint64 memberId, qint64 goneServerId)
{
    daosql::inTransaction([&] {
        const auto row = m_dao.getById(memberId);
        if (!row || row->serverId() != goneServerId)
            return;
        m_dao.forgetServerId(memberId, QStringLiteral("member"));
        SyncNoticeDao::instance().add(entitysync::madeAgainNotice(QStringLiteral("member “%1”").arg(row->name())));
    });
    qDebug().noquote() << QStringLiteral("[SYNC] member %1 is gone from the service (%2); it is made there again for "
                                         "its khata")
                              .arg(memberId)
                              .arg(goneServerId);
}

void MemberRepository::applyRefused(qint64 changeId, qint64 memberId, qint64 amountPaisa, const QString &reason)
{
    qDebug().noquote()
        << QStringLiteral("[SYNC ERROR] member change %1 refused by the service: %2").arg(changeId).arg(reason);
    daosql::inTransaction([&] {
        MemberChangeDao::instance().markRefused(changeId, reason);
        if (const auto row = m_dao.getById(memberId))
            m_dao.update(row->copyWith({.currentBalance = rupeesOf(paisaOf(row->currentBalance()) - amountPaisa),
                                        .updatedAt = format::isoTimestamp(Clock::now())}));
    });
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
    const MemberModel updated = withPending(memberFromServer(item, id));
    m_dao.update(updated);
    co_return updated;
}

QCoro::Task<> MemberRepository::syncWithServer()
{
    // The ledger history is the service's: name and number go out as the row, the
    // balance as changes. Changes of members created in this run follow them.
    co_await sendPendingChanges();
    co_await entitysync::run(m_dao, m_connectivity, steps());
    co_await sendPendingChanges();
}

// How this store's rows travel to and from the service.
entitysync::Steps<MemberModel> MemberRepository::steps()
{
    return entitysync::Steps<MemberModel>{
        .noun = QStringLiteral("member"),
        .keyEntity = QStringLiteral("member"),
        .label = [](const MemberModel &m) { return QStringLiteral("member “%1”").arg(m.name()); },
        .holdsUnsentMoney = [](qint64 id) { return MemberChangeDao::instance().hasPending(id); },
        .create = [this](const MemberModel &m) { return createOnService(m); },
        .update =
            [this](qint64 serverId, const MemberModel &m) {
                return m_service.updateMember(serverId, m.name(), m.number().value_or(QString()));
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
                        return withPending(memberFromServer(withLedger, localId));
                    }
                }
                return withPending(memberFromServer(item, localId));
            },
    };
}
