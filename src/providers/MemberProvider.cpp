/*
 * Keeps the in-memory member list in step with the local store and notifies the screens through
 * changed(). Edits and additions go to the repository first, and the record it returns enters the
 * list; a removal works the other way round, leaving the list first and coming back by a reload if
 * the store keeps it. Payments and refreshes wait on the repository as coroutines, so this object
 * may be gone when they resume; they hold a QPointer to find out. Exceptions from the repository
 * end here as a log line and an empty or false answer.
 */
#include "providers/MemberProvider.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/repositories/MemberRepository.h"
#include "database/sync/SyncService.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>

namespace {

MemberRepository &repository()
{
    return MemberRepository::instance();
}

// How long a removal keeps the caller waiting, so the list's change is seen
// before whatever the caller does next.
constexpr std::chrono::milliseconds kRemovePause{300};

} // namespace

MemberProvider::MemberProvider(QObject *parent)
    : CatalogueProvider(parent)
{
    // A full synchronisation may have pulled members (new ones, balances booked at
    // other counters, deletions): the list follows the store again.
    connect(&SyncService::instance(), &SyncService::finished, this, [this] {
        // A list that was never loaded stays unloaded; its first loadMembers() reads the store as
        // it is by then.
        if (m_hasLoaded)
            loadMembers(true);
    });
}

QString MemberProvider::logName() const
{
    return QStringLiteral("MEMBERS");
}

QCoro::Task<> MemberProvider::loadMembers(bool force)
{
    if (m_hasLoaded && !force)
        co_return;
    // The flag is set through the callback given to loadList, not here, so this method does not
    // itself decide when a load counts as done.
    co_await loadList<MemberModel>(
        m_list, [] { return repository().getMembers(); }, [this] { m_hasLoaded = true; });
}

std::optional<MemberModel> MemberProvider::addMember(const QString &name, const QString &number)
{
    return storeChange<MemberModel>(QStringLiteral("Create"), [&] {
        MemberModel stored = repository().createMember(name, number);
        // The list takes the record the repository returned, not one built from the arguments, so
        // it shows what was stored.
        m_list.append(stored);
        return stored;
    });
}

std::optional<MemberModel> MemberProvider::editMember(const MemberModel &member)
{
    return storeChange<MemberModel>(QStringLiteral("Update"), [&] {
        MemberModel stored = repository().updateMember(member);
        m_list.replaceById(stored);
        return stored;
    });
}

std::optional<MemberModel> MemberProvider::editMember(const MemberModel &edited, const MemberModel &opened)
{
    return storeChange<MemberModel>(QStringLiteral("Update"), [&] {
        MemberModel stored = repository().updateMember(edited, opened);
        m_list.replaceById(stored);
        return stored;
    });
}

void MemberProvider::applyStored(const MemberModel &member)
{
    m_list.replaceById(member);
    emit changed();
}

std::optional<MemberModel> MemberProvider::storedMember(const MemberModel &member)
{
    // Without a local id there is no row to ask for, and dereferencing the empty optional below
    // would be undefined.
    if (!member.id())
        return std::nullopt;
    std::optional<MemberModel> stored;
    try {
        stored = repository().getMember(*member.id());
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Could not read the member: %1").arg(failureText(std::current_exception()));
        return std::nullopt;
    }
    if (stored) {
        const std::optional<MemberModel> listed = m_list.findById(*stored->id());
        // The comparison comes first, so an unchanged record neither touches the list nor
        // notifies. A member missing from the list is still returned to the caller, but is not
        // added.
        if (listed && *listed != *stored && m_list.replaceById(*stored))
            emit changed();
    }
    return stored;
}

QCoro::Task<bool> MemberProvider::removeMember(MemberModel member)
{
    m_list.removeMatching(member, true);
    emit changed();

    bool deleted = false;
    // Cleared before each attempt, so a reason from an earlier removal cannot be read as this
    // one's. It stays empty when the deletion fails for anything other than a refusal.
    m_deleteRefusal.reset();
    try {
        repository().deleteMember(member);
        deleted = true;
    } catch (const MemberDeleteRefused &refused) {
        m_deleteRefusal = refused.reason();
        qWarning().noquote() << QStringLiteral("[MEMBERS] Delete refused: %1").arg(refused.reason());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[MEMBERS] Delete failed: %1").arg(failureText(std::current_exception()));
    }

    // Taken before the first wait: the reload below may outlast this object, and changed() may
    // then no longer be emitted.
    const QPointer<MemberProvider> self(this);
    if (deleted) {
        QTimer pause;
        pause.setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the pause is a promise of at least 300 ms.
        pause.setTimerType(Qt::PreciseTimer);
        pause.start(kRemovePause);
        co_await pause;
        co_return true;
    }
    // The store still has the member: show it again.
    co_await loadMembers(true);
    if (self)
        emit changed();
    co_return false;
}

QCoro::Task<> MemberProvider::syncNow()
{
    co_await syncList<MemberModel>(
        m_list, [] { return repository().syncWithServer(); }, [] { return repository().getMembers(); },
        [this] { m_hasLoaded = true; });
}

bool MemberProvider::isReceivingPayment(const MemberModel &member) const
{
    return member.id() && m_paymentsInFlight.contains(*member.id());
}

QCoro::Task<MemberProvider::PaymentResult> MemberProvider::receivePayment(MemberModel member, double amount)
{
    // Taken while the object surely exists; after a wait only this pointer tells whether members
    // may still be touched.
    const QPointer<MemberProvider> self(this);
    // Two ledgers open on one member must not record the same cash twice.
    if (!member.id() || m_paymentsInFlight.contains(*member.id())) {
        qWarning().noquote() << QStringLiteral(
            "[MEMBERS] Payment refused: one is already being recorded for this member");
        co_return PaymentResult{};
    }
    const qint64 localId = *member.id();
    // Marked before the wait below, so a second call for the same member, made while this one is
    // suspended, finds the id and is turned away. Payments for other members go on side by side.
    m_paymentsInFlight.insert(localId);
    PaymentResult result;
    try {
        // An exception leaves paid empty, so it takes the same path below as an answer without a
        // record.
        result.paid = co_await repository().addPayment(member, amount);
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Payment failed: %1").arg(failureText(std::current_exception()));
    }
    // Must come before any use of m_paymentsInFlight or m_list, which are destroyed with the
    // object.
    if (!self)
        co_return result; // the record is still the caller's answer
    m_paymentsInFlight.remove(localId);
    if (result.paid) {
        m_list.replaceById(*result.paid);
        emit changed();
        co_return result;
    }
    // The payment may have reached the service with its answer lost: take the
    // service's copy before another press can send the cash again.
    result.current = co_await refreshMember(member);
    co_return result;
}

QCoro::Task<std::optional<MemberModel>> MemberProvider::refreshMember(MemberModel member)
{
    const QPointer<MemberProvider> self(this);
    std::optional<MemberModel> stored;
    try {
        stored = co_await repository().refreshMember(member);
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Refresh failed: %1").arg(failureText(std::current_exception()));
        co_return std::nullopt;
    }
    // The list is touched only if this object still exists, and changed() follows only when
    // replaceById reports a replacement. The caller gets the record either way.
    if (stored && self && m_list.replaceById(*stored))
        emit changed();
    co_return stored;
}

std::optional<QString> MemberProvider::whyNotRemovable(const MemberModel &member) const
{
    try {
        return repository().deleteRefusal(member);
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Could not check the member: %1").arg(failureText(std::current_exception()));
        // None therefore also stands for a check that failed. It is no promise: removeMember() can
        // still be refused by the store and then keeps the reason.
        return std::nullopt;
    }
}
