/*
 * Serves a flat, read-only list of members that is replaced as a whole.
 */
#include "screens/dashboard/tabs/members/MembersListModel.h"

void MembersListModel::setMembers(QList<MemberModel> members)
{
    // The reset makes views drop indexes into the old list.
    beginResetModel();
    m_members = std::move(members);
    endResetModel();
}

int MembersListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant MembersListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_members.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_members[index.row()].name();
    return {};
}
