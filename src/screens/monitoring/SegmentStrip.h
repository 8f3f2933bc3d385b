#pragma once

#include <QStringList>
#include <QWidget>

// A pill-shaped strip of equal-width segments on a table card, one of them
// highlighted (white with dark green text). A tap on a segment reports its index;
// the owner decides what is selected.
class SegmentStrip : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentStrip(QWidget *parent = nullptr);

    void setSegments(const QStringList &labels);
    QStringList segments() const { return m_labels; }
    // -1: none highlighted.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    // Shown in place of segments when there are none.
    void setEmptyText(const QString &text);
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList m_labels;
    QString m_emptyText;
    int m_selected = -1;
};
