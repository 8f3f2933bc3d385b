#pragma once

#include <QPixmap>
#include <QWidget>

// The face of a table card: the table seen from above, scaled to cover the card
// (dark felt green when the picture cannot be loaded), darkened towards the
// bottom so white text stays legible, with the card's border over it. The
// picture is painted once per size; a change of border repaints the ring alone.
class TablePicture : public QWidget
{
    Q_OBJECT
public:
    explicit TablePicture(QWidget *parent = nullptr);

    // Past the time limit a 3 px red ring, shown while blinkOn; otherwise a 2 px
    // bright green one while the table is the selected one.
    void setBorder(bool limitReached, bool blinkOn, bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QRegion borderRegion() const;

    QPixmap m_background;
    bool m_limitReached = false;
    bool m_blinkOn = false;
    bool m_selected = false;
};
