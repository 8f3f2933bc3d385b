#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class PricelistProvider : public QObject
{
    Q_OBJECT
public:
    explicit PricelistProvider(QObject *parent = nullptr);

signals:
    void changed();
};
