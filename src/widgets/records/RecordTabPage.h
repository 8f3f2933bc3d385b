#pragma once

#include <QWidget>

class QShortcut;
class QVBoxLayout;
class RecordHeader;
class ResponsiveWatcher;

// The frame of a record tab: the header on top and the body under it, on the
// page background, with what every record tab does alike:
// - firstShown() once, right after the tab's first frame (load the list then);
// - refreshRequested() on F5 while the tab is on screen and on the header's
//   refresh button (the desktop's "pull to refresh");
// - layoutModeChanged() when the window crosses the desktop breakpoint (the
//   header switches by itself).
class RecordTabPage : public QWidget
{
    Q_OBJECT
public:
    RecordTabPage(RecordHeader *header, QWidget *parent = nullptr);

    RecordHeader *header() const { return m_header; }
    // Takes ownership; fills the room under the header.
    void setBody(QWidget *body);
    bool isDesktop() const;

signals:
    void firstShown();
    void refreshRequested();
    void layoutModeChanged(bool desktop);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyMode(bool desktop);

    RecordHeader *m_header;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    ResponsiveWatcher *m_watcher;
    QShortcut *m_refreshKey;
    bool m_shownOnce = false;
};
