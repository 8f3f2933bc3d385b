#include "providers/TableProvider.h"

TableProvider::TableProvider(QObject *parent)
    : QObject(parent)
{
}
