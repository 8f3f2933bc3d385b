/*
 * Builds the one store on first use and binds it to the shared ReceiptService.
 */
#include "database/repositories/ReceiptRepository.h"

#include "services/ReceiptService.h"

ReceiptRepository &ReceiptRepository::instance()
{
    static ReceiptRepository repository;
    return repository;
}

ReceiptRepository::ReceiptRepository()
    : m_service(ReceiptService::instance())
{}
