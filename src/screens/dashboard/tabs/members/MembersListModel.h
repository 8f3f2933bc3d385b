#pragma once

#include "core/models/MemberModel.h"

#include <QAbstractListModel>

// The members shown by the tab, one row each, for the table and the cards.
class MembersListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setMembers(QList<MemberModel> members);
    const MemberModel &member(int row) const { return m_members[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // The name for Qt::DisplayRole (accessibility, keyboard search).
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<MemberModel> m_members;
};
