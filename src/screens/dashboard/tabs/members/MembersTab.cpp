#include "screens/dashboard/tabs/members/MembersTab.h"

#include "providers/MemberProvider.h"
#include "screens/dashboard/tabs/members/EditMemberDialog.h"
#include "screens/dashboard/tabs/members/LedgerDialog.h"
#include "screens/dashboard/tabs/members/MemberDelegates.h"
#include "screens/dashboard/tabs/members/MembersListModel.h"
#include "screens/dashboard/tabs/members/PendingKhataDialog.h"
#include "screens/dashboard/tabs/members/RegisterMemberDialog.h"
#include "screens/shell/ShellIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/records/DeleteConfirm.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordIcons.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"

#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

RecordTable *makeList(RecordTable::Style style, MembersListModel *model, RecordRowDelegate *delegate, QWidget *parent)
{
    auto *list = new RecordTable(style, parent);
    list->setHeading(QObject::tr("All Members"), ShellIcons::pixmap(ShellIcons::Name::People, QColor(0x10B981), 20));
    list->setNoun(QObject::tr("members"));
    list->setEmptyText(QObject::tr("No members found"));
    list->emptyState()->setObjectName(QStringLiteral("membersEmptyState"));
    list->setModel(model);
    list->setDelegate(delegate);
    return list;
}

} // namespace

MembersTab::MembersTab(MemberProvider *provider, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_model(new MembersListModel(this))
{
    setObjectName(QStringLiteral("membersTab"));
    auto *header = new RecordHeader({.title = tr("Club Members"),
                                     .breadcrumb = tr("Member Directory"),
                                     .searchHint = tr("Search anything..."),
                                     .mobileSearchHint = tr("Search members..."),
                                     .addText = tr("REGISTER NEW MEMBER"),
                                     .mobileAddText = tr("Add Member"),
                                     .addIcon = RecordIcons::icon(RecordIcons::Name::PersonAdd, Qt::white, 18)});
    header->setObjectName(QStringLiteral("membersHeader"));
    if (provider)
        header->setSyncSource(SyncSource::of(provider));
    m_page = new RecordTabPage(header, this);

    auto *bodies = new QStackedWidget;
    m_table = makeList(RecordTable::Style::Table, m_model, new MemberRowDelegate, bodies);
    m_table->setObjectName(QStringLiteral("membersTable"));
    m_cards = makeList(RecordTable::Style::Cards, m_model, new MemberCardDelegate, bodies);
    m_cards->setObjectName(QStringLiteral("membersCards"));
    bodies->addWidget(m_table);
    bodies->addWidget(m_cards);
    m_page->setBody(bodies);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    const auto showMode = [this, bodies](bool desktop) { bodies->setCurrentWidget(desktop ? m_table : m_cards); };
    showMode(m_page->isDesktop());
    connect(m_page, &RecordTabPage::layoutModeChanged, this, showMode);
    connect(m_page, &RecordTabPage::firstShown, this, [this] {
        if (m_provider)
            m_provider->loadMembers();
    });
    connect(m_page, &RecordTabPage::refreshRequested, this, [this] {
        if (m_provider)
            m_provider->loadMembers();
    });
    connect(header, &RecordHeader::searchChanged, this, &MembersTab::applySearch);
    connect(header, &RecordHeader::addClicked, this, [this] { openRegister(); });
    for (RecordTable *list : {m_table, m_cards})
        connect(list->delegate(), &RecordRowDelegate::actionTriggered, this, &MembersTab::onAction);
    if (provider)
        connect(provider, &MemberProvider::changed, this, &MembersTab::refresh);
    refresh();
}

RecordHeader *MembersTab::header() const
{
    return m_page->header();
}

RecordTable *MembersTab::currentList() const
{
    return m_page->isDesktop() ? m_table : m_cards;
}

void MembersTab::refresh()
{
    const bool loading = m_provider && m_provider->isLoading();
    m_table->setLoading(loading);
    m_cards->setLoading(loading);
    m_directory.setMembers(m_provider ? m_provider->members() : QList<MemberModel>());
    m_model->setMembers(m_directory.visible());
}

void MembersTab::applySearch(const QString &text)
{
    m_directory.setSearch(text);
    m_model->setMembers(m_directory.visible());
}

void MembersTab::onAction(int row, const QString &action)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const MemberModel member = m_model->member(row);
    if (action == memberActions::ledger)
        openLedger(member);
    else if (action == memberActions::edit)
        openEdit(member);
    else if (action == memberActions::remove)
        confirmDelete(member);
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
    RegisterMemberDialog::Submit submit = [provider = m_provider](QString name, QString phone) -> QCoro::Task<> {
        if (provider)
            provider->addMember(name, phone.isEmpty() ? QString() : phone);
        co_return;
    };
    co_await RegisterMemberDialog::present(this, std::move(submit));
}

QCoro::Task<> MembersTab::confirmDelete(MemberModel member)
{
    const QPointer<MembersTab> self(this);
    if (member.currentBalance() > 0) {
        const std::optional<bool> clear = co_await PendingKhataDialog::ask(this, member.name(),
                                                                           member.currentBalance());
        if (clear.value_or(false) && self)
            co_await LedgerDialog::present(this, m_provider, member);
        co_return;
    }
    const QString message = tr("Remove \"%1\" from the directory?").arg(member.name()) + QLatin1Char('\n')
                            + tr("This action cannot be undone.");
    const QString title = tr("Delete Member?");
    const bool confirmed = co_await DeleteConfirm::ask(this, title, message);
    if (confirmed && self && m_provider)
        co_await m_provider->removeMember(member);
}
