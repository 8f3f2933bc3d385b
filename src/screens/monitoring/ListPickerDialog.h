#pragma once

#include "widgets/AppDialog.h"

#include <QFont>

class QLabel;
class QVBoxLayout;

// A picker over one of the club's lists (members, canteen products) on the live
// screen. Its body is built again whole whenever the list changes: a spinner while
// the list loads, a notice when it is empty, else the rows the picker adds.
class ListPickerDialog : public AppDialog
{
    Q_OBJECT
protected:
    ListPickerDialog(QWidget *parent, int width);

    QWidget *body() const { return m_body; }
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }

    // Empties the body. Its widgets leave the dialog at once (the tapped button may
    // be inside one) and are deleted later.
    void clearBody();
    // Fills the body with a spinner while loading, or with the notice when the list
    // is empty. False when neither holds and the rows are the picker's to add.
    bool showLoadingOrEmpty(bool loading, bool empty, const QString &emptyText, const QString &emptyName);
    // Fits the frame to the body as it is now; widgets that only keep a place
    // (the "reservedPlace" property) stay hidden.
    void fitToBody();

    // A label in the pickers' style.
    static QLabel *text(const QString &value, int px, QFont::Weight weight, const QColor &color, QWidget *parent);

private:
    int m_width;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
};
