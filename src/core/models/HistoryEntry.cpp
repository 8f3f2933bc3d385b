/*
 * Converts one ledger line between its map and a HistoryEntry through the strict readers; their
 * RecordReadError passes through to the caller, and readHistory in the member record answers it by
 * dropping the whole history.
 */
#include "core/models/HistoryEntry.h"

#include "core/models/FieldReaders.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "HistoryEntry";
}

HistoryEntry HistoryEntry::fromJson(const QVariantMap &map)
{
    Fields f;
    f.date = textOr(map, record, "date", QString());
    // Without a type the text is empty, so isPayment() is false.
    f.type = textOr(map, record, "type", QString());
    f.amount = numberOr(map, record, "amount", 0);
    f.description = textOr(map, record, "description", QString());
    f.balanceAfter = numberOr(map, record, "balance_after", 0);
    return HistoryEntry(std::move(f));
}

QVariantMap HistoryEntry::toJson() const
{
    return {
        {QStringLiteral("date"), m_fields.date},
        {QStringLiteral("type"), m_fields.type},
        {QStringLiteral("amount"), m_fields.amount},
        {QStringLiteral("description"), m_fields.description},
        {QStringLiteral("balance_after"), m_fields.balanceAfter},
    };
}
