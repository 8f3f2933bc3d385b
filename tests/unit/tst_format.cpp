#include "core/Clock.h"
#include "core/format/Format.h"

#include <QTest>

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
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
        QTest::newRow("impossible date") << "2025-02-30 10:00:00" << QDateTime();
    }
    void parseGameTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = format::parseGameTime(text);
        if (!expected.isValid()) {
            QVERIFY(!parsed.has_value());
            return;
        }
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, expected);
    }

    void isoTimestampHasMillisAndNoZone()
    {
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

    void durationUnknown() { QCOMPARE(format::durationDisplay(std::nullopt), QStringLiteral("--")); }

    void clockCanBeSetAndAdvanced()
    {
        const QDateTime t(QDate(2026, 1, 1), QTime(12, 0));
        Clock::set(t);
        QCOMPARE(Clock::now(), t);
        Clock::advance(1500);
        QCOMPARE(Clock::now(), t.addMSecs(1500));
        Clock::reset();
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) <= 1);
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
