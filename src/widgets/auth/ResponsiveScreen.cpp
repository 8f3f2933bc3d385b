#include "widgets/auth/ResponsiveScreen.h"

#include "core/theme/AppTheme.h"
#include "core/theme/Responsive.h"
#include "core/theme/ResponsiveWatcher.h"
#include "widgets/auth/AuthStyle.h"

#include <QApplication>
#include <QVBoxLayout>

ResponsiveScreen::ResponsiveScreen(QWidget *parent)
    : QWidget(parent)
    , m_watcher(new ResponsiveWatcher(this))
    , m_layout(new QVBoxLayout(this))
    , m_stash(new QWidget(this))
{
    m_stash->hide();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(m_watcher, &ResponsiveWatcher::layoutModeChanged, this, [this] { rebuildPage(); });
    connect(&AppTheme::instance(), &AppTheme::changed, this, [this] {
        if (m_page)
            rebuildPage();
    });
}

void ResponsiveScreen::keep(QWidget *control)
{
    m_kept.append(control);
}

AppColorScheme ResponsiveScreen::scheme() const
{
    return m_desktop ? AppColorScheme::light() : AppTheme::colors();
}

void ResponsiveScreen::rebuildPage()
{
    m_desktop = Responsive::isDesktop(this);

    // Whoever was typing keeps typing after the switch.
    QPointer<QWidget> focused = QApplication::focusWidget();
    bool focusKept = false;
    for (const QPointer<QWidget> &control : std::as_const(m_kept))
        if (control && focused && (control == focused || control->isAncestorOf(focused)))
            focusKept = true;

    // Out of the old page before it goes; an explicitly hidden control stays hidden.
    for (const QPointer<QWidget> &control : std::as_const(m_kept))
        if (control)
            control->setParent(m_stash);
    if (m_page) {
        m_layout->removeWidget(m_page);
        delete m_page;
    }

    setUpdatesEnabled(false);
    m_page = buildPage(m_desktop);
    m_page->setObjectName(m_desktop ? QStringLiteral("desktopLayout") : QStringLiteral("mobileLayout"));
    if (m_desktop && AppTheme::isDark())
        AuthStyle::useLightScheme(m_page);
    m_layout->addWidget(m_page);
    // At once, not on the next turn of the loop, so that nothing can reach the
    // new page's controls while they are still hidden.
    m_page->show();
    pageBuilt();
    setUpdatesEnabled(true);

    if (focusKept && focused && focused->isVisibleTo(window()))
        focused->setFocus();
}
