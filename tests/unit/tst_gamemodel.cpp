/*
 * Checks GameModel through Qt Test: each case builds a model from a loosely typed variant map or
 * from named fields, then compares it with an expected model, list or map. The rows for reading,
 * member ids and duration come from functions ending in _data, and Qt Test runs the slot of the
 * same name once per row. The later tests follow the way back: lists encoded as JSON text, the key
 * set that toJson writes, and maps that are written, read and written again. The last one covers
 * copyWith. The slots share no state, so they can run alone or in any order.
 */
#include "core/models/GameModel.h"

#include <QTest>

// Records are built with designated initializers that name only the fields that
// matter; GCC 12 warns about every omitted one.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

Q_DECLARE_METATYPE(GameModel)
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// A NULL column as QtSql hands it over: a null value of the column's type.
QVariant sqlNull()
{
    // The variant is valid and has the type QString but holds no value, so isValid() is true and
    // isNull() is true. A reader that only looks for the key, or only tests isValid(), would take
    // it for an empty text.
    return QVariant(QMetaType::fromType<QString>());
}

// Builds the failure message from toJson(), so it shows the written form of the model. An absent
// list is written as "[]", so a model without a list and one holding "[]" print alike here
// although their raw values differ.
QString describe(const GameModel &g)
{
    QStringList parts;
    const QVariantMap map = g.toJson();
    // QVariantMap iterates in key order, so the two lines of a failure message list the fields in
    // the same sequence. Nulls get their own marker because toString() would turn them into an
    // empty text.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + (it.value().isNull() ? QStringLiteral("<null>") : it.value().toString());
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestGameModel : public QObject
{
    Q_OBJECT
private slots:
    // Games come from rows of older builds and from the service with loose types;
    // reading must never fail and must land on the intended values.
    void lenientReading_data()
    {
        // Columns must exist before the first newRow(), and their names and types must match the
        // QFETCH calls in the test slot.
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<GameModel>("expected");

        QTest::newRow("empty map: defaults, unpaid") << QVariantMap() << GameModel();

        // The ticket id does not fit in 32 bits but lies well below 2^53, so a double carries it
        // exactly. Reading it through int would corrupt it.
        QTest::newRow("integers as JSON doubles") << QVariantMap{{"id", 5.0},        {"server_id", 9.0},
                                                                 {"table_id", 3.0},  {"snooker_club_id", 12.0},
                                                                 {"is_synced", 1.0}, {"ticket_id", 1734230000123.0}}
                                                  << GameModel({.id = 5,
                                                                .serverId = 9,
                                                                .tableId = 3,
                                                                .snookerClubId = 12,
                                                                .isSynced = 1,
                                                                .ticketId = 1734230000123});

        QTest::newRow("SQLite integers and reals")
            << QVariantMap{{"id", qlonglong(5)},
                           {"table_id", qlonglong(3)},
                           {"price_per_minute", 150.0},
                           {"total_price", 300.5},
                           {"ticket_id", qlonglong(1734230000123)}}
            << GameModel(
                   {.id = 5, .tableId = 3, .pricePerMinute = 150, .totalPrice = 300.5, .ticketId = 1734230000123});

        // Blanks around a number are ignored, so " 12 " reads as 12.
        QTest::newRow("numbers as text")
            << QVariantMap{{"table_id", "7"},        {"snooker_club_id", " 12 "}, {"price_per_minute", "150.5"},
                           {"total_price", "120.5"}, {"is_synced", "1"},          {"id", "44"}}
            << GameModel({.id = 44,
                          .tableId = 7,
                          .snookerClubId = 12,
                          .pricePerMinute = 150.5,
                          .totalPrice = 120.5,
                          .isSynced = 1});

        // Truncation drops the fraction, so -2.9 becomes -2 and not -3. This leniency holds for
        // table_id and snooker_club_id; server_id is stricter, and the next row expects 2.5 there
        // to be treated as absent.
        QTest::newRow("reals truncated toward zero") << QVariantMap{{"table_id", 2.9}, {"snooker_club_id", -2.9}}
                                                     << GameModel({.tableId = 2, .snookerClubId = -2});

        // A total that is there but unreadable is 0, not "not yet charged".
        QTest::newRow("unreadable numbers")
            << QVariantMap{{"table_id", "abc"}, {"price_per_minute", "n/a"}, {"total_price", "x"},
                           {"id", "abc"},       {"server_id", 2.5},          {"ticket_id", true}}
            << GameModel({.totalPrice = 0});

        // A null total_price has to stay absent, while the unreadable "x" in the row above becomes
        // 0. A null status falls back to the default "unpaid".
        QTest::newRow("NULL columns are absent")
            << QVariantMap{{"id", sqlNull()},           {"server_id", sqlNull()},   {"member_ids", sqlNull()},
                           {"end_time", sqlNull()},     {"total_price", sqlNull()}, {"status", sqlNull()},
                           {"payment_mode", sqlNull()}, {"ticket_id", sqlNull()}}
            << GameModel();

        // A JSON null reaches a variant map as a valid QVariant holding nullptr, a different type
        // from the SQL null above, so both forms need a row.
        QTest::newRow("JSON nulls are absent") << QVariantMap{{"id", QVariant::fromValue(nullptr)},
                                                              {"total_price", QVariant::fromValue(nullptr)},
                                                              {"start_time", QVariant::fromValue(nullptr)}}
                                               << GameModel();

        // Times are stored exactly as they came: the T separator and the milliseconds survive, and
        // nothing is parsed or normalized on reading.
        QTest::newRow("texts kept") << QVariantMap{{"game_type", "Frame"},
                                                   {"player_mode", "Double"},
                                                   {"start_time", "2025-03-07 09:05:00"},
                                                   {"end_time", "2025-03-07 10:00:00"},
                                                   {"status", "paid"},
                                                   {"payment_mode", "khata"},
                                                   {"created_at", "2025-03-07T09:05:00.000"},
                                                   {"updated_at", "2025-03-07T10:00:00.123"}}
                                    << GameModel({.gameType = "Frame",
                                                  .playerMode = "Double",
                                                  .startTime = "2025-03-07 09:05:00",
                                                  .endTime = "2025-03-07 10:00:00",
                                                  .createdAt = "2025-03-07T09:05:00.000",
                                                  .updatedAt = "2025-03-07T10:00:00.123",
                                                  .status = "paid",
                                                  .paymentMode = "khata"});

        // The doubles 3.0 and 5.0 must come out as 3 and 5. The expected text has "name" before
        // "productId" because object keys are sorted, whatever order they were given in.
        QTest::newRow("lists from the service become JSON text")
            << QVariantMap{{"member_ids", QVariantList{3.0, 5.0}},
                           {"products", QVariantList{QVariantMap{{"productId", 2.0}, {"name", "Tea"}}}}}
            << GameModel({.memberIdsRaw = "[3,5]", .productsRaw = R"([{"name":"Tea","productId":2}])"});

        // Only a list or a text is accepted for these columns. The number 5 must not turn into the
        // text "5".
        QTest::newRow("list columns of another type are absent")
            << QVariantMap{{"member_ids", QVariantMap{{"a", 1}}}, {"products", 5}} << GameModel();

        // Reading does not validate the text. Decoding happens later, in memberIdsList(), which
        // yields an empty list for text it cannot parse.
        QTest::newRow("invalid JSON text is kept as it is")
            << QVariantMap{{"member_ids", "not json"}} << GameModel({.memberIdsRaw = "not json"});
    }
    void lenientReading()
    {
        QFETCH(QVariantMap, map);
        QFETCH(GameModel, expected);
        const GameModel game = GameModel::fromJson(map);
        // Compared by hand instead of with QCOMPARE so that the failure message can show both
        // models field by field.
        if (!(game == expected))
            QFAIL(qPrintable(QStringLiteral("read: %1\nexpected: %2").arg(describe(game), describe(expected))));
    }

    void memberIdsList_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<QList<qint64>>("ids");
        // The test always puts the key into the map, so this row covers an invalid QVariant under
        // "member_ids", not a missing key.
        QTest::newRow("absent") << QVariant() << QList<qint64>();
        QTest::newRow("empty list") << QVariant("[]") << QList<qint64>();
        QTest::newRow("empty text") << QVariant("") << QList<qint64>();
        QTest::newRow("invalid JSON") << QVariant("[3,") << QList<qint64>();
        QTest::newRow("JSON object") << QVariant(R"({"id":3})") << QList<qint64>();
        // Elements are converted one by one: the text "7" counts as 7 and 2.9 is truncated to 2.
        QTest::newRow("mixed elements") << QVariant(R"([4,"7",2.9])") << QList<qint64>{4, 7, 2};
        // This value takes two steps: fromJson turns the list into the text "[3,8]", and
        // memberIdsList() decodes that text again.
        QTest::newRow("from a list value") << QVariant(QVariantList{3.0, qlonglong(8)}) << QList<qint64>{3, 8};
    }
    void memberIdsList()
    {
        QFETCH(QVariant, raw);
        QFETCH(QList<qint64>, ids);
        const GameModel game = GameModel::fromJson({{"member_ids", raw}});
        QCOMPARE(game.memberIdsList(), ids);
        // hasMembers() has to follow the decoded list and not the mere presence of text, so "[]"
        // and "[3," both mean no members.
        QCOMPARE(game.hasMembers(), !ids.isEmpty());
    }

    void memberIdsEncodeAndDecode()
    {
        QCOMPARE(GameModel::encodeMemberIds({}), QStringLiteral("[]"));
        QCOMPARE(GameModel::encodeMemberIds({3}), QStringLiteral("[3]"));
        // The second id needs 64 bits and must be written with all its digits; an exponent form
        // with fewer digits would decode to another id.
        const GameModel game({.memberIdsRaw = GameModel::encodeMemberIds({3, 1734230000123})});
        QCOMPARE(game.memberIdsList(), (QList<qint64>{3, 1734230000123}));
    }

    void productsList()
    {
        // Only object elements are canteen lines; their fields are read leniently.
        const GameModel game({.productsRaw = R"([{"productId":2,"name":"Tea","quantity":"3","unit_cost":50,)"
                                             R"("total_cost":150.5},5,"x",null,{"productId":"9"}])"});
        const QList<GameProduct> products = game.productsList();
        // QCOMPARE leaves the function on a mismatch, so the indexing below is reached only with
        // two entries. Of the five array elements, the number, the text and the null are skipped.
        QCOMPARE(products.size(), 2);
        QCOMPARE(products[0],
                 GameProduct({.productId = 2, .name = "Tea", .quantity = 3, .unitCost = 50, .totalCost = 150.5}));
        // The text "9" is read as a number, and the fields missing from the object keep the
        // defaults of GameProduct.
        QCOMPARE(products[1], GameProduct({.productId = 9}));
        QVERIFY(game.hasProducts());

        // An object at the top level and a truncated array both decode to an empty list instead of
        // failing.
        QVERIFY(GameModel({.productsRaw = "{}"}).productsList().isEmpty());
        QVERIFY(GameModel({.productsRaw = "[{"}).productsList().isEmpty());
        QVERIFY(!GameModel().hasProducts());
    }

    void productsEncodeAndDecode()
    {
        // The escaped quotes check that names survive JSON quoting. The amounts 50.25 and 100.5
        // are exact in binary, so the comparison after the round trip does not hinge on rounding.
        const QList<GameProduct> lines{
            GameProduct({.productId = 2, .name = "Tea \"hot\"", .quantity = 2, .unitCost = 50.25, .totalCost = 100.5}),
            GameProduct({.productId = 7, .name = "Crisps", .quantity = 1, .unitCost = 80, .totalCost = 80}),
        };
        const QString text = GameModel::encodeProducts(lines);
        // The camel-case key is part of the stored format.
        QVERIFY(text.contains(QLatin1String("\"productId\":2")));
        QVERIFY(text.contains(QLatin1String("\"unit_cost\":50.25")));
        QCOMPARE(GameModel({.productsRaw = text}).productsList(), lines);
        QCOMPARE(GameModel::encodeProducts({}), QStringLiteral("[]"));
    }

    void duration_data()
    {
        // The times are QVariant columns so that a row can pass no value at all, which a QString
        // column could not express.
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("end");
        QTest::addColumn<qint64>("seconds"); // -1: none
        QTest::addColumn<QString>("display");
        const QVariant start("2025-03-07 09:05:00");
        QTest::newRow("running") << start << QVariant() << qint64(-1) << "--";
        QTest::newRow("no start") << QVariant() << QVariant("2025-03-07 09:06:00") << qint64(-1) << "--";
        QTest::newRow("59s") << start << QVariant("2025-03-07 09:05:59") << qint64(59) << "59s";
        QTest::newRow("61s") << start << QVariant("2025-03-07 09:06:01") << qint64(61) << "1m 1s";
        // The display shows at most two units: 3661 is 3600 + 60 + 1, and the last second is
        // dropped once there are hours. Below an hour the seconds are shown, as in the row above.
        QTest::newRow("3661s") << start << QVariant("2025-03-07 10:06:01") << qint64(3661) << "1h 1m";
        // The date takes part in the calculation; the clock times alone would give a negative
        // span. The 10 seconds are in the count of 7510 but not in the display.
        QTest::newRow("over midnight") << QVariant("2025-03-07 23:30:00") << QVariant("2025-03-08 01:35:10")
                                       << qint64(2 * 3600 + 5 * 60 + 10) << "2h 5m";
        // Both separators are accepted, even mixed within one game: 09:05:00 to 09:09:30 is 270
        // seconds, or 4 * 60 + 30.
        QTest::newRow("T separator") << QVariant("2025-03-07T09:05:00") << QVariant("2025-03-07 09:09:30")
                                     << qint64(270) << "4m 30s";
        QTest::newRow("unparsable end") << start << QVariant("soon") << qint64(-1) << "--";
    }
    void duration()
    {
        QFETCH(QVariant, start);
        QFETCH(QVariant, end);
        QFETCH(qint64, seconds);
        QFETCH(QString, display);
        const GameModel game = GameModel::fromJson({{"start_time", start}, {"end_time", end}});
        // In the other branch a missing duration becomes -1, which cannot equal the expected
        // non-negative count, so the test fails without reading an empty optional.
        if (seconds < 0)
            QVERIFY(!game.duration().has_value());
        else
            QCOMPARE(game.duration().value_or(-1), seconds);
        QCOMPARE(game.durationDisplay(), display);
    }

    void writtenKeys()
    {
        const QStringList withoutId{"end_time",    "game_type",        "is_synced", "member_ids", "payment_mode",
                                    "player_mode", "price_per_minute", "products",  "server_id",  "snooker_club_id",
                                    "start_time",  "status",           "table_id",  "ticket_id",  "total_price",
                                    "created_at",  "updated_at"};
        QStringList expected = withoutId;
        // QVariantMap::keys() returns the keys in ascending order, so the expected list has to be
        // sorted before comparing, and again after "id" is appended.
        expected.sort();

        // Without an id, inserting the map lets the database choose one.
        const QVariantMap fresh = GameModel({.tableId = 1}).toJson();
        // Comparing the complete list catches extra keys as well as missing ones. It also gives
        // the null checks below their meaning, since value() returns a null variant for a key that
        // is not there.
        QCOMPARE(fresh.keys(), expected);
        QCOMPARE(fresh.value("member_ids"), QVariant(QStringLiteral("[]")));
        QCOMPARE(fresh.value("products"), QVariant(QStringLiteral("[]")));
        QCOMPARE(fresh.value("status"), QVariant(QStringLiteral("unpaid")));
        QVERIFY(fresh.value("total_price").isNull());
        QVERIFY(fresh.value("end_time").isNull());

        expected << "id";
        expected.sort();
        const QVariantMap stored = GameModel({.id = 12}).toJson();
        QCOMPARE(stored.keys(), expected);
        QCOMPARE(stored.value("id").toLongLong(), 12);
    }

    void listColumnRoundTrip()
    {
        // A list from the service is written back as JSON text, which reads the same.
        const GameModel fromService = GameModel::fromJson({{"member_ids", QVariantList{3.0}}});
        const QVariant written = fromService.toJson().value("member_ids");
        // The type is checked apart from the content because the column has to hold text, not the
        // list that was read.
        QCOMPARE(written.metaType().id(), int(QMetaType::QString));
        QCOMPARE(written.toString(), QStringLiteral("[3]"));
        const GameModel stored = GameModel::fromJson(fromService.toJson());
        QCOMPARE(stored.memberIdsRaw(), std::optional<QString>("[3]"));
        QCOMPARE(stored.memberIdsList(), QList<qint64>{3});
        // Writing, reading and writing again must give the same map, so saving a stored game
        // repeatedly does not change it.
        QCOMPARE(stored.toJson(), fromService.toJson());

        // Absent lists are written as "[]" and read back as an empty list.
        const GameModel reread = GameModel::fromJson(GameModel().toJson());
        // The raw value does change here, from absent to "[]", while the written map stays equal.
        QCOMPARE(reread.memberIdsRaw(), std::optional<QString>("[]"));
        QVERIFY(reread.memberIdsList().isEmpty());
        QCOMPARE(reread.toJson(), GameModel().toJson());
    }

    void copyWithReplacesOnlyNamedFields()
    {
        // Designated initializers must follow the declaration order of the fields, so a new field
        // has to be inserted at its proper place in these lists. Fields left out keep their
        // defaults.
        const GameModel running({.id = 4,
                                 .serverId = 40,
                                 .tableId = 2,
                                 .snookerClubId = 7,
                                 .gameType = "Frame",
                                 .playerMode = "Double",
                                 .startTime = "2025-03-07 09:05:00",
                                 .pricePerMinute = 300,
                                 .createdAt = "c",
                                 .updatedAt = "u",
                                 .isSynced = 1,
                                 .paymentMode = "cash",
                                 .ticketId = 99});
        QCOMPARE(running.copyWith({}), running);

        // An isSynced of 0 is a value to apply and must not be mistaken for a field that was not
        // named. The total and updatedAt are taken as passed; copyWith neither computes a price
        // from the times nor stamps the change.
        const GameModel stopped = running.copyWith({.memberIdsRaw = "[3]",
                                                    .productsRaw = "[]",
                                                    .endTime = "2025-03-07 10:05:00",
                                                    .totalPrice = 450.0,
                                                    .updatedAt = "u2",
                                                    .isSynced = 0,
                                                    .status = "unpaid"});
        // The whole model is compared, so the fields that were not named, such as the ticket id
        // and createdAt, are checked for being carried over.
        QCOMPARE(stopped, GameModel({.id = 4,
                                     .serverId = 40,
                                     .tableId = 2,
                                     .snookerClubId = 7,
                                     .memberIdsRaw = "[3]",
                                     .productsRaw = "[]",
                                     .gameType = "Frame",
                                     .playerMode = "Double",
                                     .startTime = "2025-03-07 09:05:00",
                                     .endTime = "2025-03-07 10:05:00",
                                     .pricePerMinute = 300,
                                     .totalPrice = 450.0,
                                     .createdAt = "c",
                                     .updatedAt = "u2",
                                     .isSynced = 0,
                                     .status = "unpaid",
                                     .paymentMode = "cash",
                                     .ticketId = 99}));
        // The original is untouched.
        QVERIFY(!running.endTime().has_value());

        // The id can be replaced too, and "s" shows that a start time is stored without being
        // checked as a date.
        const GameModel other = running.copyWith({.id = 5, .startTime = "s", .createdAt = "c2", .status = "paid"});
        QCOMPARE(other.id(), std::optional<qint64>(5));
        QCOMPARE(other.startTime(), std::optional<QString>("s"));
        QCOMPARE(other.createdAt(), std::optional<QString>("c2"));
        QCOMPARE(other.status(), QStringLiteral("paid"));
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestGameModel)
#include "tst_gamemodel.moc"
