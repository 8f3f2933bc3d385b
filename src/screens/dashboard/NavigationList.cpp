/*
 * Builds a column of navigation entries with section headings from getNavItems() and passes each
 * click on as itemActivated with the tab index. The click handler does not move the selection; the
 * owner does that through setSelectedIndex(). Selection and lookup use the position in m_entries
 * as the tab index, so getNavItems() must list its tabs in tabIndex order, starting at 0.
 */
#include "screens/dashboard/NavigationList.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/NavEntry.h"
#include "screens/dashboard/NavItem.h"

#include <QLabel>
#include <QVBoxLayout>

NavigationList::NavigationList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigationList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(2);

    for (const NavItem &item : getNavItems()) {
        if (item.section) {
            auto *heading = new QLabel(*item.section, this);
            heading->setObjectName(QStringLiteral("navSection"));
            heading->setFont(AppTextStyles::font(10, QFont::Bold, 0.8));
            heading->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(AppColors::mutedSlate.name()));
            // m_entries is still empty only above the first entry, so a heading there gets 8 px on
            // top and later ones 18.
            heading->setContentsMargins(12, m_entries.isEmpty() ? 8 : 18, 0, 6);
            layout->addWidget(heading);
        }
        auto *entry = new NavEntry(item.label, item.icon, this);
        entry->setObjectName(QStringLiteral("navItem%1").arg(item.tabIndex));
        // The index is copied into the closure because item is gone when the click comes.
        connect(entry, &QAbstractButton::clicked, this, [this, tab = item.tabIndex] { emit itemActivated(tab); });
        layout->addWidget(entry);
        m_entries.append(entry);
    }
    layout->addStretch(1);
}

void NavigationList::setSelectedIndex(int index)
{
    // An index outside the list, such as -1, leaves no entry selected.
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries.at(i)->setSelected(i == index);
}

NavEntry *NavigationList::entry(int tabIndex) const
{
    return tabIndex >= 0 && tabIndex < m_entries.size() ? m_entries.at(tabIndex) : nullptr;
}
