#pragma once

#include "core/models/MemberModel.h"
#include "database/sync/EntitySync.h"
#include "database/repositories/BackgroundTasks.h"
#include "database/repositories/FirstLoadGuard.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

class ConnectivityService;
class MemberDao;
class MemberService;

// The club's members and their khata, local first: changes are stored at once and
// sent in the background when online; failures leave the row for the
// synchronisation. The balance moves only by changes (a debit, a payment, a
// correction, an opening balance), each kept in "member_changes" with a key of its
// own and sent once, in order; the balance shown is the service's last balance
// plus the changes it has not booked yet. Name and number travel as the row.
// Database errors reach the caller.
class MemberRepository
{
public:
    static MemberRepository &instance();

    // The local members; when there are none, the service's list is fetched and
    // stored first. Overlapping calls share one fetch.
    QCoro::Task<QList<MemberModel>> getMembers();
    // The member as stored now, or none when it is gone (deleted, or never here).
    std::optional<MemberModel> getMember(qint64 id) const;
    MemberModel createMember(const QString &name, const QString &number);
    // An edit whose balance is taken as meant relative to the stored one (see below,
    // with the stored row as the opened copy).
    MemberModel updateMember(const MemberModel &member);
    // Saves an edit made on a copy read when the dialog opened. Name and number are
    // replaced; a balance the operator changed becomes a correction of the
    // difference from the opened copy's, booked on top of the balance stored now,
    // so a debit or payment made while the dialog was open stays.
    MemberModel updateMember(const MemberModel &edited, const MemberModel &opened);
    // Why the member may not be deleted: money still on the khata (either way) or
    // finished games naming the member that are not settled yet. None: may go.
    std::optional<QString> deleteRefusal(const MemberModel &member);
    // Throws MemberDeleteRefused when deleteRefusal names a reason.
    void deleteMember(const MemberModel &member);
    // Adds a khata debit to the member's balance, as a change sent later. The
    // member as stored; throws DatabaseError when the member is not in the store.
    MemberModel addKhataDebit(qint64 memberId, double amount);
    // Takes a payment: stored at once as a change with a key of its own (so a second
    // payment of the same sum is a second payment), the balance lowered, and sent
    // at once when online; offline it goes out later. The member as stored, with
    // the service's ledger when the payment reached it. None when the member is gone
    // or the amount is not above 0.
    QCoro::Task<std::optional<MemberModel>> addPayment(const MemberModel &member, double amount);
    // Sends the changes the service has not booked, oldest first (after any sending
    // already under way); a member not on the service yet waits for its create. A change the service refuses is marked
    // so and taken off the shown balance. Stops at the first failure of the
    // connection. Returns how many were booked. Never throws.
    QCoro::Task<int> sendPendingChanges();
    int pendingChangeCount() const;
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
    QCoro::Task<qint64> createOnService(MemberModel member);
    // A member created here whose balance holds more than its changes (one stored
    // before balances moved by changes): the rest becomes an "opening" change.
    void bookOpening(qint64 localId);
    // The member as the service has it, with this counter's unbooked changes on top.
    MemberModel withPending(MemberModel fromService) const;
    void applyBooked(qint64 changeId, qint64 memberId, const QVariantMap &answer);
    // The service no longer has the member (deleted at another counter) while khata made
    // here waits to be booked: the member is made there again.
    void madeAgain(qint64 memberId, qint64 goneServerId);
    void applyRefused(qint64 changeId, qint64 memberId, qint64 amountPaisa, const QString &reason);
    entitysync::Steps<MemberModel> steps();

    MemberDao &m_dao;
    MemberService &m_service;
    ConnectivityService &m_connectivity;
    BackgroundTasks m_background;
    FirstLoadGuard m_firstLoad;
    bool m_sendingChanges = false;
};

// A member the store will not delete, with the reason the staff are shown.
class MemberDeleteRefused : public std::runtime_error
{
public:
    explicit MemberDeleteRefused(const QString &reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    {}
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};
