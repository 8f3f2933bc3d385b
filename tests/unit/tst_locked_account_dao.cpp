/*
 * Checks how LockedAccountDao writes, reads, replaces and clears the account a device is locked
 * to, and whom that lock lets in. The DAO and DatabaseHelper are singletons, so init() points the
 * helper at a path from a new TestEnv before each test and cleanup() resets it afterwards. Tests
 * act through dao() and then look either through it again or straight at the table with rows().
 * exec() prepares states the DAO would not produce itself, such as two rows, a refusing trigger or
 * a missing table.
 */
#include "core/Clock.h"
#include "database/dao/LockedAccountDao.h"
#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/TestEnv.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

class TestLockedAccountDao : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    LockedAccountDao &dao() { return LockedAccountDao::instance(); }

    static void exec(const QString &sql)
    {
        QSqlQuery query(DatabaseHelper::instance().database());
        if (!query.exec(sql))
            QFAIL(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
    }

    // Reads past the DAO, so that leftover rows a single-row answer would hide are counted too.
    // The e-mail comes first in each row, which is why rows().first().first() is compared with an
    // address.
    static QList<QVariantList> rows()
    {
        QList<QVariantList> result;
        QSqlQuery query(DatabaseHelper::instance().database());
        query.exec(QStringLiteral("SELECT email, user_id, locked_at FROM locked_account ORDER BY id"));
        while (query.next())
            result << QVariantList{query.value(0), query.value(1), query.value(2)};
        return result;
    }

private slots:
    void init()
    {
        // The environment comes first because the database path is taken from it.
        env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        // A fixed time with odd milliseconds lets locked_at be compared to the last digit.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589)));
    }

    void cleanup()
    {
        // The helper lets go of the database before the environment that supplied its path is
        // destroyed.
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    void newDeviceHasNoLockAndAllowsAnyone()
    {
        QVERIFY(!dao().getLockedAccount());
        QVERIFY(dao().isAccountAllowed(QStringLiteral("owner@club.pk"), 7));
        QVERIFY(dao().isAccountAllowed(QString(), 0));
    }

    void saveWritesOneRowStampedNow()
    {
        dao().saveLockedAccount(QStringLiteral("owner@club.pk"), 7);

        const auto lock = dao().getLockedAccount();
        QVERIFY(lock);
        QCOMPARE(lock->value(QStringLiteral("email")).toString(), QStringLiteral("owner@club.pk"));
        QCOMPARE(lock->value(QStringLiteral("user_id")).toLongLong(), 7);
        QCOMPARE(lock->value(QStringLiteral("locked_at")).toString(), QStringLiteral("2026-03-14T09:26:53.589"));
    }

    void saveReplacesTheEarlierLock()
    {
        dao().saveLockedAccount(QStringLiteral("first@club.pk"), 1);
        // One second later, 53.589 becomes 54.589, so the row below proves that the second save
        // wrote its own stamp.
        Clock::advance(1000);
        dao().saveLockedAccount(QStringLiteral("second@club.pk"), 2);

        QCOMPARE(rows(), (QList<QVariantList>{
                             {QStringLiteral("second@club.pk"), 2, QStringLiteral("2026-03-14T09:26:54.589")}}));
    }

    void saveLeavesOneRowEvenWhenSeveralWereThere()
    {
        exec(QStringLiteral("INSERT INTO locked_account (email, user_id, locked_at) VALUES "
                            "('a@club.pk', 1, 'x'), ('b@club.pk', 2, 'y')"));
        // With two rows present the DAO answers with the one inserted first. The save that follows
        // must remove both, not just the one it would have read.
        QCOMPARE(dao().getLockedAccount()->value(QStringLiteral("email")).toString(), QStringLiteral("a@club.pk"));

        dao().saveLockedAccount(QStringLiteral("c@club.pk"), 3);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first().first().toString(), QStringLiteral("c@club.pk"));
    }

    void isAccountAllowed_data()
    {
        QTest::addColumn<QString>("email");
        // The ids below are cast to qint64 because a test data column takes only values of its
        // declared type.
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same account") << "owner@club.pk" << qint64(7) << true;
        QTest::newRow("same e-mail, other user id") << "owner@club.pk" << qint64(8) << false;
        QTest::newRow("other e-mail, same user id") << "other@club.pk" << qint64(7) << false;
        QTest::newRow("other e-mail and user id") << "other@club.pk" << qint64(9) << false;
        // The text is compared exactly: the lock does not know that e-mail is case-blind.
        QTest::newRow("letter case differs") << "Owner@club.pk" << qint64(7) << false;
        QTest::newRow("trailing blank") << "owner@club.pk " << qint64(7) << false;
    }
    void isAccountAllowed()
    {
        QFETCH(QString, email);
        QFETCH(qint64, userId);
        QFETCH(bool, allowed);
        // Every data row meets the same lock, so e-mail and user id must both match for a yes.
        dao().saveLockedAccount(QStringLiteral("owner@club.pk"), 7);
        QCOMPARE(dao().isAccountAllowed(email, userId), allowed);
    }

    void clearRemovesTheLock()
    {
        dao().saveLockedAccount(QStringLiteral("owner@club.pk"), 7);
        dao().clearLockedAccount();
        QVERIFY(!dao().getLockedAccount());
        QVERIFY(dao().isAccountAllowed(QStringLiteral("other@club.pk"), 9));
        dao().clearLockedAccount(); // nothing left to clear: no error
    }

    void valuesAreStoredAsGivenNotAsSql()
    {
        // Pasted into a statement, this text would close the string and run its own DELETE. As a
        // bound value it comes back letter for letter.
        const QString email = QStringLiteral("x'); DELETE FROM locked_account; --@club.pk");
        dao().saveLockedAccount(email, 5);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(dao().getLockedAccount()->value(QStringLiteral("email")).toString(), email);
        QVERIFY(dao().isAccountAllowed(email, 5));
    }

    void failedSaveKeepsTheEarlierLock()
    {
        dao().saveLockedAccount(QStringLiteral("owner@club.pk"), 7);
        // The trigger aborts the insert half of the replacement. Whatever the save had already
        // done to the owner's row must then be undone, or the device would be left without a lock.
        exec(QStringLiteral("CREATE TRIGGER refuse_lock BEFORE INSERT ON locked_account "
                            "BEGIN SELECT RAISE(ABORT, 'disk said no'); END"));

        QVERIFY_THROWS_EXCEPTION(DatabaseError, dao().saveLockedAccount(QStringLiteral("other@club.pk"), 9));

        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first().first().toString(), QStringLiteral("owner@club.pk"));
        QVERIFY(!dao().isAccountAllowed(QStringLiteral("other@club.pk"), 9));
        // The connection is usable afterwards: no transaction was left open.
        exec(QStringLiteral("DROP TRIGGER refuse_lock"));
        dao().saveLockedAccount(QStringLiteral("other@club.pk"), 9);
        QVERIFY(dao().isAccountAllowed(QStringLiteral("other@club.pk"), 9));
    }

    // No lock means everyone is allowed, so a read error answered as "no lock" would open the
    // device to any account. Both calls must throw instead.
    void missingTableIsReportedNotTakenForNoLock()
    {
        exec(QStringLiteral("DROP TABLE locked_account"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dao().getLockedAccount());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dao().isAccountAllowed(QStringLiteral("a@club.pk"), 1));
    }
};

QTEST_GUILESS_MAIN(TestLockedAccountDao)
#include "tst_locked_account_dao.moc"
