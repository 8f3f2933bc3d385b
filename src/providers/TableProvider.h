#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class TableProvider : public QObject
{
    Q_OBJECT
public:
    explicit TableProvider(QObject *parent = nullptr);

signals:
    void changed();
};
