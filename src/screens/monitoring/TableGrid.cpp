/*
 * Lays the club's tables out as cards on a scrolled canvas and keeps them in step with the
 * providers. A change in the table provider runs sync(), which matches the cards to the tables by
 * id and then calls place() to set the geometry; a resize goes to place() directly. The two share
 * m_cards, which finds a card by id, and m_order, which gives the sequence on screen. place()
 * looks cards up without a null check, so an id in m_order must have its card in m_cards before
 * place() runs.
 */
#include "screens/monitoring/TableGrid.h"

#include "providers/GameProvider.h"
#include "providers/TableProvider.h"
#include "screens/monitoring/CreateTableCard.h"
#include "widgets/Spinner.h"
#include "screens/monitoring/TableCard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>

#include <cmath>

namespace {
constexpr int kMaxCellWidth = 420;
constexpr double kAspect = 0.72; // width / height
constexpr int kGap = 16;
constexpr int kPadding = 20;
constexpr int kListCardHeight = 430;
constexpr int kListCreateHeight = 200;
} // namespace

TableGrid::TableGrid(Mode mode, const MonitoringProviders &providers, TableCardMemory *memory, QWidget *parent)
    : QScrollArea(parent)
    , m_mode(mode)
    , m_providers(providers)
    , m_memory(memory)
    , m_canvas(new QWidget)
    , m_spinner(new Spinner(QColor(0x10B981), 36, this))
    , m_create(new CreateTableCard(m_canvas))
{
    setObjectName(QStringLiteral("tableGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // The application's style makes scroll areas transparent; this one keeps the
    // screen's navy behind the cards, down to the bare canvas.
    setStyleSheet(QStringLiteral("QScrollArea#tableGrid { background-color: #0D1321; }"
                                 "QWidget#tableGridCanvas { background-color: #0D1321; }"
                                 "QScrollBar:vertical { background: transparent; width: 8px; }"
                                 "QScrollBar::handle:vertical { background: rgba(255,255,255,0.18);"
                                 " border-radius: 4px; min-height: 40px; }"
                                 "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    m_canvas->setObjectName(QStringLiteral("tableGridCanvas"));
    m_canvas->setAttribute(Qt::WA_StyledBackground);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0x0D, 0x13, 0x21));
    viewport()->setPalette(navy);
    viewport()->setAutoFillBackground(true);
    setWidget(m_canvas);
    m_canvas->setPalette(navy); // the scroll area makes its widget fill itself
    m_canvas->installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(m_create, &CreateTableCard::clicked, this, &TableGrid::createTableRequested);
    m_spinner->hide();

    connect(m_providers.tables, &TableProvider::changed, this, &TableGrid::sync);
    // A table kept for its running game goes when the game has ended.
    if (m_providers.games)
        connect(m_providers.games, &GameProvider::changed, this, [this] {
            // Game changes matter to sync() through the kept tables alone; with none kept, it is
            // skipped.
            if (!m_providers.tables->keptTables().isEmpty())
                sync();
        });
    sync();
}

QList<TableCard *> TableGrid::cards() const
{
    QList<TableCard *> list;
    for (qint64 id : m_order)
        list.append(m_cards.value(id));
    return list;
}

bool TableGrid::isShowingSpinner() const
{
    // isHidden() reports the flag set by sync() even while the grid itself is not on screen, where
    // isVisible() would be false.
    return !m_spinner->isHidden();
}

void TableGrid::sync()
{
    QList<TableModel> tables = m_providers.tables->tables();
    const bool waiting = m_providers.tables->isLoading() && tables.isEmpty();
    // Deleted at another counter while a game of ours ran on it: its card stays until
    // the game has ended, so that the game can be stopped and billed.
    for (const TableModel &kept : m_providers.tables->keptTables())
        if (kept.id() && m_providers.games && m_providers.games->isTableActive(*kept.id()))
            tables.append(kept);
    m_spinner->setVisible(waiting);
    m_canvas->setVisible(!waiting);

    QList<qint64> order;
    QSet<qint64> seen;
    for (const TableModel &table : tables) {
        // The first entry for an id wins. Kept tables were appended last, so one that is also in
        // the provider's list gets a single card, with the provider's data.
        if (!table.id() || seen.contains(*table.id()))
            continue; // a table without a local id cannot run games
        const qint64 id = *table.id();
        seen.insert(id);
        order.append(id);
        if (TableCard *card = m_cards.value(id)) {
            if (!(card->table() == table))
                card->setTable(table);
        } else {
            auto *created = new TableCard(table, m_providers, m_memory, m_canvas);
            m_cards.insert(id, created);
            created->show();
        }
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!seen.contains(it.key())) {
            // Deferred, since the change that led here may have started in this very card; the
            // hash drops it now, so cardFor() no longer finds it.
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    m_order = order;
    place();
}

void TableGrid::place()
{
    const int available = viewport()->width();
    int y = kPadding;
    if (m_mode == Mode::Grid) {
        const int inner = std::max(1, available - 2 * kPadding);
        const int cells = int(m_order.size()) + 1;
        // Rounding up keeps a cell at or under 420 px. With a viewport of 1000, inner is 960, 976
        // / 436 gives 2.24 and so 3 columns, cells are (960 - 32) / 3 = 309 wide and 309 / 0.72 =
        // 429 high. At inner 856 two columns of exactly 420 fit; one pixel more makes it three.
        const int columns = std::max(1, int(std::ceil(double(inner + kGap) / (kMaxCellWidth + kGap))));
        const int cellWidth = std::max(1, (inner - (columns - 1) * kGap) / columns);
        const int cellHeight = int(std::round(cellWidth / kAspect));
        for (int i = 0; i < cells; ++i) {
            QWidget *w = i < m_order.size() ? static_cast<QWidget *>(m_cards.value(m_order.at(i))) : m_create;
            const int row = i / columns;
            const int column = i % columns;
            w->setGeometry(kPadding + column * (cellWidth + kGap), kPadding + row * (cellHeight + kGap), cellWidth,
                           cellHeight);
        }
        // Integer division rounded up: 5 tables and the create card in 3 columns are (6 + 2) / 3 =
        // 2 rows.
        const int rows = (cells + columns - 1) / columns;
        y = kPadding + rows * cellHeight + (rows - 1) * kGap + kPadding;
    } else {
        const int width = std::max(1, available - 2 * kPadding);
        // Two tables start at y 20 and 466, the create card at 912, and the canvas ends at 1132.
        for (qint64 id : std::as_const(m_order)) {
            m_cards.value(id)->setGeometry(kPadding, y, width, kListCardHeight);
            y += kListCardHeight + kGap;
        }
        m_create->setGeometry(kPadding, y, width, kListCreateHeight);
        y += kListCreateHeight + kPadding;
    }
    // This can bring or remove the vertical scroll bar, which changes the viewport width and leads
    // back here through eventFilter().
    m_canvas->resize(available, y);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void TableGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    place();
}

bool TableGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            emit backgroundTapped();
            return true;
        }
    }
    if (watched == viewport() && event->type() == QEvent::Resize)
        place(); // the scroll bar came or went
    // QScrollArea watches its own widget through this same filter to update the scroll bars, so
    // what is not consumed above has to reach it.
    return QScrollArea::eventFilter(watched, event);
}
