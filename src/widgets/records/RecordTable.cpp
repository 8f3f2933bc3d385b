/*
 * Shows a model's rows through a delegate, with a heading above and a count footer below. A stack
 * holds the rows, the empty state and the loading widget, and refreshRows() is the one place that
 * picks among them and decides on the footer. Model signals and the setters that affect that
 * choice all end there. The caption row takes its columns from the delegate and is inset to line
 * up with the rows, so it is refreshed when the delegate or the scroll range changes. Model and
 * delegate may be set in either order.
 */
#include "widgets/records/RecordTable.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/Spinner.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordRowDelegate.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The caption row: the column captions in the delegate's cells, small, grey,
// upper-case, on a light band.
class CaptionRow : public QWidget
{
public:
    explicit CaptionRow(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("columnCaptions"));
        setFixedHeight(40);
    }
    // Stores its own set of columns, so a later change in the delegate's columns shows up only
    // after the next call.
    void setColumns(RecordColumns columns, int rightInset)
    {
        m_columns = std::move(columns);
        m_rightInset = rightInset;
        update();
    }
    QStringList captions() const
    {
        QStringList result;
        for (const RecordColumn &c : m_columns.columns())
            result << c.caption;
        return result;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::shimmerHighlight);
        p.setPen(AppColors::lightDivider);
        p.drawLine(0, height() - 1, width(), height() - 1);
        p.setFont(AppTextStyles::font(11, QFont::Bold, 0.6));
        p.setPen(QColor(0x64748B));
        // The cells are laid out in the width the rows really have: with a widget 800 wide and an
        // inset of 12, the columns share 788, while the band and its bottom line still span all
        // 800.
        const QRect row = rect().adjusted(0, 0, -m_rightInset, 0);
        const QList<QRect> cells = m_columns.cells(row);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const RecordColumn &c = m_columns.columns()[i];
            // Only the horizontal part of the column's alignment is used; captions are centred
            // vertically whatever the column asks for.
            p.drawText(cells[i], int(c.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, c.caption.toUpper());
        }
    }

private:
    RecordColumns m_columns;
    int m_rightInset = 0;
};

} // namespace

// Builds the whole widget tree and ends with refreshRows(). As there is no model yet, a new table
// shows the empty state and no footer.
RecordTable::RecordTable(Style style, QWidget *parent)
    : QFrame(parent)
    , m_style(style)
    , m_headingBar(new QWidget(this))
    , m_headingIcon(new QLabel(m_headingBar))
    , m_headingText(new QLabel(m_headingBar))
    , m_headingLayout(new QHBoxLayout(m_headingBar))
    , m_captions(new CaptionRow(this))
    , m_stack(new QStackedWidget(this))
    , m_view(new QListView(m_stack))
    , m_empty(new EmptyState(QString(), m_stack))
    , m_loadingWidget(nullptr)
    , m_footer(new QLabel(this))
{
    setObjectName(QStringLiteral("recordTable"));
    const bool cards = style == Style::Cards;
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(cards ? QStringLiteral("RecordTable { background: transparent; border: none; }")
                        : QStringLiteral("RecordTable { background: white; border: 1px solid %1;"
                                         " border-radius: 14px; }")
                              .arg(AppColors::lightDivider.name()));

    m_headingBar->setObjectName(QStringLiteral("recordHeading"));
    m_headingBar->setAttribute(Qt::WA_StyledBackground);
    m_headingBar->setStyleSheet(
        cards
            ? QStringLiteral("QWidget#recordHeading { background: white; border: 1px solid %1; border-radius: 14px; }")
                  .arg(AppColors::lightDivider.name())
            : QStringLiteral("QWidget#recordHeading { background: transparent; border: none;"
                             " border-bottom: 1px solid #F1F5F9; }"));
    m_headingLayout->setContentsMargins(20, 14, 20, 14);
    m_headingLayout->setSpacing(10);
    m_headingIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_headingText->setObjectName(QStringLiteral("recordHeadingText"));
    m_headingText->setFont(AppTextStyles::font(16, QFont::DemiBold));
    m_headingText->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(AppColors::darkSlate.name()));
    m_headingLayout->addWidget(m_headingIcon);
    m_headingLayout->addWidget(m_headingText);
    m_headingLayout->addStretch(1);

    m_view->setObjectName(QStringLiteral("recordRows"));
    m_view->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use that size for all, which keeps long lists fast. The
    // delegate therefore has to give every row the same height.
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalScrollBar()->setSingleStep(24);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the view gets mouse moves only while a button is held, so hovering over a
    // row would go unnoticed.
    m_view->setMouseTracking(true);
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_view->setSpacing(0);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_view->viewport()->setAutoFillBackground(false);

    m_empty->setObjectName(cards ? QStringLiteral("emptyState") : QStringLiteral("emptyState"));
    auto *spinnerHolder = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(new Spinner(QColor(0x10B981), 32, spinnerHolder), 0, Qt::AlignCenter);
    // The pointer is null until here and refreshRows() may hand it to the stack, so it has to be
    // set before the call at the end of the constructor.
    m_loadingWidget = spinnerHolder;
    m_loadingWidget->setObjectName(QStringLiteral("recordLoading"));
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_loadingWidget);

    m_footer->setObjectName(QStringLiteral("recordFooter"));
    m_footer->setFont(AppTextStyles::font(13));
    m_footer->setStyleSheet(cards ? QStringLiteral("color: #64748B; background: transparent; padding: 8px 4px;")
                                  : QStringLiteral("color: #64748B; background: transparent; border: none;"
                                                   " border-top: 1px solid #F1F5F9; padding: 14px 20px;"));

    auto *layout = new QVBoxLayout(this);
    // The table style draws a border of 1 pixel on this frame; the equal margin keeps the children
    // from painting over it. Cards have no outer border and need none.
    layout->setContentsMargins(cards ? 0 : 1, cards ? 0 : 1, cards ? 0 : 1, cards ? 0 : 1);
    layout->setSpacing(cards ? 12 : 0);
    layout->addWidget(m_headingBar);
    layout->addWidget(m_captions);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_footer);
    // Hidden until setDelegate() knows whether there are columns to caption.
    m_captions->hide();
    // The captions stop where the rows do: a scroll bar takes its width off the rows.
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { refreshCaptions(); });
    refreshRows();
}

// Passes the delegate's columns and the scroll bar's width to the caption row. It can run before a
// delegate is set, since the scroll range may change earlier; then it does nothing, and
// setDelegate() calls it again.
void RecordTable::refreshCaptions()
{
    if (!m_delegate)
        return;
    // A maximum above 0 means the rows overflow the view. That also holds when the policy hides
    // the bar, so the policy is checked too: with no bar on screen, no width is lost and the inset
    // is 0.
    const QScrollBar *bar = m_view->verticalScrollBar();
    const int inset = bar->maximum() > 0 && m_view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
                          ? bar->sizeHint().width()
                          : 0;
    // The header knows the caption row just as a QWidget, since its class is local to this file.
    // The constructor puts nothing else in this member, which is what the cast relies on.
    static_cast<CaptionRow *>(m_captions)->setColumns(m_delegate->columns(), inset);
}

void RecordTable::setHeading(const QString &text, const QPixmap &icon)
{
    m_headingText->setText(text);
    m_headingIcon->setPixmap(icon);
    // An empty label would still take up its layout spacing, so without a picture it is hidden and
    // the text moves to the left edge.
    m_headingIcon->setVisible(!icon.isNull());
}

void RecordTable::addHeadingWidget(QWidget *widget)
{
    // The constructor's stretch comes before anything added here, which pushes these widgets to
    // the right, in the order of the calls.
    m_headingLayout->addWidget(widget);
}

void RecordTable::setNoun(const QString &noun)
{
    m_noun = noun;
    refreshRows();
}

void RecordTable::setEmptyText(const QString &text)
{
    m_empty->setText(text);
}

void RecordTable::setLoadingWidget(QWidget *widget)
{
    // removeWidget() takes the old page off the stack without deleting it, hence the
    // deleteLater(). The final refreshRows() brings the new page up at once if loading is already
    // under way. `widget` must not be null.
    m_stack->removeWidget(m_loadingWidget);
    m_loadingWidget->deleteLater();
    m_loadingWidget = widget;
    m_loadingWidget->setObjectName(QStringLiteral("recordLoading"));
    m_stack->addWidget(widget);
    refreshRows();
}

void RecordTable::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    refreshRows();
}

void RecordTable::setFooterVisible(bool visible)
{
    m_footerWanted = visible;
    refreshRows();
}

void RecordTable::setFooterWhenEmpty(bool shown)
{
    m_footerWhenEmpty = shown;
    refreshRows();
}

void RecordTable::setHeadingVisible(bool visible)
{
    m_headingBar->setVisible(visible);
}

void RecordTable::setModel(QAbstractItemModel *model)
{
    // Drops just this table's own connections, so a replaced model no longer triggers refreshes
    // here; the view looks after its own. The table does not own the model. Null is accepted and
    // counts as zero rows.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_view->setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &RecordTable::refreshRows);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RecordTable::refreshRows);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecordTable::refreshRows);
        connect(model, &QAbstractItemModel::layoutChanged, this, &RecordTable::refreshRows);
    }
    refreshRows();
}

void RecordTable::setDelegate(RecordRowDelegate *delegate)
{
    m_delegate = delegate;
    // The view's setItemDelegate() does not take ownership, so the parent is set explicitly. The
    // delegate must not be null, and one delegate cannot serve two tables, as it would belong to
    // the last one.
    delegate->setParent(m_view);
    m_view->setItemDelegate(delegate);
    // Cards never show captions, even if their delegate has columns.
    const bool hasCaptions = !delegate->columns().isEmpty() && m_style == Style::Table;
    refreshCaptions();
    m_captions->setVisible(hasCaptions);
    refreshRows();
}

QString RecordTable::footerText(int count, const QString &noun)
{
    // The first arg() replaces both %1 marks and the second fills %2: 12 and "members" give
    // "Showing 1 to 12 of 12 members".
    return tr("Showing 1 to %1 of %1 %2").arg(count).arg(noun);
}

QString RecordTable::footer() const
{
    // isVisibleTo() asks whether the footer would show if the table did, so the answer is right
    // even before the table is on screen. A hidden footer reads as an empty string.
    return m_footer->isVisibleTo(const_cast<RecordTable *>(this)) ? m_footer->text() : QString();
}

bool RecordTable::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QRect RecordTable::rowRect(int row) const
{
    if (!m_model)
        return {};
    // The rectangle is in the coordinates of the view's viewport, not of this table.
    return m_view->visualRect(m_model->index(row, 0));
}

void RecordTable::refreshRows()
{
    // Loading wins over the count: during a reload of 40 rows the loading widget replaces them and
    // the footer goes away. Once it ends, 0 rows bring the empty state, and the footer then stays
    // only if setFooterWhenEmpty() asked for it.
    const int count = m_model ? m_model->rowCount() : 0;
    if (m_loading)
        m_stack->setCurrentWidget(m_loadingWidget);
    else if (count == 0)
        m_stack->setCurrentWidget(m_empty);
    else
        m_stack->setCurrentWidget(m_view);
    m_footer->setText(footerText(count, m_noun));
    m_footer->setVisible(m_footerWanted && !m_loading && (count > 0 || m_footerWhenEmpty));
}
