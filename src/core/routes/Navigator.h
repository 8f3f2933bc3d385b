#pragma once

#include <QStackedWidget>
#include <QVariantMap>

#include <functional>

// A stack of named screens, the top one visible. Screens below the top stay alive
// (as a user going back expects them to be); removed screens are deleted.
class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    // Builds the screen for a route name, or returns nullptr for a name it does not know.
    using Builder = std::function<QWidget *(const QString &name, const QVariantMap &args)>;

    explicit Navigator(Builder builder, QWidget *parent = nullptr);

    // Each returns false, and changes nothing, when the name produces no screen.
    bool pushNamed(const QString &name, const QVariantMap &args = {});
    bool pushReplacementNamed(const QString &name, const QVariantMap &args = {});
    // Opens the screen and removes every other one from the stack.
    bool pushNamedAndRemoveAll(const QString &name, const QVariantMap &args = {});
    // Puts a screen built by the caller on top, under the given route name (for
    // screens that need more than the route table can give them). Takes ownership.
    void push(const QString &name, QWidget *screen, const QVariantMap &args = {});
    bool canPop() const;
    void pop();

    QString currentRoute() const;
    QVariantMap currentArguments() const;
    QWidget *currentScreen() const;
    QStringList routeStack() const;

    // The navigator a screen lives in, found through its parents.
    static Navigator *of(const QWidget *screen);

signals:
    void routeChanged(const QString &name);

private:
    struct Entry
    {
        QString name;
        QVariantMap args;
        QWidget *screen;
    };
    QWidget *build(const QString &name, const QVariantMap &args);
    void showTop();
    void removeEntry(int index);

    Builder m_builder;
    QList<Entry> m_stack;
};
