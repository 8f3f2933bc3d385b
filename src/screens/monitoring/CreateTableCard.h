#pragma once

#include <QWidget>

class QVariantAnimation;

// The last cell of the table grid: a dashed outline inviting a new table. It
// brightens to green under the mouse; a tap reports clicked().
class CreateTableCard : public QWidget
{
    Q_OBJECT
public:
    explicit CreateTableCard(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_hovered = false;
    QVariantAnimation *m_glow;
};
