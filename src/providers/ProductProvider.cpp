#include "providers/ProductProvider.h"

ProductProvider::ProductProvider(QObject *parent)
    : QObject(parent)
{
}
