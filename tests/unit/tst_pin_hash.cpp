/*
 * Checks that PinHash::verify accepts a PIN against the text PinHash::hash made from it, and
 * refuses other PINs and altered texts. One hash made in initTestCase serves several tests, which
 * read it and leave it unchanged. Two tables drive the refusals: one varies the PIN against a good
 * text, the other mostly varies the text.
 */
#include "database/db/PinHash.h"

#include <QRandomGenerator>
#include <QTest>

#include <sodium.h>

class TestPinHash : public QObject
{
    Q_OBJECT

    QString m_stored; // PinHash::hash("4821"), made once: each hash costs real time

private slots:
    void initTestCase() { m_stored = PinHash::hash(QStringLiteral("4821")); }

    void storedTextDoesNotRevealThePin()
    {
        QVERIFY(!m_stored.contains(QStringLiteral("4821")));
        QVERIFY2(m_stored.startsWith(QStringLiteral("$argon2id$")), qPrintable(m_stored));
        // A fresh salt each time: equal PINs of two clubs do not give equal texts.
        QVERIFY(PinHash::hash(QStringLiteral("4821")) != m_stored);
    }

    void rightPinVerifies()
    {
        QVERIFY(PinHash::verify(QStringLiteral("4821"), m_stored));
        const QString zeros = PinHash::hash(QStringLiteral("0000"));
        QVERIFY(PinHash::verify(QStringLiteral("0000"), zeros));
        QVERIFY(!PinHash::verify(QStringLiteral("4821"), zeros));
    }

    void otherPinsDoNotVerify_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::newRow("one digit off") << "4822";
        QTest::newRow("prefix") << "482";
        QTest::newRow("longer") << "48210";
        QTest::newRow("empty") << "";
        QTest::newRow("leading blank") << " 4821";
        QTest::newRow("other script digits") << QString::fromUtf8("\u0664\u0668\u0662\u0661");
        QTest::newRow("the stored text itself") << QString();
    }
    void otherPinsDoNotVerify()
    {
        QFETCH(QString, pin);
        // The null QString of the last row stands for m_stored, so the hash text is itself tried
        // as the PIN. Testing isEmpty() instead would also replace an empty PIN.
        if (pin.isNull())
            pin = m_stored;
        QVERIFY(!PinHash::verify(pin, m_stored));
    }

    void damagedStoredValuesNeverVerify_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pin");
        const QString good = PinHash::hash(QStringLiteral("4821"));
        QString flipped = good;
        // Swaps one character near the end for A, or for B if it already is A, so the text differs
        // from good whatever the salt gave.
        flipped[flipped.size() - 3] = flipped.at(flipped.size() - 3) == QLatin1Char('A') ? QLatin1Char('B')
                                                                                         : QLatin1Char('A');
        QString noise;
        // The fixed seed repeats the same noise on each run. The code units go from 1 to 0xD7FE,
        // which leaves out NUL and the surrogates.
        QRandomGenerator random(7);
        for (int i = 0; i < 300; ++i)
            noise.append(QChar(char16_t(random.bounded(1, 0xD7FF))));

        QTest::newRow("null") << QString() << "4821";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "    "
                               << "";
        QTest::newRow("plain-text pin") << "4821"
                                        << "4821";
        QTest::newRow("truncated") << good.left(good.size() - 10) << "4821";
        QTest::newRow("hash changed") << flipped << "4821";
        QTest::newRow("header only") << "$argon2id$v=19$m=65536,t=2,p=1$"
                                     << "4821";
        // A reader that stops at the NUL would see just the good text and accept it, so the whole
        // string has to be judged.
        QTest::newRow("embedded NUL") << good + QChar(u'\0') + QStringLiteral("x") << "4821";
        QTest::newRow("very long") << good + QString(500, QLatin1Char('a')) << "4821";
        QTest::newRow("noise") << noise << "4821";
    }
    void damagedStoredValuesNeverVerify()
    {
        QFETCH(QString, stored);
        QFETCH(QString, pin);
        QVERIFY(!PinHash::verify(pin, stored));
    }
};

QTEST_GUILESS_MAIN(TestPinHash)
#include "tst_pin_hash.moc"
