#pragma once

#include <QObject>

// Shared state object; screens observe changed().
class ExpenseProvider : public QObject
{
    Q_OBJECT
public:
    explicit ExpenseProvider(QObject *parent = nullptr);

signals:
    void changed();
};
