/*
 * Checks how a member record is read from a map, written back to one and copied with some fields
 * replaced. Reading is lenient in places and strict in others: a bad ledger becomes empty and a
 * bad balance 0, optional fields of the wrong type count as absent, but a wrong type for the name
 * or a flag throws RecordReadError. Most reading rules are tables, where a _data slot lists the
 * inputs and the slot of the same name runs once for each row. Two fixed ledger entries serve as
 * expected values throughout.
 */
#include "core/models/MemberModel.h"
#include "core/models/RecordReadError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Records are built with designated initializers that name only the fields that
// matter; GCC 12 warns about every omitted one.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

Q_DECLARE_METATYPE(QList<HistoryEntry>)

namespace {

// The two entries form one running ledger: 450 owed, then 200.5 paid, leaves 249.5. The halves are
// exact in binary, so the entries can be compared for equality after a trip through JSON.
const HistoryEntry debit(
    {.date = "2025-03-07", .type = "debit", .amount = 450, .description = "Table 2", .balanceAfter = 450});
const HistoryEntry payment(
    {.date = "2025-03-08", .type = "payment", .amount = 200.5, .description = "Cash", .balanceAfter = 249.5});

// The map form the model itself writes, so the inputs built from it use the model's own keys.
QVariantMap entryMap(const HistoryEntry &e)
{
    return e.toJson();
}

} // namespace

class TestMemberModel : public QObject
{
    Q_OBJECT
private slots:
    void historyLog_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QList<HistoryEntry>>("expected");

        const QList<HistoryEntry> none;
        const QList<HistoryEntry> both{debit, payment};
        // The same two entries as a single JSON text, the form in which toJson() writes a ledger.
        const QString bothText = QString::fromUtf8(
            QJsonDocument(QJsonArray{QJsonObject::fromVariantMap(entryMap(debit)),
                                     QJsonObject::fromVariantMap(entryMap(payment))})
                .toJson(QJsonDocument::Compact));

        // An invalid value means that historyLog() leaves the key out of the map. The next row
        // differs: a typed null is valid, so the key is there with nothing in it, as for a NULL
        // database column.
        QTest::newRow("absent") << QVariant() << none;
        QTest::newRow("NULL column") << QVariant(QMetaType::fromType<QString>()) << none;
        QTest::newRow("empty text") << QVariant("") << none;
        QTest::newRow("[]") << QVariant("[]") << none;
        QTest::newRow("invalid JSON") << QVariant("[{") << none;
        // Well-formed JSON is not enough, the text must hold an array. The same goes for a value
        // that is a map instead of a list.
        QTest::newRow("JSON object text") << QVariant(R"({"date":"x"})") << none;
        QTest::newRow("a number") << QVariant(5) << none;
        QTest::newRow("an object value") << QVariant(entryMap(debit)) << none;
        QTest::newRow("JSON text") << QVariant(bothText) << both;
        QTest::newRow("list value") << QVariant(QVariantList{entryMap(debit), entryMap(payment)}) << both;
        QTest::newRow("service list with doubles") << QVariant(QVariantList{QVariantMap{{"date", "2025-03-07"},
                                                                                        {"type", "debit"},
                                                                                        {"amount", 450.0},
                                                                                        {"description", "Table 2"},
                                                                                        {"balance_after", 450.0}}})
                                                   << QList<HistoryEntry>{debit};
        // An entry may lack fields, here the date, description and balance after, and still
        // counts.
        QTest::newRow("missing entry fields take defaults")
            << QVariant(R"([{"type":"payment","amount":10}])")
            << QList<HistoryEntry>{HistoryEntry({.type = "payment", .amount = 10})};
        // One bad entry drops the whole ledger rather than showing a partial one.
        QTest::newRow("a non-object entry") << QVariant(QVariantList{entryMap(debit), 5}) << none;
        // Amounts inside the ledger are not parsed from text, although current_balance is. The
        // wrong type makes the entry bad, and with it the ledger.
        QTest::newRow("amount as text") << QVariant(R"([{"type":"payment","amount":"100"}])") << none;
        QTest::newRow("date as number") << QVariant(R"([{"date":20250307}])") << none;
    }
    void historyLog()
    {
        QFETCH(QVariant, value);
        QFETCH(QList<HistoryEntry>, expected);
        QVariantMap map{{"name", "Ali"}};
        // Tells a missing key from a key with a null value; both must read as an empty ledger.
        if (value.isValid())
            map.insert("history_log", value);
        QCOMPARE(MemberModel::fromJson(map).historyLog(), expected);
    }

    void historyIsWrittenAsJsonText()
    {
        const MemberModel member({.id = 3, .name = "Ali", .historyLog = {debit, payment}});
        const QVariant written = member.toJson().value("history_log");
        // A text and not a list, so that the ledger fits in one database column.
        QCOMPARE(written.metaType().id(), int(QMetaType::QString));
        const QJsonArray array = QJsonDocument::fromJson(written.toString().toUtf8()).array();
        QCOMPARE(array.size(), 2);
        // The payment was given second and is read back second: the order of the entries is kept.
        QCOMPARE(array[1].toObject().value("balance_after").toDouble(), 249.5);
        QCOMPARE(array[1].toObject().value("type").toString(), QStringLiteral("payment"));
        // Writing and reading again must lose nothing, or each save would alter the record.
        QCOMPARE(MemberModel::fromJson(member.toJson()), member);

        // An empty ledger is written as an empty array, not as null.
        QCOMPARE(MemberModel().toJson().value("history_log"), QVariant(QStringLiteral("[]")));
        QVERIFY(payment.isPayment());
        QVERIFY(!debit.isPayment());
    }

    // The balance never fails a read: numbers of either kind are taken, text is parsed, and
    // whatever gives no number becomes 0. A negative balance is kept as it is.
    void currentBalance_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("balance");
        QTest::newRow("absent") << QVariant() << 0.0;
        QTest::newRow("NULL column") << QVariant(QMetaType::fromType<double>()) << 0.0;
        QTest::newRow("real") << QVariant(150.75) << 150.75;
        QTest::newRow("integer") << QVariant(qlonglong(-20)) << -20.0;
        QTest::newRow("text from the service") << QVariant("1250.50") << 1250.5;
        QTest::newRow("unparsable text") << QVariant("abc") << 0.0;
    }
    void currentBalance()
    {
        QFETCH(QVariant, value);
        QFETCH(double, balance);
        QVariantMap map;
        if (value.isValid())
            map.insert("current_balance", value);
        QCOMPARE(MemberModel::fromJson(map).currentBalance(), balance);
    }

    void readingFields()
    {
        // Nothing of a member is required: a bare map reads as an unnamed member.
        QCOMPARE(MemberModel::fromJson({}), MemberModel());

        // Whole numbers may arrive as doubles, as they do from parsed JSON: 17.0 reads as the id
        // 17 and 1.0 as the flag 1.
        const MemberModel m = MemberModel::fromJson({{"id", qlonglong(3)},
                                                     {"server_id", 17.0},
                                                     {"snooker_club_id", 2.0},
                                                     {"name", "Ali"},
                                                     {"number", "+923001234567"},
                                                     {"is_synced", 1.0},
                                                     {"is_deleted", qlonglong(1)}});
        QCOMPARE(m, MemberModel({.id = 3,
                                 .serverId = 17,
                                 .snookerClubId = 2,
                                 .name = "Ali",
                                 .number = "+923001234567",
                                 .isSynced = 1,
                                 .isDeleted = 1}));

        // Optional fields of the wrong type read as absent.
        const MemberModel loose = MemberModel::fromJson(
            {{"server_id", "17"}, {"number", 3001234567.0}, {"created_at", 5}});
        // No conversion is tried: the text "17" does not become the id 17, nor the number a phone
        // text. The read goes on without them.
        QVERIFY(!loose.serverId());
        QVERIFY(!loose.number());
        QVERIFY(!loose.createdAt());
    }

    // These fields are not optional, so a wrong type is an error and not an absence. The fraction
    // is the edge case: a flag of 1.0 is accepted because it is whole, 0.5 is not.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("name as number") << "name" << QVariant(5);
        QTest::newRow("is_synced as text") << "is_synced" << QVariant("1");
        QTest::newRow("is_deleted as fraction") << "is_deleted" << QVariant(0.5);
    }
    void wrongTypesFail()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        try {
            MemberModel::fromJson({{key, value}});
            // Reached only if nothing was thrown; it records the failure and leaves the slot.
            QFAIL("read did not fail");
        } catch (const RecordReadError &e) {
            // The error names the record and the key, so a bad field can be traced to its place.
            QCOMPARE(e.record(), QStringLiteral("MemberModel"));
            QCOMPARE(e.key(), key);
        }
    }

    void writtenKeys()
    {
        // Without an id the map has no "id" at all; the other keys are always there.
        QStringList keys{"server_id",   "snooker_club_id", "name",       "number",    "current_balance",
                         "history_log", "created_at",      "updated_at", "is_synced", "is_deleted"};
        // QVariantMap returns its keys in ascending order, so the expected list is sorted to
        // match.
        keys.sort();
        const QVariantMap fresh = MemberModel({.name = "Ali"}).toJson();
        QCOMPARE(fresh.keys(), keys);
        // value() gives a null for a missing key as well; it is the key comparison above that
        // shows these are written, as nulls.
        QVERIFY(fresh.value("server_id").isNull());
        QVERIFY(fresh.value("number").isNull());

        keys << "id";
        keys.sort();
        QCOMPARE(MemberModel({.id = 1}).toJson().keys(), keys);
    }

    void copyWithKeepsHistoryAndDeletion()
    {
        const MemberModel member({.id = 3,
                                  .serverId = 17,
                                  .snookerClubId = 2,
                                  .name = "Ali",
                                  .number = "0300",
                                  .currentBalance = 450,
                                  .historyLog = {debit},
                                  .createdAt = "c",
                                  .updatedAt = "u",
                                  .isSynced = 1,
                                  .isDeleted = 1});
        // Naming no field must change none.
        QCOMPARE(member.copyWith({}), member);
        // The 0 for isSynced has to be applied and not taken for "not given". Fields left out keep
        // their values, among them the ledger and the deletion mark, so an edit cannot quietly
        // revive a deleted member.
        const MemberModel changed = member.copyWith(
            {.id = 4, .name = "Ali Raza", .number = "0301", .currentBalance = 900, .updatedAt = "u2", .isSynced = 0});
        QCOMPARE(changed, MemberModel({.id = 4,
                                       .serverId = 17,
                                       .snookerClubId = 2,
                                       .name = "Ali Raza",
                                       .number = "0301",
                                       .currentBalance = 900,
                                       .historyLog = {debit},
                                       .createdAt = "c",
                                       .updatedAt = "u2",
                                       .isSynced = 0,
                                       .isDeleted = 1}));
    }
};

// Needs no GUI application, since the model works on plain values.
QTEST_GUILESS_MAIN(TestMemberModel)
#include "tst_membermodel.moc"
