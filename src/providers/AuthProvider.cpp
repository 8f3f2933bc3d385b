#include "providers/AuthProvider.h"

AuthProvider::AuthProvider(QObject *parent)
    : QObject(parent)
{
}
