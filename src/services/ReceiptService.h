#pragma once

// The receipts' link to the service. Receipts are printed, not sent: there are no
// requests yet. Kept as the single instance the receipt store holds.
class ReceiptService
{
public:
    static ReceiptService &instance();

    ReceiptService(const ReceiptService &) = delete;
    ReceiptService &operator=(const ReceiptService &) = delete;

private:
    ReceiptService() = default;
};
