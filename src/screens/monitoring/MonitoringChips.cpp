/*
 * Builds the top bar's pill buttons and runs the synchronisation behind the sync chip. A click on
 * the chip starts syncEverything(), which waits for the provider and turns its outcome into a
 * toast. The chip itself follows the provider: the changed signal leads to refresh(), which reads
 * the sync state and the two counts and restyles the button when they differ from m_shown. A timer
 * asks the provider for a recount in between, so the number can move without a click.
 */
#include "screens/monitoring/MonitoringChips.h"

#include "core/theme/AppTextStyles.h"
#include "providers/GameProvider.h"
#include "widgets/AppIcons.h"
#include "widgets/Toast.h"
#include "widgets/Spinner.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

using namespace std::chrono_literals;

namespace MonitoringChips {

QPushButton *action(const QString &name, const QString &text, const QIcon &icon, const QColor &color, bool filled,
                    QWidget *parent)
{
    // The parent owns the chip, and the caller connects its clicked signal.
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setIcon(icon);
    chip->setIconSize(QSize(16, 16));
    chip->setCursor(Qt::PointingHandCursor);
    // A click on the chip leaves the keyboard focus where it was.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setFont(AppTextStyles::font(13, QFont::DemiBold));
    chip->setFixedHeight(36);
    // name() gives #rrggbb without alpha, so a translucent colour comes out opaque in the text and
    // border.
    const QString c = color.name();
    if (filled) {
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { min-height: 36px; max-height: 36px; font-size: 13px; font-weight: 600; color: white; background: %1; border: 1px solid %1;"
                " border-radius: 10px; padding: 0px 14px; }"
                "QPushButton:hover { background: %2; }")
                .arg(c, color.darker(112).name()));
    } else {
        QColor tint = color;
        tint.setAlpha(30);
        // The inner rgba text is complete before the outer arg() inserts it as %2. Indigo (99,
        // 102, 241) gives a hover background of rgba(99,102,241,0.15), a faint wash of the
        // border's colour.
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { min-height: 36px; max-height: 36px; font-size: 13px; font-weight: 600; color: %1; background: transparent; border: 1px solid %1;"
                " border-radius: 10px; padding: 0px 14px; }"
                "QPushButton:hover { background: %2; }")
                .arg(c, QStringLiteral("rgba(%1,%2,%3,0.15)").arg(color.red()).arg(color.green()).arg(color.blue())));
    }
    return chip;
}

QCoro::Task<> syncEverything(QWidget *anchor, GameProvider *games)
{
    if (!games)
        co_return;
    // Either object may be destroyed while the sync is awaited, so both are watched from before
    // the wait and tested after it. From then on the code uses these pointers, not the raw
    // arguments.
    const QPointer<QWidget> where(anchor);
    const QPointer<GameProvider> provider(games);
    games->refreshPendingChanges();
    const GameProvider::SyncOutcome outcome = co_await games->syncAllChanges();
    if (!where || !provider)
        co_return;
    // Read after the sync, so it counts what is left over, not what was there at the click. A
    // finished sync can therefore still report waiting changes.
    const int waiting = provider->pendingChangeCount();
    switch (outcome) {
    case GameProvider::SyncOutcome::Offline:
        Toast::show(where, QCoreApplication::translate("MonitoringChips", "Offline: %1 changes waiting").arg(waiting),
                    Toast::Kind::Warning, 3000);
        break;
    case GameProvider::SyncOutcome::Busy:
        Toast::show(where, QCoreApplication::translate("MonitoringChips", "A sync is already running"),
                    Toast::Kind::Info, 2000);
        break;
    case GameProvider::SyncOutcome::Failed:
        // error() may hold nothing even after a failure; the toast then says "unknown error".
        Toast::show(
            where,
            QCoreApplication::translate("MonitoringChips", "Sync failed: %1")
                .arg(provider->error().value_or(QCoreApplication::translate("MonitoringChips", "unknown error"))),
            Toast::Kind::Error, 4000);
        break;
    case GameProvider::SyncOutcome::Synced:
        if (waiting > 0)
            Toast::show(
                where,
                QCoreApplication::translate("MonitoringChips", "Sync finished: %1 changes still waiting").arg(waiting),
                Toast::Kind::Warning, 3000);
        else
            Toast::show(where, QCoreApplication::translate("MonitoringChips", "All changes synced"),
                        Toast::Kind::Success, 2000);
        break;
    }
}

} // namespace MonitoringChips

namespace {

// The heading ends with the first bullet and join() supplies the others, so notices A and B become
// two bulleted lines. With no notices the tip explains what the button does instead.
QString noticesTip(const QStringList &recent)
{
    if (recent.isEmpty())
        return QCoreApplication::translate("MonitoringChips", "Send changes to the club service and fetch its copy");
    return QCoreApplication::translate("MonitoringChips", "Latest from the synchronisation:\n• ")
           + recent.join(QStringLiteral("\n• "));
}

} // namespace

// The provider must not be null: it is connected to and queried right here. The closing refresh()
// gives the chip its first text and style without relying on a signal from the provider.
SyncChip::SyncChip(GameProvider *games, bool compact, QWidget *parent)
    : QPushButton(parent)
    , m_games(games)
    , m_compact(compact)
    , m_spinner(new Spinner(Qt::white, 14, this))
{
    setObjectName(QStringLiteral("syncChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(AppTextStyles::font(13, QFont::DemiBold));
    setFixedHeight(36);
    m_spinner->hide();
    // The returned task is dropped, but the coroutine runs on by itself. The isSyncing() test
    // covers the time before a refresh() has disabled the button.
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_games->isSyncing())
            MonitoringChips::syncEverything(this, m_games);
    });
    connect(m_games, &GameProvider::changed, this, &SyncChip::refresh);
    setToolTip(noticesTip(m_games->recentSyncNotices()));
    m_recount = new QTimer(this);
    m_recount->setInterval(2s);
    // The timer calls the provider directly; the chip hears of a new count through the changed
    // signal.
    connect(m_recount, &QTimer::timeout, m_games, &GameProvider::refreshPendingChanges);
    m_recount->start();
    m_games->refreshPendingChanges();
    refresh();
}

void SyncChip::showNotices()
{
    const QStringList fresh = m_games->takeSyncNotices();
    if (fresh.isEmpty())
        return;
    // One toast stands for the whole batch: three fresh notices show the last one followed by
    // "(and 2 more...)". The tip then lists the recent ones.
    QString text = fresh.last();
    if (fresh.size() > 1)
        text += tr(" (and %1 more: see the sync button's tip)").arg(fresh.size() - 1);
    Toast::show(window(), text, Toast::Kind::Warning, 6000);
    setToolTip(noticesTip(m_games->recentSyncNotices()));
}

void SyncChip::refresh()
{
    const bool syncing = m_games->isSyncing();
    const int pending = m_games->pendingChangeCount();
    const int refused = m_games->refusedChangeCount();
    // Notices are held back until the sync is over. This runs before the comparison below, because
    // a notice can arrive while both counts stay the same and would otherwise not be shown.
    if (!syncing)
        showNotices();
    // The provider speaks often; restyle only when what the chip says has changed.
    const QPair<int, int> shown = syncing ? qMakePair(-1, -1) : qMakePair(pending, refused);
    // While syncing the pair is (-1, -1), which real counts do not produce, so the start and end
    // of a sync both count as a change. The initial (-2, -2) differs from either, so the first
    // call gets through.
    if (shown == m_shown)
        return;
    m_shown = shown;
    QString text;
    if (syncing)
        text = m_compact ? tr("Syncing") : tr("Syncing...");
    else if (pending < 1)
        text = m_compact ? QStringLiteral("✓") : tr("Synced");
    else
        text = m_compact ? QString::number(pending) : tr("Sync (%1)").arg(pending);
    // Refused records wait for an edit, not for the service: they are named apart.
    if (!syncing && refused > 0)
        text += m_compact ? QStringLiteral(" · %1!").arg(refused) : tr(" · %1 refused").arg(refused);
    // Refused records outrank pending ones. With 3 pending and 1 refused the chip is red and reads
    // "Sync (3) · 1 refused", or "3 · 1!" when compact; with 3 pending alone it is amber.
    const QColor color = !syncing && refused > 0    ? QColor(0xEF, 0x44, 0x44)
                         : !syncing && pending >= 1 ? QColor(0xF5, 0x9E, 0x0B)
                                                    : QColor(255, 255, 255, 200);
    // Written out as rgba because the idle white has an alpha of 200, which name() would drop.
    const QString css =
        QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
    // The spinner takes the icon's place while syncing.
    const QString padLeft = syncing ? QStringLiteral("30px") : QStringLiteral("12px");
    setStyleSheet(
        QStringLiteral(
            "QPushButton { min-height: 36px; max-height: 36px; font-size: 13px; font-weight: 600; color: %1; background: transparent; border: 1px solid %1;"
            " border-radius: 10px; padding: 0px 14px 0px %2; }"
            "QPushButton:hover { background: rgba(255,255,255,0.06); }")
            .arg(css, padLeft));
    if (text != this->text())
        setText(text);
    // The icon is redrawn in the text's colour, since a style sheet does not tint a pixmap.
    setIcon(syncing ? QIcon() : QIcon(AppIcons::pixmap(AppIcons::Name::Sync, color, 16)));
    setEnabled(!syncing);
    m_spinner->setVisible(syncing);
    // Centred in the fixed height of 36, at the left edge that the wider padding keeps free of
    // text.
    m_spinner->move(11, (36 - m_spinner->height()) / 2);
}
