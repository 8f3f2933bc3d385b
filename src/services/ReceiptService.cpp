/*
 * Creates the one shared instance on the first call to instance().
 */
#include "services/ReceiptService.h"

ReceiptService &ReceiptService::instance()
{
    static ReceiptService service;
    return service;
}
