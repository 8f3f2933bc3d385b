/*
 * Checks the text and filter rules of the members tab by calling them directly, so no dialog is
 * built. The searches go through a MemberDirectory object; the rest calls khataText, format and
 * memberForm functions and static functions of the two dialogs. Qt Test runs each private slot as
 * a test. Where a slot has a twin ending in _data, the twin fills a table first and the slot then
 * runs once per row. Column names tie the two together, because QFETCH looks a value up by the
 * name of the variable it declares.
 */
#include "core/format/Ledger.h"
#include "core/models/HistoryEntry.h"
#include "core/models/MemberModel.h"
#include "screens/dashboard/tabs/members/EditMemberDialog.h"
#include "screens/dashboard/tabs/members/KhataText.h"
#include "screens/dashboard/tabs/members/MemberDirectory.h"
#include "screens/dashboard/tabs/members/MemberForm.h"
#include "screens/dashboard/tabs/members/RegisterMemberDialog.h"

#include <QTest>

#include <limits>

namespace {

// A number can be missing in two ways, as std::nullopt or as a null QString inside the optional,
// and the tests pass both. The designated initializers must keep the order in which the fields are
// declared.
MemberModel member(qint64 id, const QString &name, std::optional<QString> number, double balance = 0,
                   std::optional<qint64> serverId = std::nullopt)
{
    return MemberModel(
        {.id = id, .serverId = serverId, .name = name, .number = std::move(number), .currentBalance = balance});
}

// Keeps the order of the list, so a comparison checks who is shown and in what order.
QStringList names(const QList<MemberModel> &members)
{
    QStringList result;
    for (const MemberModel &m : members)
        result << m.name();
    return result;
}

} // namespace

// The members tab's rules without a screen: which members a search shows, and
// every text the tab and its dialogs derive from a member's khata.
class TestMembersLogic : public QObject
{
    Q_OBJECT

private slots:
    void search_data()
    {
        // Column types must match the streamed values exactly, or Qt Test stops the run. A plain
        // string literal is stored as a QString.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // Must list the names in the order in which search() fills the directory.
        const QStringList everyone{"Ali Ahmed", "Sara Khan", "Bilal", "Zain Ali"};
        QTest::newRow("empty shows all") << "" << everyone;
        QTest::newRow("name, lower case") << "ali" << QStringList{"Ali Ahmed", "Zain Ali"};
        QTest::newRow("name, upper case") << "ALI" << QStringList{"Ali Ahmed", "Zain Ali"};
        QTest::newRow("part of a name") << "kha" << QStringList{"Sara Khan"};
        QTest::newRow("number as stored") << "300" << QStringList{"Ali Ahmed"};
        // +923001234567 has 92 where a local number has its leading 0, so it does not contain
        // 0300. Nobody matches, and the whole list comes back.
        QTest::newRow("number not as stored") << "0300" << everyone;
        QTest::newRow("number with its code") << "+92321" << QStringList{"Sara Khan"};
        QTest::newRow("nobody matches: everyone") << "qqq" << everyone;
        // A single blank is neither trimmed nor taken as an empty search. It matches the names
        // with a space in them, which leaves out Bilal.
        QTest::newRow("blank is a search") << " " << QStringList{"Ali Ahmed", "Sara Khan", "Zain Ali"};
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        MemberDirectory directory;
        directory.setMembers({member(1, "Ali Ahmed", "+923001234567"), member(2, "Sara Khan", "+923219876543"),
                              member(3, "Bilal", std::nullopt), member(4, "Zain Ali", QString())});
        directory.setSearch(search);
        QCOMPARE(names(directory.visible()), shown);
    }

    // The search stays when the list changes, and an empty list shows nothing.
    void searchFollowsTheList()
    {
        MemberDirectory directory;
        // Set before there are any members: the directory has to keep the search and apply it to
        // every list it gets later.
        directory.setSearch("sara");
        QVERIFY(directory.visible().isEmpty());
        directory.setMembers({member(1, "Ali", std::nullopt), member(2, "Sara", std::nullopt)});
        QCOMPARE(names(directory.visible()), QStringList{"Sara"});
        // With Sara gone, "sara" matches nobody, so the fallback shows everyone who is left.
        directory.setMembers({member(1, "Ali", std::nullopt)});
        QCOMPARE(names(directory.visible()), QStringList{"Ali"});
    }

    void memberCodeAndPhone()
    {
        QCOMPARE(khataText::memberCode(member(7, "A", std::nullopt)), QStringLiteral("#MEM-7"));
        // Server id 42 wins over local id 7; the local id shows only while there is no server id.
        QCOMPARE(khataText::memberCode(member(7, "A", std::nullopt, 0, 42)), QStringLiteral("#MEM-42"));
        QCOMPARE(khataText::phone(member(7, "A", std::nullopt)), QStringLiteral("N/A"));
        QCOMPARE(khataText::phone(member(7, "A", QString())), QStringLiteral("N/A"));
        QCOMPARE(khataText::phone(member(7, "A", "+923001234567")), QStringLiteral("+923001234567"));
    }

    // The texts share one rounding of the magnitude, half away from zero, but treat the sign
    // differently. The badge only tells owing from not owing, the ledger text marks a credit with
    // a word, and the outstanding text drops the sign. So -200 gives CLEARED, PKR 200 Credit and
    // PKR 200.
    void balanceTexts_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("badgeColor");
        QTest::addColumn<QString>("ledger");
        QTest::addColumn<QString>("ledgerColor");
        QTest::addColumn<QString>("outstanding");
        QTest::newRow("owes, rounded up") << 1499.6 << "PKR 1500 PENDING"
                                          << "#f59e0b"
                                          << "PKR 1500"
                                          << "#ef4444"
                                          << "PKR 1500";
        QTest::newRow("owes, whole") << 1500.0 << "PKR 1500 PENDING"
                                     << "#f59e0b"
                                     << "PKR 1500"
                                     << "#ef4444"
                                     << "PKR 1500";
        // Rounding half to even would give 2 here.
        QTest::newRow("half away from zero") << 2.5 << "PKR 3 PENDING"
                                             << "#f59e0b"
                                             << "PKR 3"
                                             << "#ef4444"
                                             << "PKR 3";
        // The largest double below 0.5. Adding 0.5 to it yields exactly 1.0, so rounding by adding
        // a half and cutting off would print PKR 1. Owing is decided on the unrounded balance,
        // hence PENDING beside PKR 0.
        QTest::newRow("just under a half") << 0.49999999999999994 << "PKR 0 PENDING"
                                           << "#f59e0b"
                                           << "PKR 0"
                                           << "#ef4444"
                                           << "PKR 0";
        QTest::newRow("credit") << -200.0 << "CLEARED"
                                << "#10b981"
                                << "PKR 200 Credit"
                                << "#10b981"
                                << "PKR 200";
        QTest::newRow("credit, half") << -0.5 << "CLEARED"
                                      << "#10b981"
                                      << "PKR 1 Credit"
                                      << "#10b981"
                                      << "PKR 1";
        QTest::newRow("cleared") << 0.0 << "CLEARED"
                                 << "#10b981"
                                 << "PKR 0"
                                 << "#64748b"
                                 << "PKR 0";
        // NaN is neither above nor below zero, so it has to look like a settled balance, with 0
        // printed in its place.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "CLEARED"
                                      << "#10b981"
                                      << "PKR 0"
                                      << "#64748b"
                                      << "PKR 0";
    }
    void balanceTexts()
    {
        QFETCH(double, balance);
        QFETCH(QString, badge);
        QFETCH(QString, badgeColor);
        QFETCH(QString, ledger);
        QFETCH(QString, ledgerColor);
        QFETCH(QString, outstanding);
        const khataText::Tone b = khataText::balanceBadge(balance);
        QCOMPARE(b.text, badge);
        QCOMPARE(b.color.name(), badgeColor);
        // Owing has an opaque background, while zero, credit and NaN share a tint of about 10%
        // opacity. rgb() leaves the alpha out, so colour and alpha are checked apart, the alpha
        // with a tolerance because QColor stores it as an integer.
        if (balance > 0)
            QCOMPARE(b.background, QColor(0xFFFBEB));
        else
            QVERIFY(b.background.rgb() == QColor(0x10B981).rgb() && qAbs(b.background.alphaF() - 0.10) < 0.01);
        const khataText::Tone l = khataText::ledgerBalance(balance);
        QCOMPARE(l.text, ledger);
        QCOMPARE(l.color.name(), ledgerColor);
        QCOMPARE(khataText::outstanding(balance), outstanding);
    }

    // The sign in front of an amount comes from the entry's type, not from the number: a payment
    // of -300 and one of 300.4 both print -300, while the other types here print a plus. The
    // balance after the entry keeps its own sign, so -200.5 prints -201.
    void ledgerLines_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("amountColor");
        QTest::addColumn<QString>("afterText");
        QTest::newRow("payment, negative") << "payment" << -300.0 << 1200.0 << "-300"
                                           << "#10b981"
                                           << "1200";
        QTest::newRow("payment, positive") << "payment" << 300.4 << 0.0 << "-300"
                                           << "#10b981"
                                           << "0";
        QTest::newRow("charge") << "game" << 300.0 << 1500.0 << "+300"
                                << "#ef4444"
                                << "1500";
        QTest::newRow("charge, empty type") << "" << 12.5 << -200.5 << "+13"
                                            << "#ef4444"
                                            << "-201";
    }
    void ledgerLines()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(double, after);
        QFETCH(QString, amountText);
        QFETCH(QString, amountColor);
        QFETCH(QString, afterText);
        const HistoryEntry entry({.type = type, .amount = amount, .balanceAfter = after});
        QCOMPARE(khataText::entryAmount(entry).text, amountText);
        QCOMPARE(khataText::entryAmount(entry).color.name(), amountColor);
        QCOMPARE(khataText::entryBalance(entry), afterText);
    }

    void ledgerDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank between") << "2025-03-05 14:30:00"
                                       << "05 Mar, 25 | 02:30 PM";
        QTest::newRow("T between") << "2025-03-05T09:05:00"
                                   << "05 Mar, 25 | 09:05 AM";
        QTest::newRow("midnight") << "2025-12-31 00:10:00"
                                  << "31 Dec, 25 | 12:10 AM";
        QTest::newRow("milliseconds") << "2025-03-05T14:30:00.123"
                                      << "05 Mar, 25 | 02:30 PM";
        // A Z or an offset must not shift the time: 14:30 stays 02:30 PM whatever zone the machine
        // is in. Converting to local time would make these rows depend on where the test runs.
        QTest::newRow("zone kept as written") << "2025-03-05T14:30:00Z"
                                              << "05 Mar, 25 | 02:30 PM";
        QTest::newRow("offset kept as written") << "2025-03-05T14:30:00+05:00"
                                                << "05 Mar, 25 | 02:30 PM";
        // Text that is no date comes back unchanged instead of turning blank.
        QTest::newRow("not a date") << "yesterday"
                                    << "yesterday";
        QTest::newRow("empty") << ""
                               << "";
        // A missing time counts as midnight, which the 12-hour clock writes as 12:00 AM.
        QTest::newRow("date without time") << "2025-03-05"
                                           << "05 Mar, 25 | 12:00 AM";
    }
    void ledgerDate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(format::ledgerDate(stored), shown);
    }

    // An empty error text means the field is fine. The two fields are judged independently, so one
    // call can return both messages.
    void registerChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("phoneError");
        const QString required = "Full name is required";
        const QString phoneRequired = "Phone number is required";
        const QString tooShort = "Phone number is too short (10 digits required)";
        QTest::newRow("both wrong at once") << "  "
                                            << "+921234567" << required << tooShort;
        QTest::newRow("nothing typed in the phone") << "Ali"
                                                    << ""
                                                    << "" << phoneRequired;
        // The country code alone counts as nothing typed, so the message is "required" and not
        // "too short".
        QTest::newRow("phone typed and erased") << "Ali"
                                                << "+92"
                                                << "" << phoneRequired;
        QTest::newRow("fine") << "Ali"
                              << "+923001234567"
                              << ""
                              << "";
        QTest::newRow("another country, long enough") << "Ali"
                                                      << "+4915112345678"
                                                      << ""
                                                      << "";
        // Eleven digits with the country code, nine after it, are still too few; the twelve of
        // +923001234567 pass.
        QTest::newRow("eleven digits") << "Ali"
                                       << "+92300123456"
                                       << "" << tooShort;
    }
    void registerChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, nameError);
        QFETCH(QString, phoneError);
        // A static call, so the rule runs without creating the dialog, which this program could
        // not do without a GUI application.
        const auto errors = RegisterMemberDialog::check(name, phone);
        QCOMPARE(errors.name, nameError);
        QCOMPARE(errors.phone, phoneError);
    }

    void editBalance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("result");
        QTest::newRow("emptied keeps") << "" << 500.0;
        QTest::newRow("blank keeps") << "  " << 500.0;
        QTest::newRow("credit") << "-150" << -150.0;
        QTest::newRow("decimal") << "12.5" << 12.5;
        // The whole text has to be a number; the leading 1 is not taken on its own.
        QTest::newRow("not a number keeps") << "1-2" << 500.0;
        QTest::newRow("a lone minus keeps") << "-" << 500.0;
        QTest::newRow("zero") << "0" << 0.0;
    }
    void editBalance()
    {
        QFETCH(QString, text);
        QFETCH(double, result);
        // 500 plays the member's present balance, which comes back whenever the text yields no
        // number.
        QCOMPARE(EditMemberDialog::balanceFrom(text, 500), result);
    }

    void balancePrefill()
    {
        // A zero balance leaves the field empty, and balanceFrom keeps the old balance for an
        // empty text, so an untouched field still means 0.
        QCOMPARE(EditMemberDialog::balanceText(0), QString());
        QCOMPARE(EditMemberDialog::balanceText(1500), QStringLiteral("1500.00"));
        QCOMPARE(EditMemberDialog::balanceText(-200.5), QStringLiteral("-200.50"));
        // Nothing typed and a bare country code are not "too short"; registerChecks expects the
        // "required" message for the same two inputs. "abc" was typed but has no digits, so it is
        // too short.
        QVERIFY(!memberForm::isTooShort(QString()));
        QVERIFY(!memberForm::isTooShort(QStringLiteral("+92")));
        QVERIFY(memberForm::isTooShort(QStringLiteral("+92300")));
        QVERIFY(memberForm::isTooShort(QStringLiteral("abc")));
    }
};

QTEST_GUILESS_MAIN(TestMembersLogic)
#include "tst_members_logic.moc"
