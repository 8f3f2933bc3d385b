#pragma once

#include "widgets/AppIcons.h"

#include <QAbstractButton>
#include <QColor>

// One dense row of the side bar or the drawer: an icon and a label. The selected
// row is drawn in the accent green on an 8 % green fill; "Sign Out" uses its own
// colour for both.
class NavEntry : public QAbstractButton
{
    Q_OBJECT
public:
    NavEntry(const QString &label, AppIcons::Name icon, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Draws icon and label in this colour whatever the selection (the sign-out row).
    void setFixedColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AppIcons::Name m_icon;
    bool m_selected = false;
    bool m_hover = false;
    QColor m_fixedColor;
};
