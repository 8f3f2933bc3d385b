/*
 * Pins down how loosely typed values and stored texts become numbers and enums. The two number
 * parsers give 0 for input they cannot read, so their callers cannot tell a bad value from a real
 * zero. The mode conversions return an empty optional for unknown text instead, which leaves the
 * choice of a default to the caller.
 */
#include "core/models/LocalPaymentMode.h"
#include "core/models/ParseHelpers.h"
#include "core/models/PlayerMode.h"
#include "core/models/ReceiptPaymentMode.h"

#include <QTest>

#include <limits>

class TestModelsParse : public QObject
{
    Q_OBJECT
private slots:
    void parseInt_data()
    {
        QTest::addColumn<QVariant>("value");
        // The expected values are wrapped in qint64 because a bare 0 would be an int, and Qt Test
        // stops the run when a value differs from its column's type.
        QTest::addColumn<qint64>("expected");
        QTest::newRow("absent") << QVariant() << qint64(0);
        QTest::newRow("JSON null") << QVariant::fromValue(nullptr) << qint64(0);
        // A variant that has a type but no value, unlike the untyped one in the "absent" row.
        QTest::newRow("NULL column") << QVariant(QMetaType::fromType<qlonglong>()) << qint64(0);
        QTest::newRow("int") << QVariant(5) << qint64(5);
        QTest::newRow("qlonglong beyond 32 bits") << QVariant(qlonglong(1734230000123)) << qint64(1734230000123);
        // Values beyond the range stop at the largest qint64. For 1e30 further down, a plain cast
        // would be undefined behaviour in C++.
        QTest::newRow("huge unsigned saturates")
            << QVariant(std::numeric_limits<qulonglong>::max()) << std::numeric_limits<qint64>::max();
        QTest::newRow("whole double") << QVariant(5.0) << qint64(5);
        QTest::newRow("double truncated") << QVariant(2.9) << qint64(2);
        QTest::newRow("negative double toward zero") << QVariant(-2.9) << qint64(-2);
        QTest::newRow("huge double saturates") << QVariant(1e30) << std::numeric_limits<qint64>::max();
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << qint64(0);
        QTest::newRow("text") << QVariant("7") << qint64(7);
        QTest::newRow("text with blanks") << QVariant(" 7 ") << qint64(7);
        QTest::newRow("negative text") << QVariant("-12") << qint64(-12);
        // Text must be a whole decimal integer: "2.9" gives 0, although the double 2.9 is cut to
        // 2.
        QTest::newRow("decimal text fails") << QVariant("2.9") << qint64(0);
        QTest::newRow("hex text fails") << QVariant("0x10") << qint64(0);
        QTest::newRow("garbage") << QVariant("abc") << qint64(0);
        QTest::newRow("empty text") << QVariant("") << qint64(0);
        // QVariant's own conversion would turn true into 1, so flags have to be turned away
        // explicitly.
        QTest::newRow("flag") << QVariant(true) << qint64(0);
        QTest::newRow("bytes") << QVariant(QByteArray("42")) << qint64(42);
        QTest::newRow("list") << QVariant(QVariantList{1}) << qint64(0);
    }
    void parseInt()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        // The :: reaches the global function; inside this class the plain name means the test
        // slot.
        QCOMPARE(::parseInt(value), expected);
    }

    void parseDouble_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("absent") << QVariant() << 0.0;
        QTest::newRow("NULL column") << QVariant(QMetaType::fromType<double>()) << 0.0;
        QTest::newRow("real") << QVariant(120.5) << 120.5;
        QTest::newRow("int") << QVariant(3) << 3.0;
        QTest::newRow("qlonglong") << QVariant(qlonglong(-40)) << -40.0;
        QTest::newRow("text") << QVariant("120.5") << 120.5;
        QTest::newRow("text with blanks") << QVariant(" 1e3 ") << 1000.0;
        QTest::newRow("comma decimal fails") << QVariant("1,5") << 0.0;
        QTest::newRow("garbage") << QVariant("abc") << 0.0;
        QTest::newRow("nan text") << QVariant("nan") << 0.0;
        QTest::newRow("inf text") << QVariant("inf") << 0.0;
        QTest::newRow("flag") << QVariant(true) << 0.0;
    }
    void parseDouble()
    {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        QCOMPARE(::parseDouble(value), expected);
    }

    void playerMode()
    {
        QCOMPARE(toText(PlayerMode::single), QStringLiteral("Single"));
        QCOMPARE(toText(PlayerMode::double_), QStringLiteral("Double"));
        // Each mode must survive the trip to text and back. The expected side is wrapped in an
        // optional because QCOMPARE wants the same type on both sides.
        for (PlayerMode m : {PlayerMode::single, PlayerMode::double_})
            QCOMPARE(playerModeFromText(toText(m)), std::optional<PlayerMode>(m));
        QVERIFY(!playerModeFromText(QStringLiteral("Triple")));
        QVERIFY(!playerModeFromText(QString()));
        QCOMPARE(costMultiplier(PlayerMode::single), 1);
        QCOMPARE(costMultiplier(PlayerMode::double_), 2);
    }

    void paymentModes()
    {
        QCOMPARE(toText(LocalPaymentMode::cash), QStringLiteral("cash"));
        QCOMPARE(toText(LocalPaymentMode::khata), QStringLiteral("khata"));
        QCOMPARE(localPaymentModeFromText(QStringLiteral("khata")), std::optional(LocalPaymentMode::khata));
        QCOMPARE(localPaymentModeFromText(QStringLiteral("cash")), std::optional(LocalPaymentMode::cash));
        QVERIFY(!localPaymentModeFromText(QStringLiteral("card")));

        // Local and receipt modes are separate enums, so the mapping is checked value by value.
        QCOMPARE(toReceiptPaymentMode(LocalPaymentMode::cash), ReceiptPaymentMode::cash);
        QCOMPARE(toReceiptPaymentMode(LocalPaymentMode::khata), ReceiptPaymentMode::khata);
        for (ReceiptPaymentMode m : {ReceiptPaymentMode::cash, ReceiptPaymentMode::khata})
            QCOMPARE(receiptPaymentModeFromText(toText(m)), std::optional<ReceiptPaymentMode>(m));
        QVERIFY(!receiptPaymentModeFromText(QString()));
    }
};

// Runs without a GUI, since only values are converted.
QTEST_GUILESS_MAIN(TestModelsParse)
#include "tst_models_parse.moc"
