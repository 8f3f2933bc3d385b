#pragma once

#include <QColor>
#include <QString>

class HistoryEntry;
class MemberModel;

// The texts and colours the members tab and its dialogs show for a member and
// their khata, in one place.
namespace khataText {

struct Tone
{
    QString text;
    QColor color;
    QColor background; // where the text sits on a badge
};

// "#MEM-" and the server id, or the local id while the member has none.
QString memberCode(const MemberModel &member);
// The stored number, or "N/A" when there is none.
QString phone(const MemberModel &member);
// The list's badge: "PKR 1500 PENDING" in amber on pale amber when the member
// owes; "CLEARED" in green on a green tint otherwise.
Tone balanceBadge(double balance);
// The ledger's "Current Balance": "PKR 1500" red, "PKR 200 Credit" green, "PKR 0" grey.
Tone ledgerBalance(double balance);
// "PKR " and the whole rupees of the balance, without sign.
QString outstanding(double balance);
// A ledger line's amount: "-300" green for a payment, "+300" red for a charge.
Tone entryAmount(const HistoryEntry &entry);
// A ledger line's balance after it, whole rupees with its sign.
QString entryBalance(const HistoryEntry &entry);

} // namespace khataText
