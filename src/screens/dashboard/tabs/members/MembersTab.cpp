/*
 * Joins the member list, the search and the row actions to MemberProvider. refresh() runs at
 * construction and on the provider's changed signal, and passes the members through the
 * directory's filter into the one model behind table and cards; a new search text joins that path
 * at the filter. The row actions are coroutines that wait on dialogs, during which the tab, the
 * provider or the list may change. For that reason they work on their own copy of the member.
 */
#include "screens/dashboard/tabs/members/MembersTab.h"

#include "providers/MemberProvider.h"
#include "screens/dashboard/tabs/members/EditMemberDialog.h"
#include "screens/dashboard/tabs/members/LedgerDialog.h"
#include "screens/dashboard/tabs/members/MemberDelegates.h"
#include "screens/dashboard/tabs/members/MembersListModel.h"
#include "screens/dashboard/tabs/members/PendingKhataDialog.h"
#include "screens/dashboard/tabs/members/RegisterMemberDialog.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/DeleteConfirm.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QListView>
#include <QVBoxLayout>

MembersTab::MembersTab(MemberProvider *provider, QWidget *parent)
    : RecordTab(new RecordHeader({.title = tr("Club Members"),
                                  .breadcrumb = tr("Member Directory"),
                                  .searchHint = tr("Search anything..."),
                                  .mobileSearchHint = tr("Search members..."),
                                  .addText = tr("REGISTER NEW MEMBER"),
                                  .mobileAddText = tr("Add Member"),
                                  .addIcon = AppIcons::icon(AppIcons::Name::PersonAdd, Qt::white, 18)}),
                parent)
    , m_provider(provider)
    , m_model(new MembersListModel(this))
{
    setObjectName(QStringLiteral("membersTab"));
    header()->setObjectName(QStringLiteral("membersHeader"));
    if (provider)
        header()->setSyncSource(SyncSource::of(provider));

    setBody(makeLists({.heading = tr("All Members"),
                       .icon = AppIcons::pixmap(AppIcons::Name::People, QColor(0x10B981), 20),
                       .noun = tr("members"),
                       .emptyText = tr("No members found"),
                       .emptyStateName = QStringLiteral("membersEmptyState"),
                       .tableName = QStringLiteral("membersTable"),
                       .cardsName = QStringLiteral("membersCards")},
                      m_model, memberDelegates::row(), memberDelegates::card()));

    // A refresh reads the store again: the list is loaded once per run otherwise.
    onLoadWanted(
        [this] {
            if (m_provider)
                m_provider->loadMembers();
        },
        [this] {
            if (m_provider)
                m_provider->loadMembers(true);
        });
    connect(header(), &RecordHeader::searchChanged, this, &MembersTab::applySearch);
    connect(header(), &RecordHeader::addClicked, this, [this] { openRegister(); });
    // The handlers take the member by value: a model reset while a dialog is open replaces the
    // row, and a reference into it would dangle.
    onRowAction(m_model, &MembersListModel::member,
                {{memberActions::ledger, [this](MemberModel member) { openLedger(member); }},
                 {memberActions::edit, [this](MemberModel member) { openEdit(member); }},
                 {memberActions::remove, [this](MemberModel member) { confirmDelete(member); }}});
    if (provider)
        connect(provider, &MemberProvider::changed, this, &MembersTab::refresh);
    // Shows what the provider already holds, without waiting for its first signal.
    refresh();
}

void MembersTab::refresh()
{
    const bool loading = m_provider && m_provider->isLoading();
    setListsLoading(loading);
    // The directory keeps its search text, so a refresh leaves the current filter in place.
    m_directory.setMembers(m_provider ? m_provider->members() : QList<MemberModel>());
    m_model->setMembers(m_directory.visible());
}

void MembersTab::applySearch(const QString &text)
{
    m_directory.setSearch(text);
    m_model->setMembers(m_directory.visible());
}

QCoro::Task<> MembersTab::openLedger(MemberModel member)
{
    co_await LedgerDialog::present(this, m_provider, std::move(member));
}

QCoro::Task<> MembersTab::openEdit(MemberModel member)
{
    co_await EditMemberDialog::present(this, m_provider, std::move(member));
}

QCoro::Task<> MembersTab::openRegister()
{
    // Named before the wait: a temporary built inside a co_await expression is
    // destroyed twice by the compiler we build with.
    RegisterMemberDialog::Submit submit = [provider = m_provider](QString name, QString phone) {
        // The lambda copies the QPointer, so a provider destroyed while the dialog is open reads
        // as null here. An answer with text is the error to show; std::nullopt means the member
        // was stored.
        if (!provider)
            return AppDialog::answered(tr("the member could not be stored"));
        // Passes a null QString for an empty phone, even if the dialog handed over an empty but
        // non-null one.
        if (provider->addMember(name, phone.isEmpty() ? QString() : phone))
            return AppDialog::answered(std::nullopt);
        return AppDialog::answered(provider->saveError().value_or(tr("the member could not be stored")));
    };
    co_await RegisterMemberDialog::present(this, std::move(submit));
}

QCoro::Task<> MembersTab::confirmDelete(MemberModel listed)
{
    // The tab can be destroyed during a wait, so self is tested after a co_await before any member
    // is used.
    const QPointer<MembersTab> self(this);
    // The row may be older than a synchronisation, a payment or a settlement: the
    // question is answered by the member as stored.
    const std::optional<MemberModel> stored = m_provider ? m_provider->storedMember(listed) : listed;
    // Without a provider the listed member stands for itself, so this case means the provider
    // found no such member. The forced load then replaces the outdated list.
    if (!stored) {
        Toast::show(this, tr("This member is no longer in the directory."), Toast::Kind::Error, 4000);
        if (m_provider)
            m_provider->loadMembers(true);
        co_return;
    }
    const MemberModel member = *stored;
    // Only a positive balance, money the member owes, leads to this dialog: 500 stops here, while
    // 0 or -200 goes on to whyNotRemovable(). This branch ends without deleting, even after the
    // ledger was opened, so the user has to press delete again.
    if (member.currentBalance() > 0) {
        const std::optional<bool> clear = co_await PendingKhataDialog::ask(this, member.name(),
                                                                           member.currentBalance());
        // Cancel (false) and dismissal (no value) both count as no.
        if (clear.value_or(false) && self)
            co_await LedgerDialog::present(this, m_provider, member);
        co_return;
    }
    // Money still on the khata (a credit too) or games not settled yet: deleting the
    // member would lose it.
    if (m_provider) {
        if (const auto why = m_provider->whyNotRemovable(member)) {
            showDeleteRefusal(*why);
            co_return;
        }
    }
    const QString message = tr("Remove \"%1\" from the directory?").arg(member.name()) + QLatin1Char('\n')
                            + tr("This action cannot be undone.");
    const QString title = tr("Delete Member?");
    const bool confirmed = co_await DeleteConfirm::ask(this, title, message);
    if (confirmed && self && m_provider) {
        // A local copy lives in the coroutine's frame, so it can still be tested after the next
        // wait even if the tab and its m_provider are gone.
        const QPointer<MemberProvider> provider = m_provider;
        const bool removed = co_await provider->removeMember(member);
        // The checks above ran before the question was shown, so the removal can still end in a
        // refusal, which is reported the same way.
        if (!removed && self && provider && provider->deleteRefusal())
            showDeleteRefusal(*provider->deleteRefusal());
    }
}

// The reason is compared with its exact English text to pick a translatable message, so the
// wording here must stay equal to the provider's. Any other reason is shown as khata pending.
void MembersTab::showDeleteRefusal(const QString &reason)
{
    const QString text = reason == QLatin1String("This member has unsettled games.")
                             ? tr("This member has unsettled games.")
                             : tr("This member has khata pending.");
    Toast::show(this, text, Toast::Kind::Error, 4000);
}
