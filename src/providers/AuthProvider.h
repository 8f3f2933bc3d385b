#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class AuthProvider : public QObject
{
    Q_OBJECT
public:
    explicit AuthProvider(QObject *parent = nullptr);

signals:
    void changed();
};
