/*
 * Narrows the member list to a search text. A new list or a new text runs refilter() over the
 * whole list and rebuilds the visible one.
 */
#include "screens/dashboard/tabs/members/MemberDirectory.h"

void MemberDirectory::setMembers(QList<MemberModel> members)
{
    m_members = std::move(members);
    // Entry i belongs to member i, so this list must be rebuilt before refilter() reads it.
    m_lowerNames.clear();
    m_lowerNames.reserve(m_members.size());
    for (const MemberModel &member : std::as_const(m_members))
        m_lowerNames.append(member.name().toLower());
    refilter();
}

void MemberDirectory::setSearch(const QString &search)
{
    m_search = search;
    refilter();
}

// refilter() repeats this rule on the stored lower-case names, so change both together.
bool MemberDirectory::matches(const MemberModel &member, const QString &search)
{
    if (search.isEmpty())
        return true;
    return member.name().toLower().contains(search.toLower()) || member.number().value_or(QString()).contains(search);
}

void MemberDirectory::refilter()
{
    if (m_search.isEmpty()) {
        m_visible = m_members;
        return;
    }
    const QString lower = m_search.toLower();
    QList<MemberModel> found;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        const MemberModel &member = m_members[i];
        if (m_lowerNames[i].contains(lower) || member.number().value_or(QString()).contains(m_search))
            found.append(member);
    }
    m_visible = found.isEmpty() ? m_members : found;
}
