#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class MemberProvider : public QObject
{
    Q_OBJECT
public:
    explicit MemberProvider(QObject *parent = nullptr);

signals:
    void changed();
};
