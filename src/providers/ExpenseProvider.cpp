#include "providers/ExpenseProvider.h"

ExpenseProvider::ExpenseProvider(QObject *parent)
    : QObject(parent)
{
}
