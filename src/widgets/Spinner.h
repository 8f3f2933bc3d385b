#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A small turning arc for "loading"; it turns only while shown.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(const QColor &color, int size = 28, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QVariantAnimation *m_spin;
};
