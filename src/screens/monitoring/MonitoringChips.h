#pragma once

#include <QPushButton>

class GameProvider;
class Spinner;

// The chips of the monitoring screen's top bar.
namespace MonitoringChips {

// A pill button with an icon: outlined in its colour, or filled.
QPushButton *action(const QString &name, const QString &text, const QIcon &icon, const QColor &color, bool filled,
                    QWidget *parent);

} // namespace MonitoringChips

// The sync chip: pending games and their sending. Tapping it sends them.
class SyncChip : public QPushButton
{
    Q_OBJECT
public:
    // Compact: the narrow bar's texts ("Syncing", "✓", the bare count).
    SyncChip(GameProvider *games, bool compact, QWidget *parent = nullptr);

private:
    void refresh();

    GameProvider *m_games;
    bool m_compact;
    int m_shown = -2;
    Spinner *m_spinner;
};
