#pragma once

#include <QWidget>

class QLabel;

// What a record list shows when it has no rows: a faint icon and one line.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyState(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_text;
};
