#pragma once

#include "core/models/MemberModel.h"
#include "screens/dashboard/tabs/members/MemberDirectory.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class MemberProvider;
class MembersListModel;
class RecordHeader;
class RecordTabPage;
class RecordTable;

// "Club Members": the member directory with its khata. A table on the desktop
// and cards on the mobile layout, over one list model; search, register, edit,
// ledger, delete and the sync button, all through MemberProvider. The tab keeps
// only its search text.
class MembersTab : public QWidget
{
    Q_OBJECT
public:
    explicit MembersTab(MemberProvider *provider, QWidget *parent = nullptr);

    RecordHeader *header() const;
    RecordTable *desktopTable() const { return m_table; }
    RecordTable *mobileList() const { return m_cards; }
    // The list the operator sees (desktop or mobile).
    RecordTable *currentList() const;
    const MemberDirectory &directory() const { return m_directory; }

    // What the row buttons do, by the member shown in that row.
    QCoro::Task<> openLedger(MemberModel member);
    QCoro::Task<> openEdit(MemberModel member);
    QCoro::Task<> confirmDelete(MemberModel member);
    QCoro::Task<> openRegister();

private:
    void refresh();
    void applySearch(const QString &text);
    void onAction(int row, const QString &action);

    QPointer<MemberProvider> m_provider;
    MemberDirectory m_directory;
    RecordTabPage *m_page;
    MembersListModel *m_model;
    RecordTable *m_table;
    RecordTable *m_cards;
};
