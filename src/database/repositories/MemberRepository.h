#pragma once

#include "core/models/MemberModel.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <optional>

class ConnectivityService;
class MemberDao;
class MemberService;

// The club's members and their khata, local first: changes are stored at once and
// sent in the background when online; failures leave the row for the
// synchronisation. Payments are the exception: the service computes the balance
// and history, so a payment needs the service and replaces the local row with
// the service's copy. Database errors reach the caller.
class MemberRepository
{
public:
    static MemberRepository &instance();

    // The local members; when there are none, the service's list is fetched and
    // stored first. Overlapping calls share one fetch.
    QCoro::Task<QList<MemberModel>> getMembers();
    MemberModel createMember(const QString &name, const QString &number);
    MemberModel updateMember(const MemberModel &member);
    // Saves an edit made on a copy read when the dialog opened: a balance the
    // operator left as it was (equal to the opened copy's) keeps the value stored
    // now, as do the ledger history and the deletion mark; only a changed balance
    // replaces it.
    MemberModel updateMember(const MemberModel &edited, const MemberModel &opened);
    void deleteMember(const MemberModel &member);
    // Records a payment on the service and stores the service's copy of the
    // member (the one the payment's answer carries). None (and nothing changed)
    // when offline or when the member is not on the service yet. A local change
    // the service has not seen (a khata debit) is sent first, so the copy that
    // comes back carries it; a change made here during the exchange is kept on
    // top of it, and a member deleted meanwhile stays deleted. A retry of a
    // payment whose answer was lost carries the same key, so the service books
    // it once. Service errors reach the caller.
    QCoro::Task<std::optional<MemberModel>> addPayment(const MemberModel &member, double amount);
    // Fetches the member from the service and stores the service's copy, unless
    // the local row has changes the service has not seen (then that row is kept).
    // The stored row; none when offline or not on the service yet. Service
    // errors reach the caller.
    QCoro::Task<std::optional<MemberModel>> refreshMember(const MemberModel &member);
    // The full synchronisation of members with the service.
    QCoro::Task<> syncWithServer();

    // A service member as the stores keep it: synced, not deleted, the signed-in
    // club's, with the given local id. Throws RecordReadError when "name" is
    // present but not a text.
    static MemberModel memberFromServer(const QVariantMap &item, std::optional<qint64> existingLocalId = std::nullopt);

    QCoro::Task<> waitForBackground() { return m_background.waitForIdle(); }

    MemberRepository(const MemberRepository &) = delete;
    MemberRepository &operator=(const MemberRepository &) = delete;

private:
    MemberRepository();

    QCoro::Task<> fetchFromServerAndSave();
    // The key of a payment of that amount to that member: the one of an attempt
    // left unanswered a short while ago, else a new one (kept until answered).
    static QString paymentKey(qint64 memberId, double amount);
    static void forgetPaymentKey(qint64 memberId);
    entitysync::Steps<MemberModel> steps();

    MemberDao &m_dao;
    MemberService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
};
