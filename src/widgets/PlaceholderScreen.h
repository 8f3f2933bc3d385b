#pragma once

#include <QWidget>

class QVBoxLayout;

// A plain screen with a heading and a line of text, for screens whose full form
// comes later. Buttons can be added below the text.
class PlaceholderScreen : public QWidget
{
    Q_OBJECT
public:
    PlaceholderScreen(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

protected:
    QVBoxLayout *contentLayout() const { return m_layout; }

private:
    QVBoxLayout *m_layout;
};
