/*
 * Frames a tab and turns window events into signals for first show, refresh and layout change. F5
 * and the header's button feed the same refresh signal, while the show and hide events switch the
 * shortcut on and off. On a layout change the header and margins are adapted before the signal
 * goes out, so listeners find the page already in its new mode.
 */
#include "widgets/records/RecordTabPage.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/ResponsiveWatcher.h"
#include "widgets/records/RecordHeader.h"

#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

RecordTabPage::RecordTabPage(RecordHeader *header, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
    , m_layout(new QVBoxLayout(this))
    , m_watcher(new ResponsiveWatcher(this))
    , m_refreshKey(new QShortcut(QKeySequence(Qt::Key_F5), this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("RecordTabPage { background: %1; }").arg(AppColors::shimmerHighlight.name()));
    m_header->setParent(this);
    m_layout->addWidget(m_header);

    // The window's key, but only while this tab is the one on screen: hidden tabs
    // switch theirs off so F5 is never ambiguous.
    m_refreshKey->setContext(Qt::WindowShortcut);
    m_refreshKey->setEnabled(false);
    connect(m_refreshKey, &QShortcut::activated, this, &RecordTabPage::refreshRequested);
    connect(m_header, &RecordHeader::refreshRequested, this, &RecordTabPage::refreshRequested);
    connect(m_watcher, &ResponsiveWatcher::layoutModeChanged, this, [this](bool desktop) {
        applyMode(desktop);
        emit layoutModeChanged(desktop);
    });
    applyMode(m_watcher->isDesktop());
}

void RecordTabPage::setBody(QWidget *body)
{
    // deleteLater() keeps the old body alive until control is back in the event loop, so a swap
    // may start from one of its own signals. The new body must be a different widget, or it would
    // be deleted as well.
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    m_layout->addWidget(body, 1);
}

bool RecordTabPage::isDesktop() const
{
    return m_watcher->isDesktop();
}

void RecordTabPage::applyMode(bool desktop)
{
    m_header->setMobile(!desktop);
    if (desktop)
        m_layout->setContentsMargins(32, 28, 32, 24);
    else
        m_layout->setContentsMargins(16, 16, 16, 12);
    m_layout->setSpacing(desktop ? 24 : 16);
}

void RecordTabPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_refreshKey->setEnabled(true);
    // Coming back to a tab shows it again; the flag keeps the first-load signal from repeating.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // After the first frame: the tab shows at once, its data follow.
        QTimer::singleShot(0, this, &RecordTabPage::firstShown);
    }
}

void RecordTabPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_refreshKey->setEnabled(false);
}
