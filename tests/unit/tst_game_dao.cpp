/*
 * Runs the game data access object against a real database file in the test environment. Tests
 * insert games made by game(), change them through the object and read them back with stored(),
 * often comparing whole rows. Much of this is about the synced flag: changes made locally clear
 * it, while markSynced() and updateFromServer() set it. The database helper is shared by the whole
 * process, so init() has to point it at the new file before the first query and cleanup() has to
 * reset it.
 */
#include "database/dao/DaoSql.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/TestEnv.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

GameDao &dao()
{
    return GameDao::instance();
}

// endTime alone decides the kind of game: without it the game is running and has no total, with it
// the game is finished at 460. The status is left to the model's default, which reads back as
// unpaid.
GameModel game(qint64 tableId, std::optional<QString> endTime = std::nullopt, int synced = 0)
{
    return GameModel({.tableId = tableId,
                      .snookerClubId = 7,
                      .memberIdsRaw = QStringLiteral("[3]"),
                      .productsRaw = QStringLiteral(
                          R"([{"productId":4,"name":"Cola","quantity":2,"unit_cost":80,"total_cost":160}])"),
                      .gameType = QStringLiteral("Frame"),
                      .playerMode = QStringLiteral("Single"),
                      .startTime = QStringLiteral("2025-03-07 09:05:00"),
                      .endTime = endTime,
                      .pricePerMinute = 300,
                      .totalPrice = endTime ? std::optional<double>(460) : std::nullopt,
                      .isSynced = synced});
}

// Keeps the order of the list, so comparing ids also checks the sorting. The games must have been
// read from the database, since the id is dereferenced without a check.
QList<qint64> ids(const QList<GameModel> &games)
{
    QList<qint64> result;
    for (const GameModel &g : games)
        result.append(*g.id());
    return result;
}

// A missing row gives a default game, so the caller's comparison fails in the normal way and no
// empty optional is read.
GameModel stored(qint64 id)
{
    const auto g = dao().getById(id);
    return g ? *g : GameModel();
}

} // namespace

class TestGameDao : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
    }
    void cleanup()
    {
        // The helper lets go of the database before the environment that supplied its path is
        // released.
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void listsAndLookups()
    {
        // Table 1 gets a finished game (a) and two running ones (c, then d), table 2 a running one
        // (b), and table 3 a paid one. Ids rise by one with each insert, which is why the last
        // game is d + 1 below.
        const qint64 a = dao().insertOrReplace(game(1, QStringLiteral("2025-03-07 09:30:00")));
        const qint64 b = dao().insertOrReplace(game(2));
        const qint64 c = dao().insertOrReplace(game(1));
        const qint64 d = dao().insertOrReplace(game(1));
        dao().insertOrReplace(
            game(3, QStringLiteral("2025-03-07 10:00:00")).copyWith({.status = QStringLiteral("paid")}));

        // The games share one start time, so sorting by it alone could not give this order, newest
        // first.
        QCOMPARE(dao().getByTableId(1), (QList<GameModel>{stored(d), stored(c), stored(a)}));
        // The newest running game of the table, not a finished one.
        QCOMPARE(dao().getActiveByTableId(1)->id(), std::optional<qint64>(d));
        QVERIFY(!dao().getActiveByTableId(3));
        QCOMPARE(ids(dao().getAll()).first(), d + 1);
        // Pending games come oldest first, the reverse of getAll(). Running and paid games count
        // as pending too, as long as they have not been sent.
        QCOMPARE(ids(dao().getPendingSync()), (QList<qint64>{a, b, c, d, d + 1}));
        QCOMPARE(dao().getPendingSyncCount(), 5);

        // Ties local row b to the service's id 900 and takes it off the pending list, from 5 to 4.
        // The lookup and the deletion by 900 then have to reach that same row.
        dao().markSynced(b, 900);
        QCOMPARE(dao().getPendingSyncCount(), 4);
        QCOMPARE(dao().getByServerId(900)->id(), std::optional<qint64>(b));
        QCOMPARE(dao().getAllServerIds(), QSet<qint64>{900});
        dao().deleteByServerId(900);
        QVERIFY(!dao().getById(b));
        dao().deleteGame(a);
        QVERIFY(!dao().getById(a));
    }

    // The bulk read takes the values straight from SQLite; whatever a row holds
    // (NULLs, numbers kept as text, text where numbers belong, raw bytes, texts
    // that repeat) it must give the very games the general row reader gives.
    void readsRowsAsTheGeneralReaderDoes_data()
    {
        // Each row is a list of SQL literals in the order of the column list in the test below. It
        // goes into the INSERT as it stands, so texts bring their own quotes. The id is left out
        // and assigned by SQLite.
        QTest::addColumn<QString>("values");
        QTest::newRow("ordinary") << QStringLiteral(
            "41, 3, 7, '[3]', '[{\"productId\":4,\"quantity\":2}]', 'Frame', 'Single', '2025-03-07 09:05:00', "
            "'2025-03-07 09:30:00', 300, 460.5, 'paid', 'cash', 1741330000000, '2025-03-07T09:05:00.000', "
            "'2025-03-07T09:30:00.000', 1");
        QTest::newRow("nulls") << QStringLiteral(
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0");
        // SQLite stores by value and not strictly by column type: a column with numeric affinity
        // turns '450.5' into a number but keeps 'abc' as text. Both readers have to convert such
        // values the same way.
        QTest::newRow("numbers as text, text as numbers") << QStringLiteral(
            "'abc', '3x', ' 7', 5, 6, 42, 2.5, 20250307, 'later', 'n/a', '450.5', 0, 1, 'none', 17, 18.5, 1");
        // Blob literals put raw bytes where text is expected. One of them is a single zero byte,
        // on which a reader that stops at NUL would differ from one that goes by length.
        QTest::newRow("raw bytes") << QStringLiteral(
            "NULL, 3, 7, X'5B5D', X'5B315D', X'46', 'Double', X'00', NULL, 0, 0, 'unpaid', NULL, NULL, '', '', 0");
        // 1e300 is far beyond a 64-bit integer, so a total read through an integer would be lost.
        // The mixed scripts would show text that is decoded byte by byte.
        QTest::newRow("non-ASCII and empty") << QStringLiteral(
            "NULL, 3, 7, '[]', '[]', 'Snooker ⚡ خاص', '', '2025-03-07 09:05:00', '', -0.0, 1e300, '', '', 0, "
            "'ä', 'ß', 0");
    }
    void readsRowsAsTheGeneralReaderDoes()
    {
        QFETCH(QString, values);
        QSqlQuery insert(DatabaseHelper::instance().database());
        const QString columns = QStringLiteral(
            "server_id, table_id, snooker_club_id, member_ids, products, game_type, player_mode, start_time, end_time, "
            "price_per_minute, total_price, status, payment_mode, ticket_id, created_at, updated_at, is_synced");
        // The same row three times, so that repeated texts are shared between rows.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(insert.exec(QStringLiteral("INSERT INTO games (%1) VALUES (%2)").arg(columns, values)),
                     qPrintable(insert.lastQuery()));

        // This is the reference: the general reader turns rows into maps and fromJson() turns
        // those into games. The order has to match that of getAll(), because the two lists are
        // compared index by index.
        QSqlQuery select = daosql::run(QStringLiteral("SELECT * FROM games ORDER BY id DESC"));
        QList<GameModel> expected;
        for (const QVariantMap &row : daosql::rows(select))
            expected.append(GameModel::fromJson(row));

        const QList<GameModel> games = dao().getAll();
        QCOMPARE(games.size(), 3);
        for (qsizetype i = 0; i < games.size(); ++i) {
            // Compared as JSON and as objects, so a difference that one form hides can still show
            // in the other.
            QCOMPARE(games.at(i).toJson(), expected.at(i).toJson());
            QCOMPARE(games.at(i), expected.at(i));
        }
        // The lookup of a single game has to agree with the general reader as well.
        QCOMPARE(dao().getById(*expected.first().id()), expected.first());
    }

    // A running game is unpaid too, and the trace shows raw rows and parsed games.
    void unpaidGamesWithTrace()
    {
        const qint64 running = dao().insertOrReplace(game(1));
        const qint64 finished = dao().insertOrReplace(game(2, QStringLiteral("2025-03-07 09:30:00")));
        dao().insertOrReplace(
            game(3, QStringLiteral("2025-03-07 09:40:00")).copyWith({.status = QStringLiteral("paid")}));

        // QTest fails a test when an announced message does not arrive, so these lines check the
        // trace and do not just silence it. They have to stand before the call to
        // getUnpaidGames().
        QTest::ignoreMessage(QtDebugMsg, "===== RAW DB ROWS =====");
        // The quote before id keeps the pattern from matching server_id, and the comma after the
        // number keeps id 1 from matching id 12.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\{.*\"id\":%1,.*\\}$").arg(finished)));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\{.*\"id\":%1,.*\\}$").arg(running)));
        QTest::ignoreMessage(QtDebugMsg, "===== PARSED GAMES =====");
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(
                QStringLiteral(
                    "ID: %1, Table: 2, Total: 460, Members: [3], Products: 1, Start: 2025-03-07 09:05:00, End: 2025-03-07 09:30:00")
                    .arg(finished)));
        // The running game has neither a total nor an end time, and the trace writes both as null.
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(
                QStringLiteral(
                    "ID: %1, Table: 1, Total: null, Members: [3], Products: 1, Start: 2025-03-07 09:05:00, End: null")
                    .arg(running)));
        // Newest first, and the paid game of table 3 is left out.
        QCOMPARE(ids(dao().getUnpaidGames()), (QList<qint64>{finished, running}));
    }

    void endGameLeavesItUnpaidAndUnsent()
    {
        const qint64 id = dao().insertOrReplace(game(1));
        // The game first gets a ticket, a payment and the synced mark. The checks below then show
        // that endGame() clears them, which they could not if the fields had been empty all along.
        dao().assignTicket({id}, 1741324530123);
        dao().markTicketPaid(QStringLiteral("cash"), 1741324530123);
        dao().markSynced(id, 40);

        dao().endGame(id, QStringLiteral("2025-03-07 10:00:00"), QStringLiteral("[3,5]"), QStringLiteral("[]"), 725.5);

        const GameModel g = stored(id);
        QCOMPARE(g.endTime(), std::optional<QString>(QStringLiteral("2025-03-07 10:00:00")));
        QCOMPARE(g.totalPrice(), std::optional<double>(725.5));
        QCOMPARE(g.status(), QStringLiteral("unpaid"));
        QVERIFY(!g.ticketId());
        QVERIFY(!g.paymentMode());
        QCOMPARE(g.memberIdsList(), (QList<qint64>{3, 5}));
        QVERIFY(g.productsList().isEmpty());
        QCOMPARE(g.isSynced(), 0);
        // The service's id has to survive, since it ties this row to the game the service already
        // knows.
        QCOMPARE(g.serverId(), std::optional<qint64>(40));
    }

    // Settlement and member changes must reach the service: each marks the game
    // unsent, or the next pull would undo them.
    void settlementMarksGamesUnsent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("assignTicket") << "assignTicket";
        QTest::newRow("markTicketPaid") << "markTicketPaid";
        QTest::newRow("updateMemberIds") << "updateMemberIds";
    }
    void settlementMarksGamesUnsent()
    {
        QFETCH(QString, change);
        const qint64 a = dao().insertOrReplace(game(1, QStringLiteral("2025-03-07 09:30:00")));
        const qint64 b = dao().insertOrReplace(game(2, QStringLiteral("2025-03-07 09:40:00")));
        const qint64 other = dao().insertOrReplace(game(3, QStringLiteral("2025-03-07 09:50:00")));
        // markTicketPaid() finds its games by ticket, so they need one beforehand. It has to be
        // assigned before the loop below: assignTicket() itself marks games unsent, and done later
        // it would make the final check pass without markTicketPaid() doing anything.
        if (change == QLatin1String("markTicketPaid"))
            dao().assignTicket({a, b}, 77);
        // All three games start as synced, so a cleared flag further down comes from the change
        // under test. Adding 100 gives each a service id of its own that differs from its local
        // id.
        for (qint64 id : {a, b, other})
            dao().markSynced(id, 100 + id);

        if (change == QLatin1String("assignTicket")) {
            dao().assignTicket({a, b}, 1741324530123);
            QCOMPARE(stored(a).ticketId(), std::optional<qint64>(1741324530123));
            QCOMPARE(stored(b).ticketId(), std::optional<qint64>(1741324530123));
        } else if (change == QLatin1String("markTicketPaid")) {
            dao().markTicketPaid(QStringLiteral("khata"), 77);
            QCOMPARE(stored(a).status(), QStringLiteral("paid"));
            QCOMPARE(stored(b).paymentMode(), std::optional<QString>(QStringLiteral("khata")));
        } else {
            // An empty list of members is stored as the text [] and not as NULL.
            dao().updateMemberIds(a, {});
            dao().updateMemberIds(b, {4, 9});
            QCOMPARE(stored(a).memberIdsRaw(), std::optional<QString>(QStringLiteral("[]")));
            QCOMPARE(stored(b).memberIdsRaw(), std::optional<QString>(QStringLiteral("[4,9]")));
        }
        QCOMPARE(stored(a).isSynced(), 0);
        QCOMPARE(stored(b).isSynced(), 0);
        // The copy differs from the row only if the row is not marked as synced, so this checks
        // that the game outside the change has kept its flag.
        QCOMPARE(stored(other), stored(other).copyWith({.isSynced = 1}));
        QCOMPARE(stored(other).status(), QStringLiteral("unpaid"));
        QVERIFY(!stored(other).ticketId());
    }

    void assignTicketWithNoGamesChangesNothing()
    {
        const qint64 id = dao().insertOrReplace(game(1, QStringLiteral("2025-03-07 09:30:00")));
        dao().markSynced(id, 5);
        const GameModel before = stored(id);
        // With no ids there is nothing to select by, and the statement must not end up touching
        // every game. The stored game, flag included, has to equal the copy taken before.
        dao().assignTicket({}, 99);
        QCOMPARE(stored(id), before);
    }

    void migrateMovesEveryGameOfTheTable()
    {
        const qint64 a = dao().insertOrReplace(game(1, QStringLiteral("2025-03-07 09:30:00")));
        const qint64 b = dao().insertOrReplace(game(1));
        const qint64 c = dao().insertOrReplace(game(2));
        // The rows are marked as synced first, because new games are unsent and the cleared flag
        // would otherwise prove nothing.
        for (qint64 id : {a, b, c})
            dao().markSynced(id, id);
        // The finished and the running game of table 1 both move and become unsent. The game on
        // table 2 is there to show that other tables keep their number and flag.
        dao().migrateTableId(1, 4);
        QCOMPARE(ids(dao().getByTableId(4)), (QList<qint64>{b, a}));
        QCOMPARE(stored(a).isSynced(), 0);
        QCOMPARE(stored(c).tableId(), 2);
        QCOMPARE(stored(c).isSynced(), 1);
    }

    void updateFromServerReplacesTheRowAndMarksItSynced()
    {
        const qint64 id = dao().insertOrReplace(game(1));
        // The id 555 here is the service's number, not a local one. The total comes as text and
        // has to be stored as the number 610.5.
        GameModel serverGame = GameModel::fromJson({{"id", 555},
                                                    {"server_id", 555},
                                                    {"table_id", 1},
                                                    {"member_ids", QVariantList{3, 8}},
                                                    {"game_type", "Century"},
                                                    {"start_time", "2025-03-07 09:05:00"},
                                                    {"end_time", "2025-03-07 09:45:00"},
                                                    {"total_price", "610.5"},
                                                    {"status", "paid"},
                                                    {"payment_mode", "cash"}});
        dao().updateFromServer(id, serverGame);
        const GameModel g = stored(id);
        // The local id wins over the one in the incoming game, so the row can still be found under
        // the number it had before the update.
        QCOMPARE(g.id(), std::optional<qint64>(id));
        QCOMPARE(g.serverId(), std::optional<qint64>(555));
        QCOMPARE(g.isSynced(), 1);
        QCOMPARE(g.gameType(), QStringLiteral("Century"));
        QCOMPARE(g.totalPrice(), std::optional<double>(610.5));
        QCOMPARE(g.memberIdsList(), (QList<qint64>{3, 8}));
        QCOMPARE(g.status(), QStringLiteral("paid"));
        // No second row may appear under the service's number. The other half of the condition
        // covers a local id that happens to be 555 itself.
        QVERIFY(!dao().getById(555) || id == 555);
    }

    void textsAreBoundNotSpliced()
    {
        // Joined into a statement, the quote would end the literal and the rest would delete the
        // games. Two rows left and the text read back unchanged show that it is treated as a
        // value.
        const QString nasty = QStringLiteral("x'); DELETE FROM games; --");
        const qint64 id = dao().insertOrReplace(game(1).copyWith({.memberIdsRaw = nasty}));
        dao().insertOrReplace(game(1));
        // No game here has ticket 0, so this call should match nothing. It is there to pass the
        // text through that statement too.
        dao().markTicketPaid(nasty, 0);
        dao().endGame(id, nasty, nasty, nasty, 1);
        QCOMPARE(dao().getAll().size(), 2);
        QCOMPARE(stored(id).endTime(), std::optional<QString>(nasty));
    }
};

QTEST_GUILESS_MAIN(TestGameDao)
#include "tst_game_dao.moc"
