/*
 * Turns balances and ledger entries into display texts, with a colour where the sign carries
 * meaning; nothing is stored here. A balance above zero is money the member owes, below zero is
 * credit. Most amounts pass through whole(), which drops the sign, so the caller has to say the
 * direction by a word, a sign or a colour.
 */
#include "screens/dashboard/tabs/members/KhataText.h"

#include "core/format/Ledger.h"
#include "core/models/HistoryEntry.h"
#include "core/models/MemberModel.h"

#include <cmath>

#include <QCoreApplication>

namespace khataText {

namespace {

// QColor ignores the alpha byte of a plain number, so these are opaque.
const QColor kAmber(0xF59E0B);
const QColor kPaleAmber(0xFFFBEB);
const QColor kGreen(0x10B981);
const QColor kRed(0xEF4444);
const QColor kGrey(0x64748B);

QString whole(double amount)
{
    return format::wholeRupees(std::fabs(amount));
}

} // namespace

QString memberCode(const MemberModel &member)
{
    // The server id wins over the local one; with neither the code reads "#MEM-?".
    const auto id = member.serverId() ? member.serverId() : member.id();
    return QStringLiteral("#MEM-") + (id ? QString::number(*id) : QStringLiteral("?"));
}

QString phone(const MemberModel &member)
{
    const QString number = member.number().value_or(QString());
    // Trimmed for the test only: blanks count as no number, but a real number is returned as
    // stored.
    return number.trimmed().isEmpty() ? QCoreApplication::translate("KhataText", "N/A") : number;
}

Tone balanceBadge(double balance)
{
    if (balance > 0)
        return {QCoreApplication::translate("KhataText", "PKR %1 PENDING").arg(whole(balance)), kAmber, kPaleAmber};
    // Zero and credit both end here, so -200 reads CLEARED as well.
    QColor tint = kGreen;
    tint.setAlphaF(0.10f);
    return {QCoreApplication::translate("KhataText", "CLEARED"), kGreen, tint};
}

Tone ledgerBalance(double balance)
{
    if (balance > 0)
        return {QStringLiteral("PKR %1").arg(whole(balance)), kRed, {}};
    if (balance < 0)
        return {QCoreApplication::translate("KhataText", "PKR %1 Credit").arg(whole(balance)), kGreen, {}};
    return {QStringLiteral("PKR 0"), kGrey, {}};
}

QString outstanding(double balance)
{
    return QStringLiteral("PKR %1").arg(whole(balance));
}

Tone entryAmount(const HistoryEntry &entry)
{
    if (entry.isPayment())
        return {QStringLiteral("-") + whole(entry.amount()), kGreen, {}};
    return {QStringLiteral("+") + whole(entry.amount()), kRed, {}};
}

QString entryBalance(const HistoryEntry &entry)
{
    return format::wholeRupees(entry.balanceAfter());
}

} // namespace khataText
