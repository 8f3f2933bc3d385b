#pragma once

#include <QWidget>

class NavigationList;
class QAbstractButton;
class QVariantAnimation;

// The narrow layout's drawer: a 260 px white panel sliding in from the left over
// a dimmed page (word mark, navigation, "Sign Out"). A tap on the dimmed page
// closes it. It covers its parent while open.
class NavigationDrawer : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationDrawer(QWidget *parent);

    void openDrawer();
    void closeDrawer();
    bool isOpen() const { return m_open; }

    NavigationList *navigation() const { return m_nav; }
    QAbstractButton *signOutButton() const { return m_signOut; }

signals:
    void itemActivated(int tabIndex);
    void signOutRequested();
    void monitoringRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();

    QWidget *m_panel;
    NavigationList *m_nav;
    QAbstractButton *m_signOut;
    QVariantAnimation *m_slide; // 0 = closed, 1 = open
    bool m_open = false;
};
