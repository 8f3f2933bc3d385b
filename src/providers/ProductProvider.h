#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class ProductProvider : public QObject
{
    Q_OBJECT
public:
    explicit ProductProvider(QObject *parent = nullptr);

signals:
    void changed();
};
