#include "providers/PricelistProvider.h"

PricelistProvider::PricelistProvider(QObject *parent)
    : QObject(parent)
{
}
