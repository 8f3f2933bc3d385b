#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class QPainter;

// The small square icon button of record rows and cards (ledger, edit, delete):
// the icon in its colour on a faint tint of it, a stronger tint under the mouse.
// Record tables paint the same button inside their rows through paint().
class IBtn : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 32;

    IBtn(const QPixmap &icon, const QColor &color, const QString &tooltip, QWidget *parent = nullptr);

    // The button's look at `box` (kSize square), for delegates.
    static void paint(QPainter &painter, const QRect &box, const QPixmap &icon, const QColor &color, bool hover);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_icon;
    QColor m_color;
    bool m_hover = false;
};

// The name the record tabs' rows use for it.
using ActionBtn = IBtn;
