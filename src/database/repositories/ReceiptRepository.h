#pragma once

class ReceiptService;

// The receipt store. The receipts table is not written yet, so this offers no
// operations; it exists so that the receipt screens have their one store.
class ReceiptRepository
{
public:
    static ReceiptRepository &instance();

    ReceiptService &service() const { return m_service; }

    ReceiptRepository(const ReceiptRepository &) = delete;
    ReceiptRepository &operator=(const ReceiptRepository &) = delete;

private:
    ReceiptRepository();

    ReceiptService &m_service;
};
