#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class GameProvider : public QObject
{
    Q_OBJECT
public:
    explicit GameProvider(QObject *parent = nullptr);

signals:
    void changed();
};
