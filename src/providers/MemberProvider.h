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
    // Adds a khata debit to the member's balance, stored with the change that
    // carries it to the service. The stored record, or none when the store refused.
    std::optional<MemberModel> addKhataDebt(const MemberModel &member, double amount);
    // Takes a payment: stored here at once and sent when online (later when not).
    // The member as stored, or none on failure.
    // One payment per member at a time: a second call while one is being
    // recorded answers none at once and sends nothing.
    QCoro::Task<std::optional<MemberModel>> receivePayment(MemberModel member, double amount);
    bool isReceivingPayment(const MemberModel &member) const;
    // The member as the service has it now, stored here unless this device has
    // changes the service has not seen (then the stored row). None when offline,
    // not on the service, or on failure. Used after a payment whose answer was
    // lost, so the operator sees whether it was recorded before trying again.
    QCoro::Task<std::optional<MemberModel>> refreshMember(MemberModel member);

private:
    QString logName() const override;
    RecordList<MemberModel> m_list;
    bool m_hasLoaded = false;
    QSet<qint64> m_paymentsInFlight; // local ids
    std::optional<QString> m_deleteRefusal;
};
