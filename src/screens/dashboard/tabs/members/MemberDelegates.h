#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the members tab, as actionTriggered reports them.
namespace memberActions {
inline const QString ledger = QStringLiteral("ledger");
inline const QString edit = QStringLiteral("edit");
inline const QString remove = QStringLiteral("delete");
QList<RowAction> all();
} // namespace memberActions

// The member table's row: avatar, name and member code; phone; balance badge;
// sync state; the ledger, edit and delete buttons. Rows come from a MembersListModel.
class MemberRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit MemberRowDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};

// The mobile card of a member: avatar, name and code, balance badge; the phone
// and the three buttons under them. No sync state.
class MemberCardDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit MemberCardDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};
