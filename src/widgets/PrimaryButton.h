#pragma once

#include "widgets/AppIcons.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

// The full-width filled button of forms ("Sign In", "Create Table"): white
// 15 semi-bold label on the accent green, an optional white 18 px icon before
// it, 50 px high unless told otherwise. While busy it shows three bouncing white
// dots instead of the label and ignores every press, by mouse or keyboard; the
// label and the dots cross-fade.
class PrimaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &label, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setIcon(std::optional<AppIcons::Name> icon);
    // Fixed height in logical pixels (default 50).
    void setButtonHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_busy = false;
    bool m_hover = false;
    bool m_keyboardFocus = false; // the focus ring is for keyboard users only
    std::optional<AppIcons::Name> m_icon;
    QVariantAnimation *m_fade; // 0 = label, 1 = dots
    QVariantAnimation *m_cycle; // bouncing dots, 0..1 per cycle
};
