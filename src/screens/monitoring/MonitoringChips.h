#pragma once

#include <QCoroTask>
#include <QPushButton>

class GameProvider;
class QTimer;
class Spinner;

// The chips of the monitoring screen's top bar.
namespace MonitoringChips {

// A pill button with an icon: outlined in its colour, or filled.
QPushButton *action(const QString &name, const QString &text, const QIcon &icon, const QColor &color, bool filled,
                    QWidget *parent);

// What the sync chip and Ctrl+S run: every pending record goes to the service
// through the full synchronisation; the outcome is told in the toast over
// `anchor` ("Offline: N changes waiting" when there is no connection).
QCoro::Task<> syncEverything(QWidget *anchor, GameProvider *games);

} // namespace MonitoringChips

// The sync chip: every record not yet on the service (games, members, products,
// tables, price lists, expenses) and their sending. Tapping it sends them all.
class SyncChip : public QPushButton
{
    Q_OBJECT
public:
    // Compact: the narrow bar's texts ("Syncing", "✓", the bare count).
    SyncChip(GameProvider *games, bool compact, QWidget *parent = nullptr);

private:
    void refresh();
    // A refusal or a record deleted elsewhere, once, as a toast; the latest stay in the
    // chip's tip.
    void showNotices();

    GameProvider *m_games;
    bool m_compact;
    QPair<int, int> m_shown{-2, -2}; // pending and refused, as the chip says them
    // Changes made elsewhere (a khata debit, a stock change) do not pass through
    // the game provider: the count is looked at again every few seconds.
    QTimer *m_recount;
    Spinner *m_spinner;
};
