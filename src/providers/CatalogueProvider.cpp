/*
 * Sets the two busy flags and emits changed() on every call, even when the value stays the same.
 */
#include "providers/CatalogueProvider.h"

CatalogueProvider::CatalogueProvider(QObject *parent)
    : QObject(parent)
{}

void CatalogueProvider::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

void CatalogueProvider::setSyncing(bool syncing)
{
    m_isSyncing = syncing;
    emit changed();
}
