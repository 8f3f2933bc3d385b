#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the members tab, as actionTriggered reports them.
namespace memberActions {
inline const QString ledger = QStringLiteral("ledger");
inline const QString edit = QStringLiteral("edit");
inline const QString remove = QStringLiteral("delete");
QList<RowAction> all();
} // namespace memberActions

namespace memberDelegates {
// The member table's row: avatar, name and member code; phone; balance badge;
// sync state; the ledger, edit and delete buttons. Rows come from a MembersListModel.
RecordRowDelegate *row(QObject *parent = nullptr);
// The mobile card of a member: avatar, name and code, balance badge; the phone
// and the three buttons under them. No sync state.
RecordRowDelegate *card(QObject *parent = nullptr);
} // namespace memberDelegates
