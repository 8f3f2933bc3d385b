#pragma once

#include <QAbstractButton>

// The quiet button of AppDialog's footer ("Cancel", "Close"): grey label on a
// light grey fill, 42 px high like its primary neighbour. Disable it when it has
// nothing to do.
class DialogSecondaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DialogSecondaryButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_hover = false;
    bool m_keyboardFocus = false; // the focus ring is for keyboard users only
};
