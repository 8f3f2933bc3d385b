#pragma once

#include <QList>
#include <QWidget>

class NavEntry;

// The main navigation list of the side bar and the drawer: the eight tab entries
// with their section headings. Entries are named "navItem<tab index>".
class NavigationList : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationList(QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    NavEntry *entry(int tabIndex) const;

signals:
    void itemActivated(int tabIndex);

private:
    QList<NavEntry *> m_entries;
};
