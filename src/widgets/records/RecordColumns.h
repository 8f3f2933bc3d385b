#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The columns of a record table: captions with widths in shares of the row
// (3 : 2 : 2 : 2) or fixed, and their alignment. The caption row and the row
// delegate place their cells through the same cells() so they line up.
struct RecordColumn
{
    QString caption;
    int weight = 1; // share of the width left after the fixed columns
    int fixedWidth = 0; // > 0: this many pixels, no share
    Qt::Alignment align = Qt::AlignLeft;
};

class RecordColumns
{
public:
    RecordColumns() = default;
    explicit RecordColumns(QList<RecordColumn> columns, int padding = 20, int spacing = 12);

    const QList<RecordColumn> &columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.isEmpty(); }
    int padding() const { return m_padding; }

    // The cell of every column inside a row's rectangle.
    QList<QRect> cells(const QRect &row) const;

private:
    QList<RecordColumn> m_columns;
    int m_padding = 20;
    int m_spacing = 12;
};
