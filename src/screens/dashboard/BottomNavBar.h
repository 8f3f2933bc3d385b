#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

// The narrow layout's bottom bar: five entries, an icon above a 10 px caption.
// Entries are named "bottomNav<label>" ("bottomNavMore" opens the drawer).
class BottomNavBar : public QWidget
{
    Q_OBJECT
public:
    explicit BottomNavBar(QWidget *parent = nullptr);

    void setSelectedIndex(int tabIndex);
    QAbstractButton *entry(const QString &label) const;

signals:
    void itemActivated(int tabIndex);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_entries;
};
