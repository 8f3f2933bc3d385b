/*
 * Checks how five record types read a QVariantMap through fromJson, write one through toJson and,
 * for four of them, copy themselves through copyWith. Table-driven cases take a valid map by
 * record name, change one key and pass it to readAs, which picks the matching fromJson. A wrong or
 * missing required field must raise RecordReadError naming record and key, while some optional
 * fields just turn absent. Other cases feed the number and null types that JSON and SQLite
 * deliver, and fix the written keys and defaults.
 */
#include "core/models/ExpenseModel.h"
#include "core/models/PriceListModel.h"
#include "core/models/ProductModel.h"
#include "core/models/RecordReadError.h"
#include "core/models/TableModel.h"
#include "core/models/UserModel.h"

#include <QTest>

// Records are built with designated initializers that name only the fields that
// matter; GCC 12 warns about every omitted one.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The tests copy these maps and then alter keys, so each map must read without an error by itself;
// otherwise a failed read could come from the map and not from the altered key.
const QVariantMap validTable{{"snooker_club_id", 1}, {"table_name", "Table 1"}};
const QVariantMap validPriceList{{"snooker_club_id", 1}, {"game_type", "Frame"}, {"rate_type", "fixed"}};
const QVariantMap validProduct{
    {"snooker_club_id", 1}, {"name", "Tea"}, {"cost", 50}, {"category", "Drinks"}, {"quantity", 10}};
const QVariantMap validExpense{{"snooker_club_id", 1}, {"name", "Rent"}, {"cost", 5000.0}, {"date", "2025-03-01"}};

// Turns the record name from a data row into the matching fromJson call. The record that was read
// is dropped, since callers only care whether the call throws; RecordReadError passes through to
// them.
void readAs(const QString &record, const QVariantMap &map)
{
    // A name without a branch ends the run through qFatal; returning quietly would let a misspelt
    // name in validMapsRead pass without reading anything.
    if (record == QLatin1String("TableModel"))
        TableModel::fromJson(map);
    else if (record == QLatin1String("PriceListModel"))
        PriceListModel::fromJson(map);
    else if (record == QLatin1String("ProductModel"))
        ProductModel::fromJson(map);
    else if (record == QLatin1String("ExpenseModel"))
        ExpenseModel::fromJson(map);
    else if (record == QLatin1String("UserModel"))
        UserModel::fromJson(map);
    else
        qFatal("unknown record %s", qPrintable(record));
}

QVariantMap validMap(const QString &record)
{
    if (record == QLatin1String("TableModel"))
        return validTable;
    if (record == QLatin1String("PriceListModel"))
        return validPriceList;
    if (record == QLatin1String("ProductModel"))
        return validProduct;
    if (record == QLatin1String("ExpenseModel"))
        return validExpense;
    // UserModel ends up here: it reads from an empty map, as userDefaultsAndExtraKeys shows, so
    // its rows test a map that holds nothing but the one wrong key.
    return {};
}

// Marks a case that drops the key instead of setting it.
const QVariant removed;

} // namespace

class TestModelsStrict : public QObject
{
    Q_OBJECT
private slots:
    // Holds no QVERIFY: a RecordReadError escaping from the slot is what makes it fail. It is the
    // baseline for wrongOrMissingFieldFails, where a rejection means something only if the
    // untouched map is accepted.
    void validMapsRead()
    {
        for (const char *record : {"TableModel", "PriceListModel", "ProductModel", "ExpenseModel", "UserModel"})
            readAs(QString::fromLatin1(record), validMap(QString::fromLatin1(record)));
    }

    // Each row names a record, the key to change and the value to put there. The row with 1.5, for
    // example, makes the map {snooker_club_id: 1.5, table_name: "Table 1"}, which must fail on
    // snooker_club_id.
    void wrongOrMissingFieldFails_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");

        // Both nulls are valid QVariants whose isNull() is true, unlike removed, which is not
        // valid at all. That difference keeps a present null and a missing key apart as separate
        // cases.
        const QVariant jsonNull = QVariant::fromValue(nullptr);
        const QVariant sqlNull = QVariant(QMetaType::fromType<qlonglong>());

        QTest::newRow("table: club id missing") << "TableModel"
                                                << "snooker_club_id" << removed;
        QTest::newRow("table: club id NULL") << "TableModel"
                                             << "snooker_club_id" << sqlNull;
        // QVariant would convert "1", 1.5 and true to an integer if asked, so a reader relying on
        // toLongLong() alone would let this row and the next two through. The stored type has to
        // be checked, and for doubles the fraction too.
        QTest::newRow("table: club id as text") << "TableModel"
                                                << "snooker_club_id" << QVariant("1");
        QTest::newRow("table: club id a fraction") << "TableModel"
                                                   << "snooker_club_id" << QVariant(1.5);
        QTest::newRow("table: club id a flag") << "TableModel"
                                               << "snooker_club_id" << QVariant(true);
        QTest::newRow("table: name missing") << "TableModel"
                                             << "table_name" << removed;
        QTest::newRow("table: name JSON null") << "TableModel"
                                               << "table_name" << jsonNull;
        QTest::newRow("table: name a number") << "TableModel"
                                              << "table_name" << QVariant(5);
        QTest::newRow("table: is_synced as text") << "TableModel"
                                                  << "is_synced" << QVariant("0");

        QTest::newRow("pricelist: game type missing") << "PriceListModel"
                                                      << "game_type" << removed;
        // A freshly built PriceListModel has the rate type "fixed" (see writtenKeys), yet a map
        // without the key is refused: the default does not fill a gap on reading.
        QTest::newRow("pricelist: rate type missing") << "PriceListModel"
                                                      << "rate_type" << removed;
        QTest::newRow("pricelist: rate type a number") << "PriceListModel"
                                                       << "rate_type" << QVariant(1);
        QTest::newRow("pricelist: club id as text") << "PriceListModel"
                                                    << "snooker_club_id" << QVariant("1");

        QTest::newRow("product: cost missing") << "ProductModel"
                                               << "cost" << removed;
        // Product cost refuses text that would parse to 50, whereas the price list cost accepts
        // such text, as priceListCostReadsItsTextForm shows. One common cost reader for both would
        // break one of the two tests.
        QTest::newRow("product: cost as text") << "ProductModel"
                                               << "cost" << QVariant("50");
        QTest::newRow("product: cost a flag") << "ProductModel"
                                              << "cost" << QVariant(false);
        QTest::newRow("product: quantity as text") << "ProductModel"
                                                   << "quantity" << QVariant("12");
        QTest::newRow("product: quantity a fraction") << "ProductModel"
                                                      << "quantity" << QVariant(2.5);
        // 1e12 is a whole number, so a fraction check does not stop it; it is far above
        // 2147483647, the largest 32-bit int, and must be refused instead of being cut down to
        // fit.
        QTest::newRow("product: quantity too large") << "ProductModel"
                                                     << "quantity" << QVariant(1e12);
        QTest::newRow("product: category missing") << "ProductModel"
                                                   << "category" << removed;
        QTest::newRow("product: name NULL") << "ProductModel"
                                            << "name" << QVariant(QMetaType::fromType<QString>());

        QTest::newRow("expense: date missing") << "ExpenseModel"
                                               << "date" << removed;
        QTest::newRow("expense: cost as text") << "ExpenseModel"
                                               << "cost" << QVariant("5000");
        QTest::newRow("expense: name a list") << "ExpenseModel"
                                              << "name" << QVariant(QVariantList{"Rent"});
        QTest::newRow("expense: club id missing") << "ExpenseModel"
                                                  << "snooker_club_id" << removed;

        // No key is required in a user map, but a value of the wrong type still fails the read.
        QTest::newRow("user: id as text") << "UserModel"
                                          << "id" << QVariant("7");
        QTest::newRow("user: server id a fraction") << "UserModel"
                                                    << "server_id" << QVariant(1.5);
        QTest::newRow("user: username a number") << "UserModel"
                                                 << "username" << QVariant(5);
        QTest::newRow("user: role a flag") << "UserModel"
                                           << "role" << QVariant(true);
        QTest::newRow("user: is_synced as text") << "UserModel"
                                                 << "is_synced" << QVariant("1");
    }
    void wrongOrMissingFieldFails()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVariantMap map = validMap(record);
        // An invalid QVariant is the removed marker. Testing isNull() here would also catch
        // jsonNull and sqlNull and turn the NULL rows into second copies of the missing-key rows.
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        try {
            readAs(record, map);
            QFAIL("read did not fail");
        } catch (const RecordReadError &e) {
            // The row's record name doubles as the expected e.record(), so the names in the table
            // must match the text the models report, not just the branches of readAs.
            QCOMPARE(e.record(), record);
            QCOMPARE(e.key(), key);
            const QString message = QString::fromStdString(e.what());
            QVERIFY2(message.contains(record) && message.contains(key), e.what());
        }
    }

    void jsonNumbersAreAcceptedForIntegers()
    {
        // JSON hands every number over as a double; whole ones are integers.
        const ProductModel p = ProductModel::fromJson({{"id", 3.0},
                                                       {"server_id", 40.0},
                                                       {"snooker_club_id", 1.0},
                                                       {"name", "Tea"},
                                                       {"cost", 50.0},
                                                       {"category", "Drinks"},
                                                       {"quantity", 12.0},
                                                       {"is_synced", 1.0}});
        QCOMPARE(p, ProductModel({.id = 3,
                                  .serverId = 40,
                                  .snookerClubId = 1,
                                  .name = "Tea",
                                  .cost = 50,
                                  .category = "Drinks",
                                  .quantity = 12,
                                  .isSynced = 1}));

        // 9007199254740990 is two below 2^53, the limit up to which a double holds every integer
        // exactly, so the id must come through to the last digit. It also overflows 32 bits, which
        // catches a reader that narrows server_id to int.
        const TableModel t = TableModel::fromJson({{"server_id", 9007199254740990.0},
                                                   {"snooker_club_id", 7.0},
                                                   {"table_name", "T"},
                                                   {"default_minutes", 45.0}});
        QCOMPARE(t.serverId(), std::optional<qint64>(9007199254740990));
        QCOMPARE(t.snookerClubId(), qint64(7));
        QCOMPARE(t.defaultMinutes(), std::optional<int>(45));
    }

    void sqliteValuesRead()
    {
        // QtSql gives qlonglong for INTEGER, double for REAL and a typed null for NULL.
        const QVariant nullText(QMetaType::fromType<QString>());
        const QVariant nullInt(QMetaType::fromType<qlonglong>());
        // The null server_id and timestamps must read as absent, so the expected record leaves
        // them out. is_deleted is a key that toJson does not write for an expense; here it is
        // passed over without an error.
        const ExpenseModel e = ExpenseModel::fromJson({{"id", qlonglong(5)},
                                                       {"server_id", nullInt},
                                                       {"snooker_club_id", qlonglong(2)},
                                                       {"name", "Rent"},
                                                       {"cost", 5000.0},
                                                       {"date", "2025-03-01"},
                                                       {"created_at", nullText},
                                                       {"updated_at", nullText},
                                                       {"is_synced", qlonglong(0)},
                                                       {"is_deleted", qlonglong(0)}});
        QCOMPARE(e, ExpenseModel({.id = 5, .snookerClubId = 2, .name = "Rent", .cost = 5000, .date = "2025-03-01"}));
    }

    void costIsAnyNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("cost");
        QTest::newRow("int") << QVariant(50) << 50.0;
        QTest::newRow("qlonglong") << QVariant(qlonglong(50)) << 50.0;
        QTest::newRow("real") << QVariant(49.75) << 49.75;
    }
    // Runs each value through both ProductModel and ExpenseModel. 49.75 must keep its fraction:
    // cost is a double, unlike quantity, where 2.5 is refused.
    void costIsAnyNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(double, cost);
        QVariantMap product = validProduct;
        product.insert("cost", value);
        QCOMPARE(ProductModel::fromJson(product).cost(), cost);
        QVariantMap expense = validExpense;
        expense.insert("cost", value);
        QCOMPARE(ExpenseModel::fromJson(expense).cost(), cost);
    }

    // The price list is the lenient one: "150" gives 150, and "free" falls back to 0 instead of
    // throwing. An absent cost gives 0 too, so a 0 read back does not tell whether a price was in
    // the map.
    void priceListCostReadsItsTextForm_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("cost");
        QTest::newRow("absent") << QVariant() << 0.0;
        QTest::newRow("real") << QVariant(150.5) << 150.5;
        QTest::newRow("integer") << QVariant(qlonglong(200)) << 200.0;
        QTest::newRow("text") << QVariant("150") << 150.0;
        QTest::newRow("unparsable") << QVariant("free") << 0.0;
    }
    void priceListCostReadsItsTextForm()
    {
        QFETCH(QVariant, value);
        QFETCH(double, cost);
        QVariantMap map = validPriceList;
        if (value.isValid())
            map.insert("cost", value);
        QCOMPARE(PriceListModel::fromJson(map).cost(), cost);
    }

    // In a TableModel these five fields turn absent when the type is wrong, and the read goes on.
    // The rule depends on model and key: id 2.5 is dropped here, while a UserModel with id "7"
    // throws.
    void optionalFieldsOfWrongTypeAreAbsent()
    {
        QVariantMap map = validTable;
        map.insert("id", 2.5);
        map.insert("server_id", "abc");
        map.insert("default_minutes", "30");
        map.insert("created_at", 5);
        map.insert("updated_at", QVariantList());
        const TableModel t = TableModel::fromJson(map);
        QVERIFY(!t.id());
        QVERIFY(!t.serverId());
        QVERIFY(!t.defaultMinutes());
        QVERIFY(!t.createdAt());
        QVERIFY(!t.updatedAt());
        // The map has no is_synced; a missing one reads as 0, not as absent like the fields above.
        QCOMPARE(t.isSynced(), 0);
    }

    void userDefaultsAndExtraKeys()
    {
        QCOMPARE(UserModel::fromJson({}), UserModel({.role = "user", .status = "active"}));
        const UserModel u = UserModel::fromJson({{"id", 7.0},
                                                 {"username", "club"},
                                                 {"email", "a@b.pk"},
                                                 {"phone", QVariant::fromValue(nullptr)},
                                                 {"role", "admin"},
                                                 {"token", "secret"},
                                                 {"snooker_club", QVariantMap{{"name", "X"}}}});
        // phone was a JSON null and reads as absent; token and snooker_club match no field and are
        // passed over. status is named on neither side, so the default for reading and that of a
        // built record have to agree.
        QCOMPARE(u, UserModel({.id = 7, .username = "club", .email = "a@b.pk", .role = "admin"}));
    }

    void writtenKeys()
    {
        // Ids are written even when absent, as NULL, so rows and service objects keep one shape.
        const QVariantMap table = TableModel({.tableName = "T"}).toJson();
        // QVariantMap keeps its keys sorted, so the expected lists are alphabetical whatever the
        // order in which toJson inserts them. The comparison is exact: a key added to toJson fails
        // here until it is listed.
        QCOMPARE(table.keys(), (QStringList{"created_at", "default_minutes", "id", "is_synced", "server_id",
                                            "snooker_club_id", "table_name", "updated_at"}));
        // value() on a missing key also gives a null QVariant, so isNull() alone could not tell a
        // missing key from a NULL one; contains() settles it.
        QVERIFY(table.contains("id") && table.value("id").isNull());
        QVERIFY(table.value("server_id").isNull());

        QCOMPARE(PriceListModel().toJson().keys(),
                 (QStringList{"cost", "created_at", "game_type", "id", "is_synced", "rate_type", "server_id",
                              "snooker_club_id", "updated_at"}));
        QCOMPARE(PriceListModel().toJson().value("rate_type"), QVariant(QStringLiteral("fixed")));
        QCOMPARE(ProductModel().toJson().keys(),
                 (QStringList{"category", "cost", "created_at", "id", "is_synced", "name", "quantity", "server_id",
                              "snooker_club_id", "updated_at"}));
        QCOMPARE(ExpenseModel().toJson().keys(), (QStringList{"cost", "created_at", "date", "id", "is_synced", "name",
                                                              "server_id", "snooker_club_id", "updated_at"}));
        QCOMPARE(UserModel().toJson().keys(), (QStringList{"created_at", "email", "id", "is_synced", "phone", "role",
                                                           "server_id", "status", "updated_at", "username"}));
    }

    // For each of four models, an empty change set must give an equal record. The starting records
    // have all their fields set, so a value lost in the copy shows up as a difference.
    void copyWithReplacesOnlyNamedFields()
    {
        const TableModel table({.id = 1,
                                .serverId = 10,
                                .snookerClubId = 2,
                                .tableName = "T1",
                                .defaultMinutes = 30,
                                .createdAt = "c",
                                .updatedAt = "u",
                                .isSynced = 1});
        QCOMPARE(table.copyWith({}), table);
        // serverId, snookerClubId and createdAt are not among the changes and must stay 10, 2 and
        // "c". isSynced goes from 1 to 0, so a zero has to count as a given value.
        QCOMPARE(table.copyWith({.id = 5, .tableName = "T5", .defaultMinutes = 60, .updatedAt = "u2", .isSynced = 0}),
                 TableModel({.id = 5,
                             .serverId = 10,
                             .snookerClubId = 2,
                             .tableName = "T5",
                             .defaultMinutes = 60,
                             .createdAt = "c",
                             .updatedAt = "u2",
                             .isSynced = 0}));

        const PriceListModel price({.id = 1,
                                    .serverId = 10,
                                    .snookerClubId = 2,
                                    .gameType = "Frame",
                                    .cost = 300,
                                    .rateType = "fixed",
                                    .createdAt = "c",
                                    .updatedAt = "u",
                                    .isSynced = 1});
        QCOMPARE(price.copyWith({}), price);
        // With cost 450.5, a copy that went through an integer would show up as 450.
        QCOMPARE(price.copyWith({.id = 5,
                                 .gameType = "Century",
                                 .cost = 450.5,
                                 .rateType = "per_minute",
                                 .updatedAt = "u2",
                                 .isSynced = 0}),
                 PriceListModel({.id = 5,
                                 .serverId = 10,
                                 .snookerClubId = 2,
                                 .gameType = "Century",
                                 .cost = 450.5,
                                 .rateType = "per_minute",
                                 .createdAt = "c",
                                 .updatedAt = "u2",
                                 .isSynced = 0}));

        const ProductModel product({.id = 1,
                                    .serverId = 10,
                                    .snookerClubId = 2,
                                    .name = "Tea",
                                    .cost = 50,
                                    .category = "Drinks",
                                    .quantity = 8,
                                    .createdAt = "c",
                                    .updatedAt = "u",
                                    .isSynced = 1});
        QCOMPARE(product.copyWith({}), product);
        // quantity 0 must replace 8. copyWith has to tell a 0 that was passed from a field that
        // was not; a plain truth test on the number would leave 8 in place.
        QCOMPARE(product.copyWith({.id = 5,
                                   .name = "Green tea",
                                   .cost = 60,
                                   .category = "Hot",
                                   .quantity = 0,
                                   .updatedAt = "u2",
                                   .isSynced = 0}),
                 ProductModel({.id = 5,
                               .serverId = 10,
                               .snookerClubId = 2,
                               .name = "Green tea",
                               .cost = 60,
                               .category = "Hot",
                               .quantity = 0,
                               .createdAt = "c",
                               .updatedAt = "u2",
                               .isSynced = 0}));

        const ExpenseModel expense({.id = 1,
                                    .serverId = 10,
                                    .snookerClubId = 2,
                                    .name = "Rent",
                                    .cost = 5000,
                                    .date = "2025-03-01",
                                    .createdAt = "c",
                                    .updatedAt = "u",
                                    .isSynced = 1});
        QCOMPARE(expense.copyWith({}), expense);
        // The expected record is spelt out in full, so the check does not lean on the method it
        // tests.
        QCOMPARE(expense.copyWith(
                     {.id = 5, .name = "Power", .cost = 800, .date = "2025-03-02", .updatedAt = "u2", .isSynced = 0}),
                 ExpenseModel({.id = 5,
                               .serverId = 10,
                               .snookerClubId = 2,
                               .name = "Power",
                               .cost = 800,
                               .date = "2025-03-02",
                               .createdAt = "c",
                               .updatedAt = "u2",
                               .isSynced = 0}));
    }
};

// Runs the slots on a QCoreApplication, without a display. The .moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModelsStrict)
#include "tst_models_strict.moc"
