#pragma once

#include "core/models/MemberModel.h"
#include "providers/CatalogueProvider.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The club's members and their khata balances, loaded once per run from
// MemberRepository (again when forced, and after every full synchronisation
// once loaded). Nothing is thrown.
class MemberProvider : public CatalogueProvider
{
    Q_OBJECT
public:
    explicit MemberProvider(QObject *parent = nullptr);

    QList<MemberModel> members() const { return m_list.items(); }
    int unsyncedCount() const { return m_list.unsyncedCount(); }
    bool hasLoaded() const { return m_hasLoaded; }

    // Skipped once loaded, unless forced.
    QCoro::Task<> loadMembers(bool force = false);
    std::optional<MemberModel> addMember(const QString &name, const QString &number);
    std::optional<MemberModel> editMember(const MemberModel &member);
    // An edit of a copy taken when the dialog opened: the balance stored at the
    // moment of saving is kept unless the operator changed it (edited differs
    // from opened). The stored record, or none on failure.
    std::optional<MemberModel> editMember(const MemberModel &edited, const MemberModel &opened);
    // Shows a member as the store now holds it after a change made elsewhere (a
    // settlement on khata); notifies.
    void applyStored(const MemberModel &member);
    // The member as the store holds it now: the list may be older than a
    // synchronisation, a payment or a settlement. The list shows it too
    // (notifying when it changed). None when the store no longer has it.
    std::optional<MemberModel> storedMember(const MemberModel &member);
    // Takes the member off the list at once; true after a short pause once the
    // store has deleted it; false (and the list reloaded) when the store refused.
    QCoro::Task<bool> removeMember(MemberModel member);
    // Why the store refused the last removal ("This member has khata pending.", …);
    // none when it did not.
    std::optional<QString> deleteRefusal() const { return m_deleteRefusal; }
    // The same question asked before a removal, so the screen can say it at once.
    std::optional<QString> whyNotRemovable(const MemberModel &member) const;
    QCoro::Task<> syncNow();
    std::optional<MemberModel> getById(qint64 id) const { return m_list.findById(id); }
    // What taking a payment came to.
    struct PaymentResult
    {
        std::optional<MemberModel> paid; // the member as stored with the payment; none when it failed
        // After a failure: the member as the service has it now (the payment may have
        // reached it with its answer lost), when that could be read.
        std::optional<MemberModel> current;
    };
    // Takes a payment: stored here at once and sent when online (later when not).
    // When that fails, the service's copy is asked for before this answers, so the
    // operator sees whether the cash was recorded before trying again.
    // One payment per member at a time: a second call while one is being
    // recorded fails at once and sends nothing.
    QCoro::Task<PaymentResult> receivePayment(MemberModel member, double amount);
    bool isReceivingPayment(const MemberModel &member) const;
    // The member as the service has it now, stored here unless this device has
    // changes the service has not seen (then the stored row). None when offline,
    // not on the service, or on failure.
    QCoro::Task<std::optional<MemberModel>> refreshMember(MemberModel member);

private:
    QString logName() const override;
    RecordList<MemberModel> m_list;
    bool m_hasLoaded = false;
    QSet<qint64> m_paymentsInFlight; // local ids
    std::optional<QString> m_deleteRefusal;
};
