#include "providers/MemberProvider.h"

MemberProvider::MemberProvider(QObject *parent)
    : QObject(parent)
{
}
