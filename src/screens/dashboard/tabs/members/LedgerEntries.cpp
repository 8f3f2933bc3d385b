/*
 * Supplies and paints the rows of the ledger table. The model holds the entries and offers only
 * the description through data(); the delegate fetches the full entry from the model by row and
 * paints the four cells itself. The two therefore belong together: the delegate draws no content
 * for another kind of model.
 */
#include "screens/dashboard/tabs/members/LedgerEntries.h"

#include "core/format/Ledger.h"
#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/members/KhataText.h"

#include <QPainter>

// The list is swapped inside a reset, so attached views drop their old indexes and read the row
// count afresh.
void LedgerEntriesModel::setEntries(QList<HistoryEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int LedgerEntriesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index, and an entry has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LedgerEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_entries[index.row()].description();
    return {};
}

LedgerEntryDelegate::LedgerEntryDelegate(QObject *parent)
    : RecordRowDelegate(Style::TableRow, parent)
{
    // The order here fixes the meaning of cells[0] to cells[3] in paintContent; a moved column has
    // to move there too.
    setColumns(RecordColumns({{tr("DATE"), 3},
                              {tr("DESCRIPTION"), 4},
                              {tr("AMOUNT"), 2, 0, Qt::AlignRight},
                              {tr("BALANCE"), 2, 0, Qt::AlignRight}},
                             16, 10));
    setRowHeight(44);
}

void LedgerEntryDelegate::paintContent(QPainter &p, const QStyleOptionViewItem &, const QModelIndex &index,
                                       const QRect &, const QList<QRect> &cells) const
{
    // A proxy model in between would make this cast fail and leave the row without content.
    const auto *model = qobject_cast<const LedgerEntriesModel *>(index.model());
    if (!model || index.row() >= model->rowCount() || cells.size() < 4)
        return;
    const HistoryEntry &entry = model->entry(index.row());
    // Shortens the text by the metrics of the painter's current font, so font and pen have to be
    // set before each call. With a font set later, the cut would be measured for the wrong width.
    const auto draw = [&p](const QRect &cell, const QString &text, Qt::Alignment align) {
        p.drawText(cell, int(align) | Qt::AlignVCenter, p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    };
    p.setFont(AppTextStyles::font(12));
    p.setPen(QColor(0x64748B));
    draw(cells[0], format::ledgerDate(entry.date()), Qt::AlignLeft);
    p.setFont(AppTextStyles::font(13));
    p.setPen(QColor(0x1E293B));
    draw(cells[1], entry.description(), Qt::AlignLeft);
    const khataText::Tone amount = khataText::entryAmount(entry);
    p.setFont(AppTextStyles::font(13, QFont::DemiBold));
    p.setPen(amount.color);
    draw(cells[2], amount.text, Qt::AlignRight);
    p.setFont(AppTextStyles::font(13, QFont::Medium));
    p.setPen(QColor(0x374151));
    draw(cells[3], khataText::entryBalance(entry), Qt::AlignRight);
}
