#include "providers/MemberProvider.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/dao/MemberDao.h"
#include "database/repositories/MemberRepository.h"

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
{}

QString MemberProvider::logName() const
{
    return QStringLiteral("MEMBERS");
}

QCoro::Task<> MemberProvider::loadMembers(bool force)
{
    if (m_hasLoaded && !force)
        co_return;
    co_await loadList<MemberModel>(
        m_list, [] { return repository().getMembers(); }, [this] { m_hasLoaded = true; });
}

std::optional<MemberModel> MemberProvider::addMember(const QString &name, const QString &number)
{
    std::optional<MemberModel> stored;
    try {
        stored = repository().createMember(name, number);
        m_list.append(*stored);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[MEMBERS] Create failed: %1").arg(failureText(std::current_exception()));
    }
    emit changed();
    return stored;
}

std::optional<MemberModel> MemberProvider::editMember(const MemberModel &member)
{
    std::optional<MemberModel> stored;
    try {
        stored = repository().updateMember(member);
        m_list.replaceById(*stored);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[MEMBERS] Update failed: %1").arg(failureText(std::current_exception()));
    }
    emit changed();
    return stored;
}

std::optional<MemberModel> MemberProvider::editMember(const MemberModel &edited, const MemberModel &opened)
{
    std::optional<MemberModel> stored;
    try {
        stored = repository().updateMember(edited, opened);
        m_list.replaceById(*stored);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[MEMBERS] Update failed: %1").arg(failureText(std::current_exception()));
    }
    emit changed();
    return stored;
}

void MemberProvider::applyStored(const MemberModel &member)
{
    m_list.replaceById(member);
    emit changed();
}

QCoro::Task<bool> MemberProvider::removeMember(MemberModel member)
{
    m_list.removeMatching(member, true);
    emit changed();

    bool deleted = false;
    try {
        repository().deleteMember(member);
        deleted = true;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[MEMBERS] Delete failed: %1").arg(failureText(std::current_exception()));
    }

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

std::optional<MemberModel> MemberProvider::addKhataDebt(const MemberModel &member, double amount)
{
    const auto serverId = member.serverId();
    const auto id = member.id();
    QList<MemberModel> items = m_list.items();
    qsizetype index = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (serverId ? items[i].serverId() == serverId : (id && items[i].id() == id)) {
            index = i;
            break;
        }
    }
    MemberModel base = index >= 0 ? items[index] : member;

    try {
        // The balance grows from what the store holds: the list may be older than
        // a synchronisation or a payment, and adding to a stale balance would
        // silently drop whatever changed the row since.
        if (base.id()) {
            if (const std::optional<MemberModel> row = MemberDao::instance().getLiveById(*base.id()))
                base = base.copyWith({.currentBalance = row->currentBalance()});
        }
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Could not read the balance: %1").arg(failureText(std::current_exception()));
        return std::nullopt;
    }

    const MemberModel updated = base.copyWith({.currentBalance = base.currentBalance() + amount,
                                               .updatedAt = format::isoTimestamp(Clock::now()),
                                               .isSynced = 0});
    const QList<MemberModel> before = items;
    if (index >= 0) {
        items[index] = updated;
        m_list.assign(items);
        emit changed();
    }
    try {
        if (updated.id())
            MemberDao::instance().update(updated);
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Khata debit not stored: %1").arg(failureText(std::current_exception()));
        if (index >= 0) {
            m_list.assign(before);
            emit changed();
        }
        return std::nullopt;
    }
    return updated;
}

bool MemberProvider::isReceivingPayment(const MemberModel &member) const
{
    return member.id() && m_paymentsInFlight.contains(*member.id());
}

QCoro::Task<std::optional<MemberModel>> MemberProvider::receivePayment(MemberModel member, double amount)
{
    const QPointer<MemberProvider> self(this);
    // Two ledgers open on one member must not record the same cash twice.
    if (!member.id() || m_paymentsInFlight.contains(*member.id())) {
        qWarning().noquote() << QStringLiteral(
            "[MEMBERS] Payment refused: one is already being recorded for this member");
        co_return std::nullopt;
    }
    const qint64 localId = *member.id();
    m_paymentsInFlight.insert(localId);
    std::optional<MemberModel> stored;
    try {
        stored = co_await repository().addPayment(member, amount);
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[MEMBERS] Payment failed: %1").arg(failureText(std::current_exception()));
        if (self)
            m_paymentsInFlight.remove(localId);
        co_return std::nullopt;
    }
    if (self)
        m_paymentsInFlight.remove(localId);
    // The provider may have gone while the service answered; the record is still
    // the caller's answer.
    if (stored && self) {
        m_list.replaceById(*stored);
        emit changed();
    }
    co_return stored;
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
    if (stored && self && m_list.replaceById(*stored))
        emit changed();
    co_return stored;
}
