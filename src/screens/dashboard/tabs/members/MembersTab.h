#pragma once

#include "core/models/MemberModel.h"
#include "screens/dashboard/tabs/members/MemberDirectory.h"

#include "widgets/records/RecordTab.h"

class MemberProvider;
class MembersListModel;

// "Club Members": the member directory with its khata. A table on the desktop
// and cards on the mobile layout, over one list model; search, register, edit,
// ledger, delete and the sync button, all through MemberProvider. The tab keeps
// only its search text.
class MembersTab : public RecordTab
{
    Q_OBJECT
public:
    explicit MembersTab(MemberProvider *provider, QWidget *parent = nullptr);

    const MemberDirectory &directory() const { return m_directory; }

    // What the row buttons do, by the member shown in that row.
    QCoro::Task<> openLedger(MemberModel member);
    QCoro::Task<> openEdit(MemberModel member);
    QCoro::Task<> confirmDelete(MemberModel member);
    QCoro::Task<> openRegister();

private:
    void refresh();
    void showDeleteRefusal(const QString &reason);
    void applySearch(const QString &text);

    QPointer<MemberProvider> m_provider;
    MemberDirectory m_directory;
    MembersListModel *m_model;
};
