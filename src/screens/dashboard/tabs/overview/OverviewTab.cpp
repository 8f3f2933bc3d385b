/*
 * Builds a scrolling page once and afterwards only rewrites its texts, visibility and bar widths.
 * The page holds the desktop and the phone form of the sync control and of the stat cards at the
 * same time, and refresh() decides which of them shows. Provider changes and layout switches both
 * end in refresh(), the one place where figures reach the labels. Loading starts from the first
 * show event, not from the constructor. The builders fill the label members that refresh() uses
 * without a null check, so they must all have run before the first applyMode() or refresh().
 */
#include "screens/dashboard/tabs/overview/OverviewTab.h"

#include "core/Clock.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/ResponsiveWatcher.h"
#include "providers/DashboardProvider.h"
#include "providers/GameProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/TableProvider.h"
#include "screens/dashboard/tabs/overview/OverviewFigures.h"
#include "widgets/AppIcons.h"
#include "widgets/Spinner.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label has no parent yet; the layout or setParent() call that follows takes ownership. A
// caller that sets its own style sheet replaces this one completely, which is why the pills and
// badges name their text colour again.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QString &color, const QString &name = {})
{
    auto *l = new QLabel(text);
    l->setFont(AppTextStyles::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QLabel *iconLabel(AppIcons::Name shape, const QColor &color, int size)
{
    auto *l = new QLabel;
    l->setPixmap(AppIcons::pixmap(shape, color, size));
    l->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return l;
}

// The name is both the object name and the selector in the style sheet. Without that selector the
// border and rounding would also land on the labels inside, because QLabel is a QFrame.
QFrame *card(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E2E8F0; border-radius: 16px; }").arg(name));
    return frame;
}

// The symbol takes half the box, so 44 gives 22 and 32 gives 16 pixels. The tint goes into the
// sheet as name(), which carries no alpha, so it has to be an opaque colour.
QWidget *iconTile(AppIcons::Name shape, const QColor &accent, const QColor &tint, int box = 44)
{
    auto *tile = new QLabel;
    tile->setFixedSize(box, box);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(AppIcons::pixmap(shape, accent, box / 2));
    tile->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 12px;").arg(tint.name()));
    return tile;
}

// The subtitle is passed in rather than made here, so that a caller can keep its pointer and
// change the text later, as buildRecent() does. The returned widget owns it from then on.
QWidget *cardHead(AppIcons::Name shape, const QString &title, QLabel *subtitle)
{
    auto *head = new QWidget;
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(iconTile(shape, QColor(0x10B981), QColor(0xECFDF5), 38));
    auto *v = new QVBoxLayout;
    v->setSpacing(2);
    v->addWidget(label(title, 16, QFont::DemiBold, QStringLiteral("#1E293B")));
    v->addWidget(subtitle);
    h->addLayout(v, 1);
    return head;
}

// Both arrays are indexed by rank, with 0 for first place, and need one entry for each row that
// buildTopTables() makes. The ink colours the badge text and the filled bar, the fill is the badge
// background.
const QColor kRankInk[] = {QColor(0xF59E0B), QColor(0x94A3B8), QColor(0xCD7F32)};
const QColor kRankFill[] = {QColor(0xFFFBEB), QColor(0xF8FAFC), QColor(0xFFF7ED)};

} // namespace

// Any provider may be null: it is then not connected and its figures count as zero or empty. The
// widgets are built first, the signals connected next and the mode applied last, because
// applyMode() and refresh() write to nearly all the widgets made here.
OverviewTab::OverviewTab(DashboardProvider *dashboard, GameProvider *games, TableProvider *tables,
                         PricelistProvider *pricelists, QWidget *parent)
    : QWidget(parent)
    , m_dashboard(dashboard)
    , m_games(games)
    , m_tables(tables)
    , m_pricelists(pricelists)
    , m_watcher(new ResponsiveWatcher(this))
{
    setObjectName(QStringLiteral("overviewTab"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("overviewPage"));
    page->setStyleSheet(QStringLiteral("QWidget#overviewPage { background: #F8FAFC; }"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(20);
    column->addWidget(buildHeader());

    // refresh() shows this box only in the phone layout and only while the dashboard provider has
    // an error. A hidden widget takes no room in the column.
    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("overviewError"));
    m_errorBox->setStyleSheet(QStringLiteral("QFrame#overviewError { background: #FEF2F2; border: 1px solid #FECACA;"
                                             " border-radius: 12px; }"));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(14, 10, 14, 10);
    auto *errorIcon = new QLabel;
    errorIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, QColor(0xEF4444), 18));
    errorIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    errorRow->addWidget(errorIcon);
    m_errorText = label({}, 13, QFont::Medium, QStringLiteral("#DC2626"), QStringLiteral("overviewErrorText"));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    column->addWidget(m_errorBox);

    // Stands in for the phone's stat cards and both lists while the dashboard loads. The desktop
    // layout never shows it and keeps its cards in view instead.
    m_loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->addStretch(1);
    loadingRow->addWidget(new Spinner(QColor(0x10B981), 32));
    loadingRow->addStretch(1);
    column->addWidget(m_loading);

    // Both forms of the stat cards live in the same column, and refresh() never shows more than
    // one of them.
    m_stats = buildStats();
    column->addWidget(m_stats);
    m_mobileStats = buildMobileStats();
    column->addWidget(m_mobileStats);
    m_recentCard = buildRecent();
    m_topCard = buildTopTables();
    // A plain QBoxLayout, since applyMode() turns its direction to put the two cards beside or
    // below each other.
    m_cardsRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cardsRow->setSpacing(20);
    m_cardsRow->addWidget(m_recentCard, 1);
    m_cardsRow->addWidget(m_topCard, 0, Qt::AlignTop);
    column->addLayout(m_cardsRow);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("overviewScroll"));
    scroll->setWidget(page);
    // Lets the page follow the width of the scroll area; otherwise it would keep its own size and
    // the cards would not stretch with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The desktop's pull to refresh.
    auto *refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The shortcut's context limits F5 to times when this tab or one of its children has the
    // focus.
    connect(refreshKey, &QShortcut::activated, this, [this] {
        if (m_dashboard)
            m_dashboard->refreshDashboard();
    });
    connect(m_watcher, &ResponsiveWatcher::layoutModeChanged, this, &OverviewTab::applyMode);
    if (m_dashboard)
        connect(m_dashboard, &DashboardProvider::changed, this, &OverviewTab::refresh);
    if (m_games)
        connect(m_games, &GameProvider::changed, this, &OverviewTab::refresh);
    // The connection above only serves later switches, so the starting mode is applied by hand.
    applyMode(m_watcher->isDesktop());
    refresh();
}

bool OverviewTab::isDesktopLayout() const
{
    return m_watcher->isDesktop();
}

// The mode is applied on every show, but the loads are started only on the first one.
void OverviewTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyMode(m_watcher->isDesktop());
    if (m_shownOnce)
        return;
    // Set before the timer is queued, so a quick hide and show cannot queue the loads twice. The
    // timer is bound to this tab and does not fire once the tab is destroyed.
    m_shownOnce = true;
    // Right after the first frame: both loads start without waiting.
    QTimer::singleShot(0, this, [this] {
        if (m_dashboard)
            m_dashboard->initializeDashboard();
        if (m_games)
            m_games->loadGames();
    });
}

// Holds both sync controls, each wired to syncNow(). refresh() shows the one that fits the layout,
// and neither when nothing is unsynced.
QWidget *OverviewTab::buildHeader()
{
    auto *header = new QWidget;
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        label(tr("Dashboard Overview"), 26, QFont::Bold, QStringLiteral("#1E293B"), QStringLiteral("overviewTitle")));
    m_subtitle = label({}, 14, QFont::Normal, QStringLiteral("#64748B"), QStringLiteral("overviewSubtitle"));
    titles->addWidget(m_subtitle);
    h->addLayout(titles, 1);

    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("overviewDateChip"));
    chip->setStyleSheet(QStringLiteral("QFrame#overviewDateChip { background: white; border: 1px solid #E2E8F0;"
                                       " border-radius: 12px; }"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(14, 9, 14, 9);
    chipRow->setSpacing(8);
    chipRow->addWidget(iconLabel(AppIcons::Name::Calendar, QColor(0x64748B), 16));
    // Only the text label is kept as a member. applyMode() reaches the frame around it through
    // parentWidget(), so the label must stay a direct child of the chip.
    m_dateChip = label({}, 13, QFont::DemiBold, QStringLiteral("#1E293B"), QStringLiteral("overviewDate"));
    chipRow->addWidget(m_dateChip);
    h->addWidget(chip, 0, Qt::AlignVCenter);

    m_syncButton = new QPushButton;
    m_syncButton->setObjectName(QStringLiteral("overviewSyncButton"));
    m_syncButton->setCursor(Qt::PointingHandCursor);
    m_syncButton->setMinimumHeight(40);
    // The left padding of 42 keeps the text clear of the symbol, which is placed by hand: it
    // starts at 16, is 18 wide and so ends at 34, leaving a gap of 8.
    m_syncButton->setStyleSheet(QStringLiteral("QPushButton { background: #10B981; color: white; border: none;"
                                               " border-radius: 12px; padding: 0 16px 0 42px; font-weight: 600; }"
                                               "QPushButton:hover { background: #0EA572; }"));
    m_syncButton->setFont(AppTextStyles::font(14, QFont::DemiBold));
    m_syncIcon = iconLabel(AppIcons::Name::CloudUp, Qt::white, 18);
    m_syncIcon->setObjectName(QStringLiteral("overviewSyncIcon"));
    // Symbol and spinner are children of the button outside any layout and share one spot, of
    // which refresh() shows exactly one. With a height of 40 and a symbol of 18, a top offset of
    // 11 centres them.
    m_syncIcon->setParent(m_syncButton);
    m_syncIcon->move(16, 11);
    m_syncSpinner = new Spinner(Qt::white, 18, m_syncButton);
    m_syncSpinner->setObjectName(QStringLiteral("overviewSyncSpinner"));
    m_syncSpinner->move(16, 11);
    connect(m_syncButton, &QPushButton::clicked, this, &OverviewTab::syncNow);
    h->addWidget(m_syncButton, 0, Qt::AlignVCenter);

    m_mobileSync = new QToolButton;
    m_mobileSync->setObjectName(QStringLiteral("overviewMobileSync"));
    m_mobileSync->setFixedSize(44, 44);
    m_mobileSync->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::CloudUp, QColor(0x10B981), 20)));
    m_mobileSync->setIconSize(QSize(20, 20));
    m_mobileSync->setCursor(Qt::PointingHandCursor);
    m_mobileSync->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #E2E8F0;"
                                               " border-radius: 22px; }"));
    // The count of unsynced entries, drawn over the button's corner. It is hidden while the
    // spinner turns.
    m_mobileBadge = label({}, 10, QFont::Bold, QStringLiteral("white"), QStringLiteral("overviewMobileBadge"));
    m_mobileBadge->setParent(m_mobileSync);
    m_mobileBadge->setAlignment(Qt::AlignCenter);
    m_mobileBadge->setStyleSheet(QStringLiteral("color: white; background: #EF4444; border-radius: 8px;"));
    // Starts at 26 and is 18 wide, so it ends flush with the button's right edge at 44. The corner
    // radius of 8 is half its height, which rounds both ends.
    m_mobileBadge->setGeometry(26, 0, 18, 16);
    m_mobileSpinner = new Spinner(QColor(0x10B981), 20, m_mobileSync);
    m_mobileSpinner->setObjectName(QStringLiteral("overviewMobileSpinner"));
    // Centres the spinner of 20 in the button of 44: 12 pixels remain on each side.
    m_mobileSpinner->move(12, 12);
    connect(m_mobileSync, &QToolButton::clicked, this, &OverviewTab::syncNow);
    h->addWidget(m_mobileSync, 0, Qt::AlignVCenter);
    return header;
}

// Builds the desktop's row of three cards. Their value labels are stored in members and stay empty
// until refresh() fills them.
QWidget *OverviewTab::buildStats()
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    // Writes the new value label back through the reference parameter, so each call sets one
    // member. The footer has to exist before the call, as the card takes it over.
    const auto statCard = [&](const QString &name, const QString &caption, AppIcons::Name shape, const QColor &accent,
                              const QColor &tint, QLabel *&value, QWidget *footer) {
        QFrame *frame = card(name);
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(20, 18, 20, 18);
        v->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->addWidget(label(caption, 12, QFont::DemiBold, QStringLiteral("#64748B")), 1, Qt::AlignTop);
        top->addWidget(iconTile(shape, accent, tint));
        v->addLayout(top);
        // The object name is derived from the card's, so statSales holds statSalesValue.
        value = label({}, 28, QFont::Bold, QStringLiteral("#1E293B"), name + QStringLiteral("Value"));
        v->addWidget(value);
        v->addWidget(footer);
        h->addWidget(frame, 1);
    };
    auto *live = new QWidget;
    auto *liveRow = new QHBoxLayout(live);
    liveRow->setContentsMargins(0, 0, 0, 0);
    liveRow->setSpacing(8);
    auto *pill = label(QStringLiteral("●  ") + tr("Live"), 11, QFont::DemiBold, QStringLiteral("#059669"));
    pill->setStyleSheet(QStringLiteral("color: #059669; background: #ECFDF5; border-radius: 8px; padding: 2px 8px;"));
    liveRow->addWidget(pill);
    liveRow->addWidget(label(tr("Updated now"), 12, QFont::Normal, QStringLiteral("#94A3B8")));
    liveRow->addStretch(1);
    statCard(QStringLiteral("statSales"), tr("TODAY'S SALES"), AppIcons::Name::Trend, QColor(0x10B981),
             QColor(0xECFDF5), m_sales, live);
    m_tablesFooter = label({}, 12, QFont::Medium, QStringLiteral("#64748B"), QStringLiteral("statTablesFooter"));
    // refresh() puts coloured markup into this footer while tables are unsynced, so the format is
    // stated rather than left to detection.
    m_tablesFooter->setTextFormat(Qt::RichText);
    statCard(QStringLiteral("statTables"), tr("TOTAL TABLES"), AppIcons::Name::TableChart, QColor(0x3B82F6),
             QColor(0xEFF6FF), m_tablesValue, m_tablesFooter);
    m_pricelistsFooter = label({}, 12, QFont::Medium, QStringLiteral("#64748B"),
                               QStringLiteral("statPricelistsFooter"));
    m_pricelistsFooter->setTextFormat(Qt::RichText);
    statCard(QStringLiteral("statPricelists"), tr("PRICE LISTS"), AppIcons::Name::PriceTag, QColor(0xF59E0B),
             QColor(0xFFFBEB), m_pricelistsValue, m_pricelistsFooter);
    return row;
}

// Builds the phone's counterpart of buildStats(): smaller cards in a grid of two columns, with the
// unsynced total as a card of its own and no sales figure.
QWidget *OverviewTab::buildMobileStats()
{
    auto *grid = new QWidget;
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    // Returns the value label for the caller to keep, while the grid owns the card.
    const auto mini = [&](int at, const QString &name, const QString &caption, AppIcons::Name shape,
                          const QColor &accent, const QColor &tint) {
        QFrame *frame = card(name);
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(16, 14, 16, 14);
        v->setSpacing(8);
        auto *top = new QHBoxLayout;
        top->addWidget(label(caption, 12, QFont::DemiBold, QStringLiteral("#64748B")), 1);
        top->addWidget(iconTile(shape, accent, tint, 32));
        v->addLayout(top);
        QLabel *value = label({}, 22, QFont::Bold, QStringLiteral("#1E293B"), name + QStringLiteral("Value"));
        v->addWidget(value);
        // Positions run row by row in two columns: 0 and 1 fill the first row, and 2 goes to row
        // 1, column 0.
        g->addWidget(frame, at / 2, at % 2);
        return value;
    };
    m_miniTables = mini(0, QStringLiteral("miniTables"), tr("Tables"), AppIcons::Name::TableChart, QColor(0x3B82F6),
                        QColor(0xEFF6FF));
    m_miniPricelists = mini(1, QStringLiteral("miniPricelists"), tr("Price Lists"), AppIcons::Name::PriceTag,
                            QColor(0xF59E0B), QColor(0xFFFBEB));
    m_miniUnsynced = mini(2, QStringLiteral("miniUnsynced"), tr("Unsynced"), AppIcons::Name::CloudOff, QColor(0xEF4444),
                          QColor(0xFEF2F2));
    return grid;
}

// Makes a fixed set of rows once. refresh() fills as many as there are games and hides the rest,
// so an update creates and deletes no widgets.
QWidget *OverviewTab::buildRecent()
{
    QFrame *frame = card(QStringLiteral("recentSessionsCard"));
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(20, 18, 20, 12);
    v->setSpacing(10);
    m_recentSubtitle = label({}, 12, QFont::Normal, QStringLiteral("#64748B"), QStringLiteral("recentSubtitle"));
    v->addWidget(cardHead(AppIcons::Name::HistoryBack, tr("Recent Sessions"), m_recentSubtitle));
    auto *heads = new QHBoxLayout;
    // The stretch factors 3, 3, 2 and the fixed width of 90 repeat those of the rows below; a
    // change to one has to be made in both or the headings drift off their columns.
    const auto head = [&](const QString &text, int stretch, int width = 0, Qt::Alignment align = Qt::AlignLeft) {
        QLabel *l = label(text, 11, QFont::DemiBold, QStringLiteral("#94A3B8"));
        l->setAlignment(align | Qt::AlignVCenter);
        if (width)
            l->setFixedWidth(width);
        heads->addWidget(l, stretch);
    };
    head(tr("TABLE INFO"), 3);
    head(tr("TIME"), 3);
    head(tr("DURATION"), 2);
    head(tr("AMOUNT"), 0, 90, Qt::AlignRight);
    v->addLayout(heads);
    // The five rows match the five games that refresh() takes from the list; with fewer rows, the
    // later games would not appear.
    for (int i = 0; i < 5; ++i) {
        SessionRow r;
        r.row = new QWidget;
        r.row->setObjectName(QStringLiteral("sessionRow_%1").arg(i));
        auto *h = new QHBoxLayout(r.row);
        h->setContentsMargins(0, 8, 0, 8);
        r.table = label({}, 14, QFont::DemiBold, QStringLiteral("#1E293B"), QStringLiteral("sessionTable"));
        h->addWidget(r.table, 3);
        auto *times = new QVBoxLayout;
        times->setSpacing(2);
        r.time = label({}, 13, QFont::Medium, QStringLiteral("#334155"), QStringLiteral("sessionTime"));
        r.date = label({}, 11, QFont::Normal, QStringLiteral("#94A3B8"), QStringLiteral("sessionDate"));
        times->addWidget(r.time);
        times->addWidget(r.date);
        h->addLayout(times, 3);
        // The stretch after the chip takes up the spare width, so the coloured background stays as
        // narrow as the text instead of filling the column.
        auto *chipBox = new QHBoxLayout;
        r.duration = label({}, 12, QFont::DemiBold, QStringLiteral("#475569"), QStringLiteral("sessionDuration"));
        r.duration->setStyleSheet(
            QStringLiteral("color: #475569; background: #F1F5F9; border-radius: 8px; padding: 3px 10px;"));
        chipBox->addWidget(r.duration);
        chipBox->addStretch(1);
        h->addLayout(chipBox, 2);
        r.amount = label({}, 14, QFont::Bold, QStringLiteral("#10B981"), QStringLiteral("sessionAmount"));
        r.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r.amount->setFixedWidth(90);
        h->addWidget(r.amount);
        v->addWidget(r.row);
        // The list keeps only pointers for refresh() to write through; the widgets themselves
        // belong to the card.
        m_sessionRows.append(r);
    }
    // Takes the place of the rows while there are no games at all.
    m_noSessions = label(tr("No sessions yet"), 13, QFont::Normal, QStringLiteral("#94A3B8"),
                         QStringLiteral("noSessions"));
    m_noSessions->setAlignment(Qt::AlignCenter);
    m_noSessions->setMinimumHeight(80);
    v->addWidget(m_noSessions);
    v->addStretch(1);
    return frame;
}

// Makes three ranked rows, the same number that refresh() asks of topTables(), above a tip whose
// text never changes. The card's width set here is released again by applyMode() in the phone
// layout.
QWidget *OverviewTab::buildTopTables()
{
    QFrame *frame = card(QStringLiteral("topTablesCard"));
    frame->setFixedWidth(300);
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(12);
    v->addWidget(cardHead(AppIcons::Name::Trophy, tr("Top Tables"),
                          label(tr("By earnings"), 12, QFont::Normal, QStringLiteral("#64748B"))));
    for (int i = 0; i < 3; ++i) {
        TopRow r;
        r.row = new QWidget;
        r.row->setObjectName(QStringLiteral("topRow_%1").arg(i));
        auto *rv = new QVBoxLayout(r.row);
        rv->setContentsMargins(0, 4, 0, 4);
        rv->setSpacing(8);
        auto *h = new QHBoxLayout;
        h->setSpacing(10);
        // First place gets a dot in a smaller size, the others their number: index 1 shows 2 and
        // index 2 shows 3.
        r.badge = label(i == 0 ? QStringLiteral("●") : QString::number(i + 1), i == 0 ? 10 : 12, QFont::Bold,
                        kRankInk[i].name(), QStringLiteral("topRank"));
        r.badge->setFixedSize(28, 28);
        r.badge->setAlignment(Qt::AlignCenter);
        // Replaces the sheet set by label(), so the ink is given again. A radius of 14 on a square
        // of 28 makes a circle.
        r.badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 14px;")
                                   .arg(kRankInk[i].name(), kRankFill[i].name()));
        h->addWidget(r.badge);
        r.name = label({}, 14, QFont::DemiBold, QStringLiteral("#1E293B"), QStringLiteral("topName"));
        h->addWidget(r.name, 1);
        r.amount = label({}, 13, QFont::Bold, QStringLiteral("#1E293B"), QStringLiteral("topAmount"));
        h->addWidget(r.amount);
        rv->addLayout(h);
        r.bar = new QFrame;
        r.bar->setObjectName(QStringLiteral("topBar"));
        r.bar->setFixedHeight(4);
        r.bar->setStyleSheet(QStringLiteral("QFrame#topBar { background: #E2E8F0; border-radius: 2px; }"));
        // The fill is a child of the bar with no layout between them, so its width is set by hand,
        // in refresh() and in eventFilter(). It starts at zero until a share is known.
        r.fill = new QFrame(r.bar);
        r.fill->setObjectName(QStringLiteral("topBarFill"));
        r.fill->setStyleSheet(
            QStringLiteral("QFrame#topBarFill { background: %1; border-radius: 2px; }").arg(kRankInk[i].name()));
        r.fill->setGeometry(0, 0, 0, 4);
        // The bar gets its width from the layout, often after refresh() has run; watching its
        // resize events is what keeps the fill in step.
        r.bar->installEventFilter(this);
        rv->addWidget(r.bar);
        v->addWidget(r.row);
        m_topRows.append(r);
    }
    m_noData = label(tr("No data yet"), 13, QFont::Normal, QStringLiteral("#94A3B8"), QStringLiteral("noData"));
    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setMinimumHeight(60);
    v->addWidget(m_noData);

    auto *tip = new QFrame;
    tip->setObjectName(QStringLiteral("proTip"));
    tip->setStyleSheet(
        QStringLiteral("QFrame#proTip { background: #EFF6FF; border: 1px solid #DBEAFE; border-radius: 12px; }"));
    auto *t = new QHBoxLayout(tip);
    t->setContentsMargins(12, 10, 12, 10);
    t->setSpacing(10);
    t->addWidget(iconLabel(AppIcons::Name::Bulb, QColor(0x3B82F6), 18), 0, Qt::AlignTop);
    auto *tv = new QVBoxLayout;
    tv->setSpacing(2);
    tv->addWidget(label(tr("Pro Tip"), 13, QFont::DemiBold, QStringLiteral("#1D4ED8")));
    QLabel *tipText = label(tr("Focus on high-performing tables and analyze what makes them successful."), 12,
                            QFont::Normal, QStringLiteral("#3B82F6"));
    // The card is only 300 wide on the desktop, so the sentence has to break over several lines.
    tipText->setWordWrap(true);
    tv->addWidget(tipText);
    t->addLayout(tv, 1);
    v->addWidget(tip);
    return frame;
}

// Recomputes a fill from the share that refresh() stored on it as a property: a share of 0.5 on a
// bar resized to 260 gives 130. Before a share is stored the property reads as 0 and the bar stays
// empty.
bool OverviewTab::eventFilter(QObject *watched, QEvent *event)
{
    // A bar keeps its filled share of its width as the card resizes.
    if (event->type() == QEvent::Resize)
        for (const TopRow &r : std::as_const(m_topRows))
            if (r.bar == watched)
                r.fill->setGeometry(0, 0, int(r.bar->width() * r.fill->property("share").toDouble()), 4);
    // The event is only observed, not consumed, so the bar still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Sets what depends on the layout alone and leaves the choice of visible cards to refresh(). That
// method asks the watcher itself, so the argument has to agree with the watcher's current mode.
void OverviewTab::applyMode(bool desktop)
{
    m_subtitle->setText(desktop ? tr("Welcome back, here's what's happening in your club today.")
                                : tr("Here's what's happening today."));
    // Hides the whole chip with its frame and symbol, not just the date text.
    m_dateChip->parentWidget()->setVisible(desktop);
    m_cardsRow->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A fixed width sets the minimum and the maximum together, so the phone branch has to release
    // both before the card can follow the page's width.
    if (desktop)
        m_topCard->setFixedWidth(300);
    else
        m_topCard->setMaximumWidth(QWIDGETSIZE_MAX), m_topCard->setMinimumWidth(0);
    // Beside the sessions, top alignment keeps the card at its own height. In the column the
    // alignment is cleared so that the card fills the full width.
    m_cardsRow->setAlignment(m_topCard, desktop ? Qt::AlignTop : Qt::Alignment());
    // Which widgets show also depends on the mode, so a switch needs a full refresh.
    refresh();
}

// Shared by both sync controls. It does not touch them itself; they start to turn when a refresh()
// finds the provider syncing.
void OverviewTab::syncNow()
{
    if (m_dashboard)
        m_dashboard->syncAllData();
}

// Writes the whole page from the providers' current state and keeps no figures between calls, so
// it may run at any time after the widgets are built and as often as needed. A missing provider
// reads as zero or empty.
void OverviewTab::refresh()
{
    const bool desktop = m_watcher->isDesktop();
    const int tables = m_tables ? int(m_tables->tables().size()) : 0;
    const int pricelists = m_pricelists ? int(m_pricelists->pricelists().size()) : 0;
    const int unsyncedTables = m_tables ? m_tables->unsyncedCount() : 0;
    const int unsyncedPricelists = m_pricelists ? m_pricelists->unsyncedCount() : 0;
    // Counts tables and price lists together: 2 unsynced tables and 1 price list show as 3 on the
    // sync controls.
    const int unsynced = unsyncedTables + unsyncedPricelists;
    const bool loading = m_dashboard && m_dashboard->isLoading();
    // The sync controls turn while a load or a sync runs: a press on them starts
    // a sync that takes a while, and a second press meanwhile does nothing.
    const bool busy = loading || (m_dashboard && m_dashboard->isSyncing());
    const auto error = m_dashboard ? m_dashboard->error() : std::nullopt;

    // Read anew at each refresh rather than kept from construction.
    m_dateChip->setText(overviewFigures::todayFormatted(Clock::now().date()));
    m_syncButton->setText(tr("Sync (%1)").arg(unsynced));
    // With nothing unsynced this is hidden, and so is its phone counterpart below.
    m_syncButton->setVisible(desktop && unsynced > 0);
    m_syncIcon->setVisible(!busy);
    m_syncSpinner->setVisible(busy);
    m_mobileSync->setVisible(!desktop && unsynced > 0);
    m_mobileSync->setToolTip(tr("Sync (%1)").arg(unsynced));
    m_mobileBadge->setText(QString::number(unsynced));
    m_mobileBadge->setVisible(!busy);
    m_mobileSpinner->setVisible(busy);
    // The symbol is drawn again only when the button turns or stops turning.
    if (busy != m_mobileSync->icon().isNull())
        m_mobileSync->setIcon(busy ? QIcon() : QIcon(AppIcons::pixmap(AppIcons::Name::CloudUp, QColor(0x10B981), 20)));

    m_errorBox->setVisible(!desktop && error.has_value());
    m_errorText->setText(error.value_or(QString()));
    // Only the phone layout swaps its content for the spinner; the desktop keeps showing the
    // figures it has during a load.
    const bool mobileLoading = !desktop && loading;
    m_loading->setVisible(mobileLoading);
    m_stats->setVisible(desktop);
    m_mobileStats->setVisible(!desktop && !mobileLoading);
    m_recentCard->setVisible(!mobileLoading);
    m_topCard->setVisible(!mobileLoading);

    m_sales->setText(overviewFigures::money(m_games ? m_games->todaySales() : 0));
    m_tablesValue->setText(QString::number(tables));
    m_pricelistsValue->setText(QString::number(pricelists));
    m_tablesFooter->setText(
        unsyncedTables == 0 ? tr("All synced")
                            : QStringLiteral("<span style='background:#FEF2F2; color:#EF4444;'>&nbsp;%1&nbsp;</span>"
                                             "&nbsp;<b style='color:#EF4444;'>%2</b>")
                                  .arg(tr("Unsynced"))
                                  .arg(unsyncedTables));
    // The inner text gets its number first and is then placed into the markup, so the translated
    // sentence stays free of tags.
    m_pricelistsFooter->setText(unsyncedPricelists == 0
                                    ? tr("All synced")
                                    : QStringLiteral("<span style='color:#F59E0B;'>●&nbsp;%1</span>")
                                          .arg(tr("%1 unsynced").arg(unsyncedPricelists)));
    m_miniTables->setText(QString::number(tables));
    m_miniPricelists->setText(QString::number(pricelists));
    m_miniUnsynced->setText(QString::number(unsynced));

    // One lookup serves both lists below. Tables without an id are left out, since games refer to
    // tables by id; an id not found here is shown as a deleted table.
    QHash<qint64, QString> names;
    if (m_tables)
        for (const TableModel &table : m_tables->tables())
            if (table.id())
                names.insert(*table.id(), table.tableName());

    // The five newest games: the list is newest first, so only its head is read.
    const QList<GameModel> recent = m_games ? m_games->games().mid(0, 5) : QList<GameModel>();
    // Gives the number really shown, so a club with three games reads 3 and not 5.
    m_recentSubtitle->setText(tr("Last %1 games played").arg(recent.size()));
    for (int i = 0; i < m_sessionRows.size(); ++i) {
        const SessionRow &r = m_sessionRows.at(i);
        r.row->setVisible(i < recent.size());
        // The row is already hidden, and reading the list at this index would go past its end.
        if (i >= recent.size())
            continue;
        const GameModel &game = recent.at(i);
        r.table->setText(overviewFigures::tableName(game.tableId(), names));
        r.time->setText(overviewFigures::startText(game));
        r.date->setText(overviewFigures::startDate(game));
        r.duration->setText(overviewFigures::duration(game));
        // A game without a total price is shown with an amount of zero.
        r.amount->setText(overviewFigures::money(game.totalPrice().value_or(0)));
    }
    m_noSessions->setVisible(recent.isEmpty());

    const auto top = m_games ? m_games->history().topTables(3) : QList<GameHistoryIndex::TableTakings>();
    // The first entry's total is the full bar that the others are measured against. The 1 only
    // avoids reading the first entry of an empty list.
    const double reference = top.isEmpty() ? 1 : top.first().total;
    for (int i = 0; i < m_topRows.size(); ++i) {
        const TopRow &r = m_topRows.at(i);
        r.row->setVisible(i < top.size());
        if (i >= top.size())
            continue;
        r.name->setText(overviewFigures::tableName(top.at(i).tableId, names));
        r.amount->setText(overviewFigures::money(top.at(i).total));
        // Totals of 4000, 3000 and 1000 give shares of 1, 0.75 and 0.25. A reference of zero gives
        // empty bars instead of a division by zero, and the bounds keep a fill from being negative
        // or wider than its bar.
        const double share = reference > 0 ? qBound(0.0, top.at(i).total / reference, 1.0) : 0.0;
        // Kept on the widget so that eventFilter() can recompute the width without asking the
        // providers.
        r.fill->setProperty("share", share);
        // A bar without a usable width yet is estimated from the card less its side margins of 20
        // each: 300 gives 260, and a share of 0.75 then fills 195. A later resize of the bar
        // corrects the estimate.
        const int width = r.bar->width() > 1 ? r.bar->width() : m_topCard->width() - 40;
        r.fill->setGeometry(0, 0, int(width * share), 4);
    }
    m_noData->setVisible(top.isEmpty());
}
