/*
 * Splits a row into one cell per column: fixed widths and gaps come off first, the rest is shared
 * by weight.
 */
#include "widgets/records/RecordColumns.h"

RecordColumns::RecordColumns(QList<RecordColumn> columns, int padding, int spacing)
    : m_columns(std::move(columns))
    , m_padding(padding)
    , m_spacing(spacing)
{}

QList<QRect> RecordColumns::cells(const QRect &row) const
{
    QList<QRect> result;
    if (m_columns.isEmpty())
        return result;
    const int inner = row.width() - 2 * m_padding - m_spacing * int(m_columns.size() - 1);
    int fixed = 0;
    int shares = 0;
    for (const RecordColumn &c : m_columns) {
        if (c.fixedWidth > 0)
            fixed += c.fixedWidth;
        else
            shares += qMax(1, c.weight);
    }
    // Zero when the fixed columns already fill the row: flexible cells then get no width.
    const int flexible = qMax(0, inner - fixed);
    int x = row.left() + m_padding;
    int handedOut = 0;
    int sharesSeen = 0;
    for (const RecordColumn &c : m_columns) {
        int w;
        if (c.fixedWidth > 0) {
            w = c.fixedWidth;
        } else {
            // Rounded on the running total so the last flexible column ends exactly.
            sharesSeen += qMax(1, c.weight);
            // With 100 pixels and weights 1, 1, 1 the running totals are 33, 66 and 100, so the
            // widths come out as 33, 33 and 34.
            const int upTo = shares > 0 ? flexible * sharesSeen / shares : 0;
            w = upTo - handedOut;
            handedOut = upTo;
        }
        result.append(QRect(x, row.top(), w, row.height()));
        x += w + m_spacing;
    }
    return result;
}
