#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// The filled action button of AppDialog's footer: white label on green (or on
// the colour given, for example red for a destructive action), at least 42 px
// high. While loading it is disabled and shows a small white spinner in place of
// its label. An icon given with setIcon() is drawn before the label.
class DialogPrimaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DialogPrimaryButton(const QString &text, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Fill colour; the hover shade is derived from it. Green by default.
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QColor m_color;
    bool m_loading = false;
    bool m_hover = false;
    bool m_keyboardFocus = false; // the focus ring is for keyboard users only
    QVariantAnimation *m_spin;
    bool m_enabledBeforeLoading = true;
};
