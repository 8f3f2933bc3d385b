/*
 * Writes records to a map with toJson and reads them back with fromJson over four routes: the map
 * itself, JSON text, JSON text with its integers turned into doubles, and a row in an in-memory
 * SQLite table. Each route changes value types in its own way, and the record read must still
 * equal the one written. The slots build one record with many fields set and one with few, then
 * hand them to roundTrips with the matching schema and table name.
 */
#include "core/models/ExpenseModel.h"
#include "core/models/GameModel.h"
#include "core/models/MemberModel.h"
#include "core/models/PriceListModel.h"
#include "core/models/ProductModel.h"
#include "core/models/TableModel.h"
#include "core/models/UserModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// Records are built with designated initializers that name only the fields that
// matter; GCC 12 warns about every omitted one.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Everything a record writes must read back to the same record, whether the map
// went into a SQLite row or travelled as JSON.

namespace {

// The columns of the local database, so that SQLite's type affinity applies just as
// it does for the real rows.
const char *const tablesSchema =
    "CREATE TABLE tables (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, snooker_club_id INTEGER, "
    "table_name TEXT NOT NULL, default_minutes INTEGER, created_at TEXT, updated_at TEXT, "
    "is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0)";
// A column default applies only when the INSERT leaves the column out. An explicit NULL for a NOT
// NULL column such as rate_type makes the insert fail, so a record must omit such a key or give it
// a value.
const char *const pricelistsSchema =
    "CREATE TABLE pricelists (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, snooker_club_id INTEGER, "
    "game_type TEXT NOT NULL, cost REAL NOT NULL, rate_type TEXT NOT NULL DEFAULT 'fixed', created_at TEXT, "
    "updated_at TEXT, is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0)";
// history_log is a single TEXT column, so the whole list of entries has to come back out of one
// text value.
const char *const membersSchema =
    "CREATE TABLE members (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, snooker_club_id INTEGER, "
    "name TEXT, number TEXT, current_balance REAL DEFAULT 0, history_log TEXT, created_at TEXT, updated_at TEXT, "
    "is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0)";
// REAL affinity stores a whole cost as a floating-point number, so 150 written as an integer is
// read back as a double.
const char *const productsSchema =
    "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, snooker_club_id INTEGER, "
    "name TEXT NOT NULL, cost REAL NOT NULL, category TEXT NOT NULL, quantity INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT, updated_at TEXT, is_synced INTEGER NOT NULL DEFAULT 0, is_deleted INTEGER NOT NULL DEFAULT 0)";
// Member ids and products are kept as text inside the game's row. There is no is_deleted column
// here, and a key in the map without a column of its own makes the insert fail.
const char *const gamesSchema =
    "CREATE TABLE games (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, table_id INTEGER, "
    "snooker_club_id INTEGER, member_ids TEXT, products TEXT, game_type TEXT, player_mode TEXT, start_time TEXT, "
    "end_time TEXT, price_per_minute REAL, total_price REAL, status TEXT DEFAULT 'unpaid', payment_mode TEXT, "
    "ticket_id INTEGER, created_at TEXT, updated_at TEXT, is_synced INTEGER NOT NULL DEFAULT 0)";
// Apart from the two flags, these columns accept NULL, so an unset field may be written as NULL or
// left out.
const char *const expensesSchema =
    "CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, snooker_club_id INTEGER, "
    "name TEXT, cost REAL, date TEXT, created_at TEXT, updated_at TEXT, is_synced INTEGER NOT NULL DEFAULT 0, "
    "is_deleted INTEGER NOT NULL DEFAULT 0)";
// phone is TEXT, which keeps the leading zero of "0300"; INTEGER affinity would store 300.
const char *const usersSchema =
    "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, username TEXT, email TEXT, "
    "phone TEXT, password TEXT, pin TEXT, role TEXT, status TEXT, created_at TEXT, updated_at TEXT, "
    "is_synced INTEGER NOT NULL DEFAULT 0)";

// Stores the map as the only row of a new table and returns that row with all its columns. Columns
// the map did not name come back too, as NULL or as their default, so the reader may see more keys
// than were written. A database error ends the whole run through qFatal, since no comparison would
// mean anything after it.
QVariantMap throughSqlite(const QVariantMap &row, const char *schema, const QString &table)
{
    // Connection names are global to the program, so each call takes a new one: roundtrip1,
    // roundtrip2 and so on.
    static int connections = 0;
    const QString name = QStringLiteral("roundtrip%1").arg(++connections);
    QVariantMap out;
    {
        // db, query and record live in this inner block so that they are gone before
        // removeDatabase runs; Qt warns that a connection is still in use if any object holds it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Each connection to :memory: has a database of its own, so no table or row is left over
        // from an earlier call.
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            qFatal("cannot open SQLite: %s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(schema)))
            qFatal("schema: %s", qPrintable(query.lastError().text()));

        const QStringList columns = row.keys();
        QStringList placeholders;
        for (const QString &c : columns)
            placeholders << QLatin1Char(':') + c;
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // values are bound. For the keys cost and id this gives INSERT INTO t (cost,id) VALUES
        // (:cost,:id).
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(','))));
        for (const QString &c : columns)
            query.bindValue(QLatin1Char(':') + c, row.value(c));
        if (!query.exec())
            qFatal("insert: %s", qPrintable(query.lastError().text()));

        // The table holds one row, so the first next() lands on it; an empty result is treated as
        // an error as well.
        if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(table)) || !query.next())
            qFatal("select: %s", qPrintable(query.lastError().text()));
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            out.insert(record.fieldName(i), record.value(i));
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// JSON has one number type, so the difference between an integer and a whole double is lost on the
// way, and fromJson has to accept either.
QVariantMap throughJsonText(const QVariantMap &map)
{
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(text).object().toVariantMap();
}

// Some JSON readers hand every number over as a double.
QVariant numbersAsDoubles(const QVariant &value)
{
    // Walks into nested maps and lists and converts copies, leaving the argument as it was. Texts,
    // nulls and flags pass through unchanged, so numbers inside an encoded text are not touched.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = numbersAsDoubles(*it);
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &v : list)
            v = numbersAsDoubles(v);
        return list;
    }
    default:
        return value;
    }
}

// Equality is the record's own operator==. On a mismatch both sides are printed through toJson, so
// a difference in a field that toJson does not write would not show in the output.
template <typename Record>
bool same(const Record &read, const Record &expected, const char *route)
{
    if (read == expected)
        return true;
    qWarning().noquote() << route << "\n  read:    " << read.toJson() << "\n  written: " << expected.toJson();
    return false;
}

// The record is written once and all routes start from that map. The && stops at the first route
// that fails, so the warning names that route and the later ones are not tried.
template <typename Record>
bool roundTrips(const Record &record, const char *schema, const QString &table)
{
    const QVariantMap written = record.toJson();
    return same(Record::fromJson(written), record, "map")
           && same(Record::fromJson(throughJsonText(written)), record, "JSON text")
           && same(Record::fromJson(numbersAsDoubles(throughJsonText(written)).toMap()), record, "JSON doubles")
           && same(Record::fromJson(throughSqlite(written, schema, table)), record, "SQLite row");
}

// The two entries form a running balance: 450 is charged, 200.5 is paid and 249.5 remains. The
// quotes in the description check that escaping survives the trip.
const HistoryEntry debit(
    {.date = "2025-03-07", .type = "debit", .amount = 450, .description = "Table 2 \"Frame\"", .balanceAfter = 450});
const HistoryEntry payment(
    {.date = "2025-03-08", .type = "payment", .amount = 200.5, .description = "Cash", .balanceAfter = 249.5});

} // namespace

class TestModelsRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void game()
    {
        // ticketId needs more than 32 bits but stays below 2^53, so the route through doubles
        // keeps it exact. The product line adds up, 2 times 50.5 being 101, and its fraction has
        // to survive the encoding as text.
        const GameModel full({.id = 7,
                              .serverId = 70,
                              .tableId = 3,
                              .snookerClubId = 2,
                              .memberIdsRaw = GameModel::encodeMemberIds({3, 9}),
                              .productsRaw = GameModel::encodeProducts({GameProduct(
                                  {.productId = 2, .name = "Tea", .quantity = 2, .unitCost = 50.5, .totalCost = 101})}),
                              .gameType = "Frame",
                              .playerMode = "Double",
                              .startTime = "2025-03-07 09:05:00",
                              .endTime = "2025-03-07 10:06:01",
                              .pricePerMinute = 600,
                              .totalPrice = 701.0,
                              .createdAt = "2025-03-07T09:05:00.000",
                              .updatedAt = "2025-03-07T10:06:01.250",
                              .isSynced = 1,
                              .status = "paid",
                              .paymentMode = "khata",
                              .ticketId = 1741323961000});
        QVERIFY(roundTrips(full, gamesSchema, "games"));

        // A running game: no end, no total, no payment; the id is set because the
        // database would otherwise choose one.
        const GameModel running({.id = 1,
                                 .tableId = 3,
                                 .memberIdsRaw = "[]",
                                 .productsRaw = "[]",
                                 .gameType = "Frame",
                                 .playerMode = "Single",
                                 .startTime = "2025-03-07 09:05:00",
                                 .pricePerMinute = 300});
        // Unset fields must come back unset, both when their key is absent and when SQLite returns
        // a NULL column for them.
        QVERIFY(roundTrips(running, gamesSchema, "games"));
    }

    void table()
    {
        QVERIFY(roundTrips(TableModel({.id = 1,
                                       .serverId = 10,
                                       .snookerClubId = 2,
                                       .tableName = "Table 1",
                                       .defaultMinutes = 45,
                                       .createdAt = "2025-03-07T09:05:00.000",
                                       .updatedAt = "2025-03-07T09:05:00.000",
                                       .isSynced = 1}),
                           tablesSchema, "tables"));
        // A club id of 0 must read back as 0, while the server id and the timestamps stay unset.
        QVERIFY(roundTrips(TableModel({.id = 2, .snookerClubId = 0, .tableName = "Table 2"}), tablesSchema, "tables"));
    }

    void priceList()
    {
        // "c" and "u" are no dates, so this passes only if timestamps are carried as plain text
        // and not parsed. The cost of 450.75 is exact in binary, so no rounding can blur the
        // comparison.
        QVERIFY(roundTrips(PriceListModel({.id = 1,
                                           .serverId = 10,
                                           .snookerClubId = 2,
                                           .gameType = "Century",
                                           .cost = 450.75,
                                           .rateType = "per_minute",
                                           .createdAt = "c",
                                           .updatedAt = "u",
                                           .isSynced = 1}),
                           pricelistsSchema, "pricelists"));
        QVERIFY(roundTrips(PriceListModel({.id = 2, .snookerClubId = 2, .gameType = "Frame", .cost = 300}),
                           pricelistsSchema, "pricelists"));
    }

    void member()
    {
        // The balance equals the last entry's balanceAfter. Both entries must come back in the
        // same order, with the deleted flag still set.
        QVERIFY(roundTrips(MemberModel({.id = 1,
                                        .serverId = 10,
                                        .snookerClubId = 2,
                                        .name = "Ali",
                                        .number = "+923001234567",
                                        .currentBalance = 249.5,
                                        .historyLog = {debit, payment},
                                        .createdAt = "c",
                                        .updatedAt = "u",
                                        .isSynced = 1,
                                        .isDeleted = 1}),
                           membersSchema, "members"));
        // With no number and no history, the missing number must stay missing and the empty
        // history must stay empty.
        QVERIFY(roundTrips(MemberModel({.id = 2, .name = "Walk-in"}), membersSchema, "members"));
    }

    void product()
    {
        QVERIFY(roundTrips(ProductModel({.id = 1,
                                         .serverId = 10,
                                         .snookerClubId = 2,
                                         .name = "Tea",
                                         .cost = 49.5,
                                         .category = "Drinks",
                                         .quantity = 12,
                                         .createdAt = "c",
                                         .updatedAt = "u",
                                         .isSynced = 1}),
                           productsSchema, "products"));
        // A whole-rupee cost travels as 150 in JSON and as a REAL in SQLite.
        QVERIFY(roundTrips(
            ProductModel(
                {.id = 2, .snookerClubId = 2, .name = "Crisps", .cost = 150, .category = "Snacks", .quantity = 0}),
            productsSchema, "products"));
    }

    void expense()
    {
        // 5000 is a whole cost that can change between integer and double on the way; 120.25 in
        // the next record has a fraction.
        QVERIFY(roundTrips(ExpenseModel({.id = 1,
                                         .serverId = 10,
                                         .snookerClubId = 2,
                                         .name = "Rent",
                                         .cost = 5000,
                                         .date = "2025-03-01",
                                         .createdAt = "c",
                                         .updatedAt = "u",
                                         .isSynced = 1}),
                           expensesSchema, "expenses"));
        QVERIFY(roundTrips(
            ExpenseModel({.id = 2, .snookerClubId = 2, .name = "Chalk", .cost = 120.25, .date = "2025-03-02"}),
            expensesSchema, "expenses"));
    }

    void user()
    {
        QVERIFY(roundTrips(UserModel({.id = 1,
                                      .serverId = 77,
                                      .username = "club",
                                      .email = "owner@club.pk",
                                      .phone = "0300",
                                      .role = "admin",
                                      .status = "active",
                                      .createdAt = "c",
                                      .updatedAt = "u",
                                      .isSynced = 1}),
                           usersSchema, "users"));
        // Only the id is set, so the SQLite route fills nearly the whole row with NULLs and the
        // reader must turn them back into unset fields.
        QVERIFY(roundTrips(UserModel({.id = 2}), usersSchema, "users"));
    }
};

// The SQLite driver is a plugin, and Qt needs the application object this macro creates to load it
// reliably.
QTEST_GUILESS_MAIN(TestModelsRoundTrip)
#include "tst_models_roundtrip.moc"
