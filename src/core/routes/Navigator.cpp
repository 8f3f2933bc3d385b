/*
 * Shows named screens as a stack in which the last entry is the visible one. Opening a route
 * builds its screen through the supplied builder, appends an entry to m_stack and adds the widget
 * to the QStackedWidget; showTop() then displays it and announces the route. m_stack and the
 * widget's pages must change together, which is why removals go through removeEntry().
 */
#include "core/routes/Navigator.h"

#include <QDebug>

Navigator::Navigator(Builder builder, QWidget *parent)
    : QStackedWidget(parent)
    , m_builder(std::move(builder))
{
    setObjectName(QStringLiteral("rootNavigator"));
}

QWidget *Navigator::build(const QString &name, const QVariantMap &args)
{
    // A missing builder is treated like an unknown route: a warning and no screen.
    QWidget *screen = m_builder ? m_builder(name, args) : nullptr;
    if (!screen)
        qWarning().noquote() << "[NAV] No screen for route" << name;
    return screen;
}

bool Navigator::pushNamed(const QString &name, const QVariantMap &args)
{
    QWidget *screen = build(name, args);
    if (!screen)
        return false;
    m_stack.append({name, args, screen});
    addWidget(screen);
    showTop();
    return true;
}

// For a screen the caller has already built. Adding it to the stacked widget makes the navigator
// its parent, so it is deleted with the navigator unless removed earlier.
void Navigator::push(const QString &name, QWidget *screen, const QVariantMap &args)
{
    if (!screen)
        return;
    m_stack.append({name, args, screen});
    addWidget(screen);
    showTop();
}

bool Navigator::pushReplacementNamed(const QString &name, const QVariantMap &args)
{
    // Built before anything is removed, so an unknown route leaves the current screen in place.
    QWidget *screen = build(name, args);
    if (!screen)
        return false;
    if (!m_stack.isEmpty())
        removeEntry(int(m_stack.size()) - 1);
    m_stack.append({name, args, screen});
    addWidget(screen);
    showTop();
    return true;
}

bool Navigator::pushNamedAndRemoveAll(const QString &name, const QVariantMap &args)
{
    QWidget *screen = build(name, args);
    if (!screen)
        return false;
    // Screens go from the top down without showTop() in between, so routeChanged is emitted once,
    // for the new screen.
    while (!m_stack.isEmpty())
        removeEntry(int(m_stack.size()) - 1);
    m_stack.append({name, args, screen});
    addWidget(screen);
    showTop();
    return true;
}

bool Navigator::canPop() const
{
    // The bottom screen cannot be popped, so the navigator is not left empty.
    return m_stack.size() > 1;
}

void Navigator::pop()
{
    if (!canPop())
        return;
    removeEntry(int(m_stack.size()) - 1);
    showTop();
}

void Navigator::removeEntry(int index)
{
    const Entry entry = m_stack.takeAt(index);
    // QStackedWidget only gives up the page here; the widget still exists as a child, so it is
    // hidden and deleted below.
    removeWidget(entry.screen);
    entry.screen->hide();
    // Deferred because the call may come from a handler of this very screen, which must be able to
    // return first.
    entry.screen->deleteLater();
}

void Navigator::showTop()
{
    if (m_stack.isEmpty())
        return;
    // The screen must already have been added with addWidget(), as the callers do before coming
    // here.
    setCurrentWidget(m_stack.last().screen);
    emit routeChanged(m_stack.last().name);
}

QString Navigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

QVariantMap Navigator::currentArguments() const
{
    return m_stack.isEmpty() ? QVariantMap() : m_stack.last().args;
}

QWidget *Navigator::currentScreen() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().screen;
}

QStringList Navigator::routeStack() const
{
    QStringList names;
    // Bottom first, so the current route is the last name.
    for (const Entry &e : m_stack)
        names << e.name;
    return names;
}

Navigator *Navigator::of(const QWidget *screen)
{
    // The search starts at the parent, so passing a navigator finds the one around it, not itself.
    for (QObject *p = screen ? screen->parent() : nullptr; p; p = p->parent()) {
        if (auto *nav = qobject_cast<Navigator *>(p))
            return nav;
    }
    return nullptr;
}
