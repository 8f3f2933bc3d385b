#pragma once

#include "core/models/MemberModel.h"

#include <QList>
#include <QString>

// The members tab's list without the screen: the provider's members, the search
// text, and the members shown.
//
// A member matches when the name, lower-cased, contains the search lower-cased,
// or the stored number contains the search exactly as typed. An empty search
// shows everyone; so does a search that matches nobody (a search never empties
// the table while members exist). The provider's order is kept.
class MemberDirectory
{
public:
    void setMembers(QList<MemberModel> members);
    void setSearch(const QString &search);
    QString search() const { return m_search; }

    const QList<MemberModel> &members() const { return m_members; }
    const QList<MemberModel> &visible() const { return m_visible; }

    static bool matches(const MemberModel &member, const QString &search);

private:
    void refilter();

    QList<MemberModel> m_members;
    QStringList m_lowerNames; // the names lower-cased once per list, not per keystroke
    QString m_search;
    QList<MemberModel> m_visible;
};
