/*
 * Shows one table's past games in a dialog with three pages: a spinner, an empty notice and a list
 * of rows. run() starts load() and opens the dialog without waiting for it; when the history has
 * arrived, load() sets m_loaded and refresh() chooses the page and builds the rows from the
 * provider's list. The footer buttons end the dialog, and m_viewFull tells run() whether to go on
 * to the dashboard. The coroutines can outlive the dialog, so after a wait they check a QPointer
 * before touching its members.
 */
#include "screens/monitoring/TableHistoryDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/DashboardTab.h"
#include "core/theme/AppTextStyles.h"
#include "providers/GameProvider.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/AppIcons.h"
#include "screens/monitoring/DashboardGate.h"
#include "core/format/MonitoringText.h"
#include "widgets/Spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Shared by the header cell and the rows, so the amounts line up under their heading.
constexpr int kAmountWidth = 80;

QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

QLabel *headerCell(const QString &value, QWidget *parent)
{
    auto *label = text(value, 11, QFont::Bold, AppColors::mutedSlate.name(), parent);
    label->setFont(AppTextStyles::font(11, QFont::Bold, 0.8));
    return label;
}

QFrame *line(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::lightDivider.name()));
    return divider;
}

} // namespace

TableHistoryDialog::TableHistoryDialog(QWidget *parent, GameProvider *games, const QString &tableName, qint64 tableId)
    : AppDialog(parent)
    , m_games(games)
    , m_caller(parent)
    , m_tableId(tableId)
{
    setObjectName(QStringLiteral("tableHistoryDialog"));
    setTitle(tr("Session History"));
    setSubtitle(tr("Recent sessions for ") + tableName);
    setMaxWidth(560);
    setCloseButtonVisible(true);

    auto *content = new QWidget;
    // refresh() selects pages by index, so they have to be added in this order: 0 loading, 1
    // empty, 2 list.
    m_states = new QStackedLayout(content);

    auto *loading = new QWidget(content);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(0, 36, 0, 36);
    loadingLayout->addWidget(new Spinner(QColor(0x10B981), 30, loading), 0, Qt::AlignCenter);
    m_states->addWidget(loading);

    auto *empty = new QWidget(content);
    empty->setObjectName(QStringLiteral("historyEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 28, 0, 28);
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::HistoryLoop, QColor(0xCB, 0xD5, 0xE1), 40));
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignCenter);
    auto *emptyText = text(tr("No sessions found for this table"), 14, QFont::Medium, QStringLiteral("#64748B"), empty);
    emptyText->setObjectName(QStringLiteral("historyEmptyText"));
    emptyLayout->addWidget(emptyText, 0, Qt::AlignCenter);
    m_states->addWidget(empty);

    auto *list = new QWidget(content);
    list->setObjectName(QStringLiteral("historyList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 8, 0, 8);
    listLayout->setSpacing(6);
    auto *header = new QHBoxLayout;
    // The stretches 3, 1, 1 and the fixed last column are repeated in refresh() for the rows;
    // change both together or the columns drift apart.
    header->addWidget(headerCell(tr("SESSION DETAILS"), list), 3);
    header->addWidget(headerCell(tr("END TIME"), list), 1);
    header->addWidget(headerCell(tr("DURATION"), list), 1);
    auto *amountHeader = headerCell(tr("AMOUNT"), list);
    amountHeader->setFixedWidth(kAmountWidth);
    amountHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(amountHeader);
    listLayout->addLayout(header);
    listLayout->addWidget(line(list));
    auto *scroll = m_rowsArea = new QScrollArea(list);
    scroll->setObjectName(QStringLiteral("historyRowsArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("historyRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 4, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    listLayout->addWidget(scroll);
    m_states->addWidget(list);
    setContent(content);

    auto *close = addSecondaryButton(tr("✕  Close"));
    close->setObjectName(QStringLiteral("historyCloseButton"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    auto *full = addPrimaryButton(tr("View Full History  →"));
    full->setObjectName(QStringLiteral("viewFullHistoryButton"));
    connect(full, &QAbstractButton::clicked, this, [this] {
        // Set before accept(), since run() reads it once the dialog has closed.
        m_viewFull = true;
        accept();
    });

    // The provider can change while the dialog is open; before m_loaded is set, such a change
    // leaves the spinner up.
    if (m_games)
        connect(m_games, &GameProvider::changed, this, &TableHistoryDialog::refresh);
    refresh();
}

void TableHistoryDialog::refresh()
{
    if (!m_games)
        return;
    if (!m_loaded) {
        m_states->setCurrentIndex(0);
        return;
    }
    QList<GameModel> games;
    // Filtering comes before the empty check, so a list with just another table's games leads to
    // the empty page.
    for (const GameModel &game : m_games->tableHistory())
        if (game.tableId() == m_tableId)
            games.append(game);
    if (games.isEmpty()) {
        m_states->setCurrentIndex(1);
        setMaxWidth(560);
        return;
    }
    // Empties the layout before rebuilding, or the rows would pile up with repeated changes. The
    // final stretch is an item without a widget, hence the check.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the dialog at once (the tapped button may be inside), gone later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller; deleting it does not delete the widget.
        delete item;
    }
    for (const GameModel &game : games) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("historyRow_%1").arg(game.id().value_or(0)));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 10, 0, 10);
        auto *details = new QHBoxLayout;
        details->setSpacing(8);
        auto *icon = new QLabel(row);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Name::HistoryLoop, AppColors::mutedSlate, 16));
        details->addWidget(icon, 0, Qt::AlignTop);
        auto *detailText = new QVBoxLayout;
        detailText->setSpacing(4);
        auto *start = text(monitoringText::storedTime(game.startTime()) + QStringLiteral(" | ")
                               + monitoringText::storedDate(game.startTime()),
                           13, QFont::DemiBold, AppColors::darkSlate.name(), row);
        start->setObjectName(QStringLiteral("historyStart"));
        detailText->addWidget(start);
        auto *tagRow = new QHBoxLayout;
        tagRow->setSpacing(6);
        // Case does not matter: "Single" and "SINGLE" both get the green tag, and another mode
        // gets the blue one.
        const bool single = game.playerMode().compare(QStringLiteral("single"), Qt::CaseInsensitive) == 0;
        auto *tag = text(game.playerMode(), 10, QFont::Bold,
                         single ? QStringLiteral("#047857") : QStringLiteral("#1D4ED8"), row);
        tag->setObjectName(QStringLiteral("historyMode"));
        // Replaces the style sheet that text() set, so the colour has to be given again.
        tag->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 5px; padding: 1px 6px;")
                               .arg(single ? QStringLiteral("#047857") : QStringLiteral("#1D4ED8"),
                                    single ? QStringLiteral("#D1FAE5") : QStringLiteral("#DBEAFE")));
        tagRow->addWidget(tag);
        tagRow->addWidget(text(game.gameType(), 12, QFont::Normal, QStringLiteral("#64748B"), row));
        tagRow->addStretch(1);
        detailText->addLayout(tagRow);
        details->addLayout(detailText, 1);
        h->addLayout(details, 3);
        auto *end = text(monitoringText::storedTime(game.endTime()), 13, QFont::Normal, AppColors::bodyGrey.name(),
                         row);
        end->setObjectName(QStringLiteral("historyEnd"));
        h->addWidget(end, 1);
        auto *duration = text(game.durationDisplay(), 13, QFont::Normal, AppColors::bodyGrey.name(), row);
        duration->setObjectName(QStringLiteral("historyDuration"));
        h->addWidget(duration, 1);
        // A game without a price is shown with an amount of 0.
        auto *amount = text(tr("Rs ") + monitoringText::whole(game.totalPrice().value_or(0)), 13, QFont::Bold,
                            QStringLiteral("#10B981"), row);
        amount->setObjectName(QStringLiteral("historyAmount"));
        amount->setFixedWidth(kAmountWidth);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(amount);
        m_rowsLayout->addWidget(row);
        m_rowsLayout->addWidget(line(m_rows));
    }
    m_rowsLayout->addStretch(1);
    // As high as the rows, up to 280, scrolling beyond.
    m_rowsArea->setFixedHeight(std::min(280, m_rows->sizeHint().height()));
    m_states->setCurrentIndex(2);
    setMaxWidth(560); // fits the frame to the rows
}

QCoro::Task<> TableHistoryDialog::load()
{
    // The dialog can be closed and destroyed during the load, and its members go with it; these
    // copies live in the coroutine's own frame.
    const QPointer<TableHistoryDialog> self(this);
    const QPointer<GameProvider> games = m_games;
    if (!games)
        co_return;
    co_await games->loadTableHistory(m_tableId);
    if (!self)
        co_return;
    // Set after the wait and before refresh(), which otherwise would stay on the spinner page.
    m_loaded = true;
    refresh();
}

QCoro::Task<> TableHistoryDialog::run()
{
    const QPointer<TableHistoryDialog> self(this);
    // Copied out of the member because it is needed after the dialog has been deleted.
    const QPointer<QWidget> anchor = m_caller;
    // Not awaited: it runs up to its first wait and returns, so the dialog opens with the spinner
    // while the history loads.
    load();
    co_await openAndWait();
    if (!self)
        co_return;
    // Read before deleteLater(): the dialog is destroyed when the event loop gets to run, which
    // can happen during the check below.
    const bool viewFull = m_viewFull;
    deleteLater();
    if (!viewFull || !anchor)
        co_return;
    const bool passed = co_await DashboardGate::check(anchor);
    // The anchor is tested again because it may have gone while the check was waiting.
    if (!passed || !anchor)
        co_return;
    AppRoutes::openDashboard(anchor, {{QStringLiteral("initialTab"), int(DashboardTab::GameHistory)}});
}

void showHistoryDialog(QWidget *parent, GameProvider *games, const QString &tableName, qint64 tableId)
{
    // Nobody awaits the task; it goes on by itself, and run() deletes the dialog after it closes.
    auto *dialog = new TableHistoryDialog(parent, games, tableName, tableId);
    dialog->run();
}
