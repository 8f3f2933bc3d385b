/*
 * Checks the conversion of money, the text forms of dates and durations, and the clock that tests
 * can set. The functions ending in _data fill tables, and the test of the same name runs once for
 * each row. Money is followed from rupees to paisa to text, so a rounding mistake shows at the
 * stage where it happens. The clock is shared by the whole process, and the test that sets it also
 * resets it.
 */
#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/format/Money.h"

#include <QTest>

#include <cmath>

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    // Amounts become paisa before they are added, and round half away from zero.
    void money_data()
    {
        QTest::addColumn<double>("rupees");
        QTest::addColumn<qint64>("paisa");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("decimals");
        // A sum that falls a hair short of 2.5 would round to 2 if taken as it is. Rounding to 250
        // paisa first removes the drift, and the whole amount becomes 3.
        QTest::newRow("a drifted sum of 0.01 + 2.01 + 0.48") << (0.01 + 2.01 + 0.48) << qint64(250) << "3"
                                                             << "2.50";
        QTest::newRow("half a rupee up") << 0.5 << qint64(50) << "1"
                                         << "0.50";
        QTest::newRow("just under a half") << 0.49 << qint64(49) << "0"
                                           << "0.49";
        QTest::newRow("a negative half away from zero") << -2.5 << qint64(-250) << "-3"
                                                        << "-2.50";
        // The sign goes when the whole amount rounds to zero, so the text is 0 and not -0, while
        // the decimals keep it as -0.40.
        QTest::newRow("a negative under half") << -0.4 << qint64(-40) << "0"
                                               << "-0.40";
        // 0.125 is exact in binary, so 12.5 paisa is a true tie and has to become 13. A value like
        // 0.145 has no exact double and would not test the tie.
        QTest::newRow("half a paisa away from zero") << 0.125 << qint64(13) << "0"
                                                     << "0.13";
        QTest::newRow("minus half a paisa away from zero") << -0.125 << qint64(-13) << "0"
                                                           << "-0.13";
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(30) << "0"
                                   << "0.30";
        QTest::newRow("a large bill") << 12345678.9 << qint64(1234567890) << "12345679"
                                      << "12345678.90";
        // NaN and infinity have no integer value, and converting them to one is undefined in C++.
        // They have to be caught beforehand and count as zero.
        QTest::newRow("not a number") << std::nan("") << qint64(0) << "0"
                                      << "0.00";
        QTest::newRow("infinite") << HUGE_VAL << qint64(0) << "0"
                                  << "0.00";
    }
    void money()
    {
        QFETCH(double, rupees);
        QFETCH(qint64, paisa);
        QFETCH(QString, whole);
        QFETCH(QString, decimals);
        QCOMPARE(money::toPaisa(rupees), paisa);
        QCOMPARE(money::wholeText(rupees), whole);
        QCOMPARE(money::decimalsText(money::toPaisa(rupees)), decimals);
        // Starts from the expected paisa and not from the rupees, because rounding cannot be
        // undone: 0.125 comes back as 0.13.
        QCOMPARE(money::toRupees(paisa), double(paisa) / 100.0);
    }
    void lineTotalsAreUnitPaisaTimesQuantity()
    {
        QCOMPARE(money::linePaisa(0.1, 3), qint64(30)); // 0.1 × 3 is 0.30000000000000004 in doubles
        QCOMPARE(money::linePaisa(120, 2), qint64(24000));
        // -50 paisa is exactly half a rupee and goes away from zero to -1, whereas 49 paisa stays
        // under the half and gives 0.
        QCOMPARE(money::wholeRupees(-50), qint64(-1));
        QCOMPARE(money::wholeRupees(49), qint64(0));
    }

    void gameTimeIsZeroPadded()
    {
        const QDateTime dt(QDate(2025, 3, 7), QTime(9, 5, 0));
        QCOMPARE(format::gameTime(dt), QStringLiteral("2025-03-07 09:05:00"));
    }

    void parseGameTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime t(QDate(2025, 3, 7), QTime(9, 5, 0));
        QTest::newRow("blank separator") << "2025-03-07 09:05:00" << t;
        QTest::newRow("T separator") << "2025-03-07T09:05:00" << t;
        QTest::newRow("with millis") << "2025-03-07T09:05:00.000" << t;
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("garbage") << "yesterday" << QDateTime();
        // The shape is right but the day does not exist. It has to be refused and not rolled over
        // into March.
        QTest::newRow("impossible date") << "2025-02-30 10:00:00" << QDateTime();
    }
    void parseGameTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = format::parseGameTime(text);
        // An invalid date in the table means that no result is expected. The early return keeps
        // the empty optional from being dereferenced below.
        if (!expected.isValid()) {
            QVERIFY(!parsed.has_value());
            return;
        }
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, expected);
    }

    void isoTimestampHasMillisAndNoZone()
    {
        // 67 milliseconds need the leading zero: written as .67 they would read back as 670.
        const QDateTime dt(QDate(2025, 12, 1), QTime(23, 4, 5, 67));
        QCOMPARE(format::isoTimestamp(dt), QStringLiteral("2025-12-01T23:04:05.067"));
        QCOMPARE(*format::parseIsoTimestamp(QStringLiteral("2025-12-01T23:04:05.067")), dt);
        // Service timestamps may carry microseconds; the milliseconds survive.
        QCOMPARE(*format::parseIsoTimestamp(QStringLiteral("2025-12-01T23:04:05.067891")), dt);
    }

    void durationDisplay_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0s";
        QTest::newRow("59s") << qint64(59) << "59s";
        QTest::newRow("one minute") << qint64(60) << "1m 0s";
        QTest::newRow("61s") << qint64(61) << "1m 1s";
        QTest::newRow("just under an hour") << qint64(3599) << "59m 59s";
        // From an hour on the seconds are dropped, so 3661 s shows as 1h 1m. Below that they stay
        // even when zero, as in 1m 0s.
        QTest::newRow("an hour") << qint64(3600) << "1h 0m";
        QTest::newRow("3661s") << qint64(3661) << "1h 1m";
        QTest::newRow("2h 5m") << qint64(2 * 3600 + 5 * 60 + 30) << "2h 5m";
    }
    void durationDisplay()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(format::durationDisplay(seconds), text);
    }

    // An unknown duration shows as dashes, which keeps it apart from a known duration of zero, 0s.
    void durationUnknown() { QCOMPARE(format::durationDisplay(std::nullopt), QStringLiteral("--")); }

    void clockCanBeSetAndAdvanced()
    {
        const QDateTime t(QDate(2026, 1, 1), QTime(12, 0));
        Clock::set(t);
        QCOMPARE(Clock::now(), t);
        // The step is in milliseconds, so this moves the clock by one and a half seconds.
        Clock::advance(1500);
        QCOMPARE(Clock::now(), t.addMSecs(1500));
        Clock::reset();
        // One second of slack covers a tick between the two readings.
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) <= 1);
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
