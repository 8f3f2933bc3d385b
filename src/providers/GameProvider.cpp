#include "providers/GameProvider.h"

GameProvider::GameProvider(QObject *parent)
    : QObject(parent)
{
}
