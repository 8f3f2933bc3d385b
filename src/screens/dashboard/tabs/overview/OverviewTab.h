#pragma once

#include <QPointer>
#include <QWidget>

class DashboardProvider;
class GameProvider;
class PricelistProvider;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class ResponsiveWatcher;
class TableProvider;

// "Dashboard Overview": today's sales, the tables and price lists with what is
// not yet on the service, the five latest games and the three tables that have
// earned the most, with the sync button; a desktop and a mobile arrangement of
// the same cards. Figures come from the providers' kept indexes, so a redraw
// costs the same on a long history as on a short one.
class OverviewTab : public QWidget
{
    Q_OBJECT
public:
    OverviewTab(DashboardProvider *dashboard, GameProvider *games, TableProvider *tables, PricelistProvider *pricelists,
                QWidget *parent = nullptr);

    // Fills every figure from the providers (what a notification triggers).
    void refresh();
    bool isDesktopLayout() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SessionRow
    {
        QWidget *row = nullptr;
        QLabel *table = nullptr;
        QLabel *time = nullptr;
        QLabel *date = nullptr;
        QLabel *duration = nullptr;
        QLabel *amount = nullptr;
    };
    struct TopRow
    {
        QWidget *row = nullptr;
        QLabel *badge = nullptr;
        QLabel *name = nullptr;
        QLabel *amount = nullptr;
        QFrame *bar = nullptr;
        QFrame *fill = nullptr;
    };

    QWidget *buildHeader();
    QWidget *buildStats();
    QWidget *buildMobileStats();
    QWidget *buildRecent();
    QWidget *buildTopTables();
    void applyMode(bool desktop);
    void syncNow();

    QPointer<DashboardProvider> m_dashboard;
    QPointer<GameProvider> m_games;
    QPointer<TableProvider> m_tables;
    QPointer<PricelistProvider> m_pricelists;
    ResponsiveWatcher *m_watcher;
    bool m_shownOnce = false;

    QLabel *m_subtitle = nullptr;
    QLabel *m_dateChip = nullptr;
    QPushButton *m_syncButton = nullptr;
    QWidget *m_syncIcon = nullptr;
    QWidget *m_syncSpinner = nullptr;
    QToolButton *m_mobileSync = nullptr;
    QLabel *m_mobileBadge = nullptr;
    QWidget *m_mobileSpinner = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_stats = nullptr;
    QWidget *m_mobileStats = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_sales = nullptr;
    QLabel *m_tablesValue = nullptr;
    QLabel *m_tablesFooter = nullptr;
    QLabel *m_pricelistsValue = nullptr;
    QLabel *m_pricelistsFooter = nullptr;
    QLabel *m_miniTables = nullptr;
    QLabel *m_miniPricelists = nullptr;
    QLabel *m_miniUnsynced = nullptr;
    QLabel *m_recentSubtitle = nullptr;
    QLabel *m_noSessions = nullptr;
    QList<SessionRow> m_sessionRows;
    QLabel *m_noData = nullptr;
    QList<TopRow> m_topRows;
    QBoxLayout *m_cardsRow = nullptr;
    QWidget *m_recentCard = nullptr;
    QWidget *m_topCard = nullptr;
};
