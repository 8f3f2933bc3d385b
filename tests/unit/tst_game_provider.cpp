/*
 * Runs the game provider against a temporary database and preference file, with a set clock and
 * the network off unless a test scripts a service. Sessions live in the provider's memory and, as
 * text, in the preferences; game records go through the repository into the database and are
 * mirrored in the provider's lists. The tests act through the provider, then check its answers,
 * its change notifications and what was stored. Some write to the store or the preferences
 * directly, to set up states the provider has to discover. Nearly all depend on the clock being
 * set before the call that reads it.
 */
#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "fixtures/LocalRows.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/TestEnv.h"
#include "providers/GameProvider.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The line that frames a log block, 28 heavy horizontal strokes; the expected messages must match
// it character for character.
const QString kRule = QString(28, QChar(0x2501));

// A local time on 7 March 2025 unless another day is given, the same day as the fixed start of the
// sample games.
QDateTime at(int h, int m, int s = 0, QDate day = QDate(2025, 3, 7))
{
    return QDateTime(day, QTime(h, m, s));
}

// A game without an end time, which is what makes it running. Its start is a fixed text and does
// not follow the clock.
GameModel runningGame(qint64 tableId, const QString &type = QStringLiteral("Frame"), double rate = 200,
                      const QString &mode = QStringLiteral("Single"))
{
    return GameModel({.tableId = tableId,
                      .snookerClubId = 7,
                      .gameType = type,
                      .playerMode = mode,
                      .startTime = QStringLiteral("2025-03-07 09:05:00"),
                      .pricePerMinute = rate});
}

// The end is passed as raw text, so that tests can store forms the program itself does not write,
// and the total may be missing.
GameModel finished(qint64 tableId, const QString &end, std::optional<double> total)
{
    return GameModel({.tableId = tableId,
                      .snookerClubId = 7,
                      .gameType = QStringLiteral("Frame"),
                      .playerMode = QStringLiteral("Single"),
                      .startTime = QStringLiteral("2025-03-07 09:05:00"),
                      .endTime = end,
                      .pricePerMinute = 200,
                      .totalPrice = total});
}

// What the live queries must answer: the definitions, scanned over the list.
struct Scan
{
    static bool isTableActive(const QList<GameModel> &games, qint64 tableId)
    {
        return std::any_of(games.begin(), games.end(),
                           [&](const GameModel &g) { return g.tableId() == tableId && !g.endTime(); });
    }
    static bool hasActiveGames(const QList<GameModel> &games)
    {
        return std::any_of(games.begin(), games.end(), [](const GameModel &g) { return !g.endTime(); });
    }
    static double todaySales(const QList<GameModel> &games)
    {
        // Read at every call and not kept, so the answer follows the clock when the day turns
        // over.
        const QDate today = Clock::now().date();
        double sum = 0;
        for (const GameModel &g : games) {
            // A sale needs both an end and a total; a running game adds nothing even if it has a
            // price.
            if (!g.endTime() || !g.totalPrice())
                continue;
            QString text = *g.endTime();
            // A blank between date and time becomes "T", the form that the ISO reader is given
            // here.
            text.replace(QLatin1Char(' '), QLatin1Char('T'));
            const QDateTime end = QDateTime::fromString(text, Qt::ISODate);
            // The end counts on the local day it falls on, so a time written with an offset is
            // converted before its date is compared.
            if (end.isValid() && end.toLocalTime().date() == today)
                sum += *g.totalPrice();
        }
        return sum;
    }
};

// Announces a framed block: the rule, the title, one message per line and the rule again. It has
// to be called before the action that logs, and Qt Test fails the test if an announced message
// does not arrive.
void expectFramedLog(const QString &title, const QStringList &lines)
{
    QTest::ignoreMessage(QtDebugMsg, qPrintable(kRule));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("🔥 ") + title));
    for (const QString &line : lines)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("👉 ") + line));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(kRule));
}

} // namespace

// The provider is an object of each test's own, but the database, preferences, connectivity and
// clock behind it are shared by the whole process. They are therefore set up again before every
// test and put back after it.
class TestGameProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Replaced in the middle of some tests to imitate a new run of the program: sessions in memory
    // are gone, while the preferences and the database stay.
    std::unique_ptr<GameProvider> m_provider;

    GameProvider &provider() { return *m_provider; }
    GameRepository &repo() { return GameRepository::instance(); }

    // Puts text straight under the key the provider reads, so that a test can offer it saved
    // sessions the provider would not have written.
    void saveRaw(qint64 tableId, const QString &text)
    {
        Preferences::instance().setString(GameProvider::sessionKey(tableId), text);
    }
    // Empty when nothing is saved for the table, which the tests use to see that a session has
    // really been removed.
    std::optional<QString> savedText(qint64 tableId)
    {
        return Preferences::instance().getString(GameProvider::sessionKey(tableId));
    }

private slots:
    // The environment comes first, because the database path is taken from it. The provider comes
    // last, when the path, the offline state and the clock are already in place.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        ConnectivityService::instance().setOverrideForTesting(false);
        Clock::set(at(9, 0));
        m_provider = std::make_unique<GameProvider>();
    }
    void cleanup()
    {
        // Taken down in the reverse order: the provider goes before the database it uses, and the
        // environment last.
        m_provider.reset();
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // ── Sessions and the charge rule ──

    // 200 Single, then 150 Double (rate 300): session cost 500, the first game ends
    // when the second starts; a stop with 2 × 50 of canteen charges 600.
    void chargeRuleExample()
    {
        // A single game is charged at the rate given, a double one at twice the rate, so 150
        // becomes 300.
        QCOMPARE(GameProvider::gameRate(200, PlayerMode::single), 200.0);
        QCOMPARE(GameProvider::gameRate(150, PlayerMode::double_), 300.0);

        QSignalSpy notified(&provider(), &GameProvider::changed);
        provider().startSession(4, QStringLiteral("Frame"), GameProvider::gameRate(200, PlayerMode::single));
        QCOMPARE(notified.size(), 1);
        // This moment must appear twice below: as the end of the first game and as the start of
        // the second.
        Clock::set(at(9, 25, 7));
        provider().addGame(4, QStringLiteral("Century"), GameProvider::gameRate(150, PlayerMode::double_),
                           QStringLiteral("Double"));
        QCOMPARE(notified.size(), 2);

        // The cost is the sum of the games' rates, 200 + 300. The 25 minutes between the two
        // starts have no effect on it.
        QCOMPARE(provider().getTotalCost(4), 500.0);
        QCOMPARE(provider().getGameCount(4), 2);
        QCOMPARE(provider().getGameTypes(4), (QStringList{"Frame", "Century"}));
        const auto breakdown = provider().getSessionBreakdown(4);
        QCOMPARE(breakdown.size(), 2);
        QCOMPARE(breakdown[0].value("mode").toString(), QStringLiteral("Single"));
        QCOMPARE(breakdown[0].value("start").toString(), QStringLiteral("2025-03-07 09:00:00"));
        QCOMPARE(breakdown[0].value("end").toString(), QStringLiteral("2025-03-07 09:25:07"));
        QCOMPARE(breakdown[1].value("start").toString(), QStringLiteral("2025-03-07 09:25:07"));
        // The last game has no end yet; its null is what marks it as open.
        QVERIFY(breakdown[1].value("end").isNull());
        QCOMPARE(breakdown[1].value("cost").toDouble(), 300.0);
        QCOMPARE(breakdown[1].value("mode").toString(), QStringLiteral("Double"));

        const GameProduct cola = GameProduct::fromJson(
            {{"productId", 4}, {"name", "Cola"}, {"quantity", 2}, {"unit_cost", 50}, {"total_cost", 100}});
        // The session's 500 plus the canteen's 100.
        QCOMPARE(provider().chargeAtStop(4, {cola}), 600.0);
        // Another table's session is its own.
        QCOMPARE(provider().getTotalCost(5), 0.0);
        // Without a session the charge is the canteen alone, 0 + 100, and asking for it is no
        // error.
        QCOMPARE(provider().chargeAtStop(5, {cola}), 100.0);
    }

    void tableWithoutSession()
    {
        // Questions about an unknown table are answered with zero or an empty list, so callers
        // need not check for a session first.
        QCOMPARE(provider().getTotalCost(9), 0.0);
        QCOMPARE(provider().getGameCount(9), 0);
        QVERIFY(provider().getGameTypes(9).isEmpty());
        QVERIFY(provider().getSessionBreakdown(9).isEmpty());

        // A game added to no session starts one and closes nothing.
        provider().addGame(9, QStringLiteral("Frame"), 250);
        QCOMPARE(provider().getGameCount(9), 1);
        QCOMPARE(provider().getTotalCost(9), 250.0);
        const auto s = provider().session(9);
        // One entry, and that one open: there was no earlier game to close. The mode was not
        // given, so it is Single.
        QCOMPARE(s->endTimes, (QList<std::optional<QString>>{std::nullopt}));
        QCOMPARE(s->modes, QStringList{"Single"});
    }

    // Only the last open game is closed; an earlier open one keeps its gap.
    void addGameClosesOnlyTheLastOpenGame()
    {
        // The running game has to exist before loading, because a saved session whose table has no
        // running game is dropped.
        repo().createGame(runningGame(3));
        saveRaw(
            3,
            "{\"types\":[\"A\",\"B\",\"C\"],\"cost\":30,\"count\":3,\"startTimes\":[\"s1\",\"s2\",\"s3\"],"
            "\"endTimes\":[null,\"e2\",null],\"modes\":[\"Single\",\"Single\",\"Single\"],\"gameCosts\":[10,10,10]}");
        // Restoring a session writes to the log. The pattern accepts a debug message of any text,
        // as the wording is checked in another test.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(".*"));
        provider().loadSession(3);
        Clock::set(at(10, 0));
        provider().addGame(3, QStringLiteral("D"), 5);
        // Of the ends null, "e2", null only the third is filled, with 10:00, and the new game adds
        // an open one. The gap in the first place stays as it was.
        QCOMPARE(provider().session(3)->endTimes,
                 (QList<std::optional<QString>>{std::nullopt, QStringLiteral("e2"),
                                                QStringLiteral("2025-03-07 10:00:00"), std::nullopt}));

        // Finalising fills every gap and does not notify.
        QSignalSpy notified(&provider(), &GameProvider::changed);
        Clock::set(at(10, 30));
        // Both remaining gaps, the first and the last, get 10:30. The ends already there keep
        // their values, and the saved text is brought up to date as well.
        provider().finalizeSession(3);
        QCOMPARE(notified.size(), 0);
        const auto ends = provider().session(3)->endTimes;
        QCOMPARE(ends.first(), std::optional<QString>("2025-03-07 10:30:00"));
        QCOMPARE(ends.last(), std::optional<QString>("2025-03-07 10:30:00"));
        QVERIFY(savedText(3)->contains("\"endTimes\":[\"2025-03-07 10:30:00\",\"e2\""));
    }

    // The number of types decides the number of entries. Where another list is shorter, its
    // missing values are filled with Single, a cost of 0 and null times, so a damaged or older
    // text can still be shown.
    void breakdownOfShortLists()
    {
        repo().createGame(runningGame(2));
        saveRaw(2,
                "{\"types\":[\"A\",\"B\",\"C\"],\"modes\":[\"Double\"],\"gameCosts\":[300],\"startTimes\":[\"s1\"]}");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(".*"));
        provider().loadSession(2);
        const auto b = provider().getSessionBreakdown(2);
        QCOMPARE(b.size(), 3);
        QCOMPARE(b[0].value("mode").toString(), QStringLiteral("Double"));
        QCOMPARE(b[2].value("mode").toString(), QStringLiteral("Single"));
        QCOMPARE(b[2].value("cost").toDouble(), 0.0);
        // The key must be there with a null value, not be left out, so that a reader can tell it
        // without a separate check.
        QVERIFY(b[2].contains("start") && b[2].value("start").isNull());
        QVERIFY(b[2].value("end").isNull());
    }

    // ── The saved form ──

    void savedFormKeepsItsKeyOrder()
    {
        provider().startSession(12, QStringLiteral("Frame"), 200);
        Clock::set(at(9, 30));
        provider().addGame(12, QStringLiteral("Century \"pro\""), 300.5, QStringLiteral("Double"));
        // Compared as text, so the order of the keys counts. A QJsonObject would sort them by name
        // and put "cost" first. Whole amounts are written without decimals, 200 beside 300.5, and
        // quotes inside a name are escaped.
        const QString expected = QString::fromUtf8(
            "{\"types\":[\"Frame\",\"Century \\\"pro\\\"\"],\"cost\":500.5,\"count\":2,"
            "\"startTimes\":[\"2025-03-07 09:00:00\",\"2025-03-07 09:30:00\"],"
            "\"endTimes\":[\"2025-03-07 09:30:00\",null],\"modes\":[\"Single\",\"Double\"],"
            "\"gameCosts\":[200,300.5]}");
        QCOMPARE(*savedText(12), expected);

        // It is on disk at once: another reader of the file sees it.
        QSettings onDisk(m_env->path(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        QCOMPARE(onDisk.value(GameProvider::sessionKey(12)).toString(), *savedText(12));

        QSignalSpy notified(&provider(), &GameProvider::changed);
        // Clearing removes the session from memory and from the preferences in one step, with a
        // single notification.
        provider().clearSession(12);
        QCOMPARE(notified.size(), 1);
        QVERIFY(!savedText(12));
        QVERIFY(!provider().session(12));
        QSettings afterClear(m_env->path(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        QVERIFY(!afterClear.contains(GameProvider::sessionKey(12)));
    }

    void restoreAfterRestart()
    {
        // The game record is what allows the session to be restored further down.
        repo().createGame(runningGame(3));
        provider().startSession(3, QStringLiteral("Frame"), 200);
        provider().addGame(3, QStringLiteral("Century"), 300, QStringLiteral("Double"));
        const TableSession before = *provider().session(3);

        // A new run: the preference file is opened afresh, the provider is new.
        m_provider = std::make_unique<GameProvider>();
        // Closed so that the next read opens the file again and finds what was written, not what
        // was still in memory.
        Preferences::instance().close();
        // A new provider does not pick up saved sessions by itself; each table has to be loaded.
        QCOMPARE(provider().getGameCount(3), 0);

        QSignalSpy notified(&provider(), &GameProvider::changed);
        expectFramedLog("SESSION RESTORED",
                        {"tableId: 3", "types: [Frame, Century]", "totalCost: 500", "gameCount: 2"});
        provider().loadSession(3);
        QCOMPARE(notified.size(), 1);
        // The whole session is compared, so times, modes and costs of the single games must
        // survive being written and read, not just the sums.
        QCOMPARE(*provider().session(3), before);
        QCOMPARE(provider().getTotalCost(3), 500.0);

        // No saved session: nothing changes, nothing is said.
        QSignalSpy quiet(&provider(), &GameProvider::changed);
        // Table 4 has nothing saved, so there is no notification and no session is made up for it.
        provider().loadSession(4);
        QCOMPARE(quiet.size(), 0);
        QVERIFY(!provider().session(4));
    }

    void lenientReading_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<double>("cost");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("endCount");
        QTest::addColumn<QList<double>>("gameCosts");

        QTest::newRow("every key missing") << "{}" << QStringList() << 0.0 << 0 << 0 << QList<double>();
        // Each cost keeps its place, or later costs would slide to the wrong game: null, "abc",
        // true and the object become 0, while the text "7.5" is read as a number. The count of 6
        // is taken as written and not worked out from the lists.
        QTest::newRow("game costs of every kind")
            << "{\"types\":[\"A\"],\"cost\":12.5,\"count\":6,\"gameCosts\":[null,5,2.5,\"7.5\",\"abc\",true,{\"x\":1}]}"
            << QStringList{"A"} << 12.5 << 6 << 0 << QList<double>{0, 5, 2.5, 7.5, 0, 0, 0};
        // A value of the wrong kind is replaced by its default on its own and does not spoil the
        // rest of the session.
        QTest::newRow("wrong types take defaults")
            << "{\"types\":\"A\",\"cost\":\"x\",\"count\":\"two\",\"endTimes\":{\"a\":1},\"gameCosts\":3}"
            << QStringList() << 0.0 << 0 << 0 << QList<double>();
        // Text holding a number is accepted for cost and count, and the number 7 among the types
        // becomes the text "7". A null end is kept as an entry, so two ends are counted.
        QTest::newRow("numbers as text")
            << "{\"types\":[\"A\",7],\"cost\":\"450\",\"count\":\"3\",\"endTimes\":[null,\"e\"]}"
            << QStringList{"A", "7"} << 450.0 << 3 << 2 << QList<double>();
    }
    void lenientReading()
    {
        QFETCH(QString, saved);
        repo().createGame(runningGame(6));
        saveRaw(6, saved);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(".*"));
        provider().loadSession(6);
        const auto s = provider().session(6);
        // Even "{}" gives a session, an empty one; only text that is not JSON at all is ignored,
        // as the next test shows.
        QVERIFY(s);
        QTEST(s->types, "types");
        QTEST(s->cost, "cost");
        QTEST(s->count, "count");
        QTEST(int(s->endTimes.size()), "endCount");
        QTEST(s->gameCosts, "gameCosts");
    }

    void unreadableSavedSessionIsIgnored()
    {
        repo().createGame(runningGame(6));
        saveRaw(6, QStringLiteral("not json"));
        // The warning names the table and must come word for word, or the test fails.
        QTest::ignoreMessage(QtWarningMsg, "[GAME] Saved session of table 6 is unreadable; ignored");
        provider().loadSession(6);
        QVERIFY(!provider().session(6));
    }

    // A saved session of a table with no running game is what a run ending between a
    // stop's two writes leaves: it must not come back and be charged again.
    void savedSessionWithoutRunningGameIsDropped()
    {
        // The id is kept because the game is ended below by its id.
        const qint64 id = *repo().createGame(runningGame(3)).id();
        provider().startSession(3, QStringLiteral("Frame"), 200);
        // Ended through the repository and not the provider, so the saved session stays behind, as
        // it would if the run broke off here.
        repo().endGame(QStringLiteral("2025-03-07 09:40:00"), id, "[]", "[]", 200);

        m_provider = std::make_unique<GameProvider>();
        QTest::ignoreMessage(QtDebugMsg, "[GAME] Saved session of table 3 has no running game; dropped");
        provider().loadSession(3);
        QCOMPARE(provider().getGameCount(3), 0);
        // The saved text is removed too, so the next start does not meet it again.
        QVERIFY(!savedText(3));
    }

    // ── Game records ──

    void createEndAndCount()
    {
        QSignalSpy notified(&provider(), &GameProvider::changed);
        const auto first = provider().createGame(runningGame(1));
        const auto second = provider().createGame(runningGame(2));
        QVERIFY(first && second && first->id() && second->id());
        // One notification for each game created, not one for each list that changes.
        QCOMPARE(notified.size(), 2);
        // The newest game stands first, in the list of all games and in the unpaid one.
        QCOMPARE(provider().games(), (QList<GameModel>{*second, *first}));
        QCOMPARE(provider().unpaidGames(), (QList<GameModel>{*second, *first}));
        QCOMPARE(provider().pendingSyncCount(), 2);
        QVERIFY(provider().hasPendingSync());
        QVERIFY(provider().isTableActive(1));

        // Loads the history of table 1 before the stop, so that the test can see the stop reach
        // this list as well.
        QCoro::waitFor(provider().loadTableHistory(1));
        // Puts the game on a ticket behind the provider's back, only to see below that stopping it
        // takes the ticket away.
        repo().assignTicket({*first->id()}, 77);
        provider().endGame(QStringLiteral("2025-03-07 09:40:00"), *first->id(), "[5]",
                           "[{\"productId\":4,\"name\":\"Cola\",\"quantity\":2,\"unit_cost\":50,\"total_cost\":100}]",
                           600);
        // The game of table 1 was created first and therefore stands second.
        const GameModel ended = provider().games().at(1);
        QCOMPARE(ended.endTime(), std::optional<QString>("2025-03-07 09:40:00"));
        QCOMPARE(ended.totalPrice(), std::optional<double>(600));
        QCOMPARE(ended.memberIdsList(), QList<qint64>{5});
        QCOMPARE(ended.productsList().size(), 1);
        // Stopping does not pay: the game stays unpaid until it is settled.
        QCOMPARE(ended.status(), QStringLiteral("unpaid"));
        QCOMPARE(provider().tableHistory().first().endTime(), ended.endTime());
        QVERIFY(!provider().isTableActive(1));
        QVERIFY(provider().isTableActive(2));

        // The store agrees, and the ticket the row had is gone.
        const auto row = repo().getLocalGames().at(1);
        // Read afresh from the database, where the end must equal the one in the provider's own
        // list.
        QCOMPARE(row.endTime(), ended.endTime());
        QVERIFY(!row.ticketId());
    }

    // A stopped game keeps the bill it was stopped with: a second stop (a stale
    // card, a key that reached another copy) is refused and changes nothing.
    void aGameIsEndedOnce()
    {
        const auto game = provider().createGame(runningGame(1));
        QVERIFY(game && game->id());
        QVERIFY(provider().endGame(
            QStringLiteral("2025-03-07 09:40:00"), *game->id(), "[]",
            "[{\"productId\":4,\"name\":\"Water\",\"quantity\":1,\"unit_cost\":60,\"total_cost\":60}]", 360));
        QVERIFY(!provider().error());
        // Given after the first stop, since a stop removes the ticket. If the refused second stop
        // wrote anything, this ticket would be lost.
        repo().assignTicket({*game->id()}, 77);

        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(
                QStringLiteral("[GAME STOP] Game %1 has already ended; a second stop is refused").arg(*game->id())));
        // The second stop brings other values, 09:50, no products and 60, so any part of it that
        // got through would show in the checks below.
        QVERIFY(!provider().endGame(QStringLiteral("2025-03-07 09:50:00"), *game->id(), "[]", "[]", 60));
        QCOMPARE(provider().error(), std::optional<QString>(QStringLiteral("This game has already ended")));
        const GameModel row = repo().getLocalGames().first();
        QCOMPARE(row.endTime(), std::optional<QString>(QStringLiteral("2025-03-07 09:40:00")));
        QCOMPARE(row.totalPrice(), std::optional<double>(360));
        QCOMPARE(row.productsList().size(), 1);
        QCOMPARE(row.ticketId(), std::optional<qint64>(77));
        // The provider's own copy must keep the first total too, not just the stored row.
        QCOMPARE(provider().games().first().totalPrice(), std::optional<double>(360));
    }

    // The count after a start is carried over from the last one only while nothing
    // else wrote to the games; any other write is counted afresh.
    void pendingCountStaysExact()
    {
        // Counts straight from the table, independently of the provider. A failed query gives -1,
        // which no real count can equal.
        const auto counted = [] {
            QSqlQuery query(DatabaseHelper::instance().database());
            query.exec(QStringLiteral("SELECT COUNT(*) FROM games WHERE is_synced = 0"));
            return query.next() ? query.value(0).toInt() : -1;
        };
        // Loading gives the provider a first count, from which the later ones could be carried
        // over.
        QCoro::waitFor(provider().loadGames());
        const auto first = provider().createGame(runningGame(1));
        provider().createGame(runningGame(2));
        QCOMPARE(provider().pendingSyncCount(), 2);

        // Written behind the provider's back: marked sent, then a table moved.
        QSqlQuery(DatabaseHelper::instance().database())
            .exec(QStringLiteral("UPDATE games SET is_synced = 1 WHERE id = %1").arg(*first->id()));
        provider().createGame(runningGame(3));
        QCOMPARE(provider().pendingSyncCount(), counted());
        // Three games exist and one of them was marked sent behind the provider's back. A count
        // simply carried over would say 3.
        QCOMPARE(provider().pendingSyncCount(), 2);
        GameDao::instance().markSynced(*first->id(), 50);
        repo().migrateGames(1, 4);
        provider().createGame(runningGame(5));
        QCOMPARE(provider().pendingSyncCount(), counted());
        // All four games wait: the first was marked sent, but moving it to another table makes it
        // unsent again.
        QCOMPARE(provider().pendingSyncCount(), 4);

        // A game stored already sent (as a pull stores it) does not count.
        QCOMPARE(GameDao::instance().getPendingSyncCount(), 4);
        // Stored with its sent mark already set, so the count stays at 4, and only the game
        // started next brings it to 5.
        GameDao::instance().insertOrReplace(finished(6, "2025-03-07 08:00:00", 100).copyWith({.isSynced = 1}));
        QCOMPARE(GameDao::instance().getPendingSyncCount(), 4);
        provider().createGame(runningGame(6));
        QCOMPARE(provider().pendingSyncCount(), counted());
        QCOMPARE(provider().pendingSyncCount(), 5);

        // A stop marks its game unsent: it adds one when the game was sent, none
        // when it was waiting already or had ended.
        const GameModel sent = *provider().createGame(runningGame(7));
        GameDao::instance().markSynced(*sent.id(), 70);
        const GameModel waiting = *provider().createGame(runningGame(8));
        // The sent game becomes unsent and adds 1; the waiting one was counted before and adds 0;
        // the second stop of the first game is refused and adds 0.
        const QList<QPair<GameModel, int>> stops{{sent, 1}, {waiting, 0}, {sent, 0}};
        for (const auto &[game, added] : stops) {
            // Taken from the database layer, because marking a game sent above did not go through
            // the provider, whose own figure may be out of date.
            const int before = GameDao::instance().getPendingSyncCount();
            provider().endGame(QStringLiteral("2025-03-07 10:00:00"), *game.id(), "[]", "[]", 100);
            QCOMPARE(provider().pendingSyncCount(), counted());
            QCOMPARE(provider().pendingSyncCount() - before, added);
        }

        // Another database (a new sign-in's, a test's): counted there, not carried.
        const int before = provider().pendingSyncCount();
        // The new database has no games. After one start the count must be 1, not the old figure
        // plus one.
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("other.db")));
        provider().createGame(runningGame(1));
        QCOMPARE(provider().pendingSyncCount(), 1);
        // Makes sure the old count was large enough for the check above to mean something.
        QVERIFY(before > 1);
    }

    void assignMember()
    {
        const auto game = provider().createGame(runningGame(3));
        provider().assignMemberToGame(3, 8);
        // Assigning the same member twice puts the id in the list twice; the provider does not
        // remove duplicates.
        provider().assignMemberToGame(3, 8);
        QVERIFY(!provider().error());
        QCOMPARE(provider().games().first().memberIdsList(), (QList<qint64>{8, 8}));
        // The list must be the same in the stored row, which is read here by its table.
        QCOMPARE(repo().getActiveByTableId(3)->memberIdsList(), (QList<qint64>{8, 8}));

        QSignalSpy notified(&provider(), &GameProvider::changed);
        // Table 4 has no running game, so there is nothing to assign to. The error is set and
        // announced once, and it stays until it is cleared.
        provider().assignMemberToGame(4, 8);
        QCOMPARE(provider().error(), std::optional<QString>("No active game found for table"));
        QCOMPARE(notified.size(), 1);
        provider().clearError();
        QVERIFY(!provider().error());
    }

    void ticketAndPayment()
    {
        const qint64 a = *provider().createGame(runningGame(1))->id();
        const qint64 b = *provider().createGame(runningGame(2))->id();
        provider().endGame("2025-03-07 09:40:00", a, "[]", "[]", 200);
        provider().endGame("2025-03-07 09:45:00", b, "[]", "[]", 300);

        // The clock is set to a known millisecond, because a new ticket takes its id from it.
        Clock::set(QDateTime::fromMSecsSinceEpoch(1741324530123));
        const auto ticket = provider().mergeGames({a, b});
        QCOMPARE(ticket, std::optional<qint64>(1741324530123));
        QCOMPARE(provider().unpaidGames().first().ticketId(), ticket);
        // A second ticket in the same millisecond still gets an id of its own.
        const qint64 c = *provider().createGame(runningGame(3))->id();
        // The clock has not moved since the first ticket, so a plain time value would give the
        // same id and join two bills. The id must come out higher.
        const auto other = provider().mergeGames({c});
        QVERIFY(other && *other > *ticket);

        // The amount covers the ticket in full, 200 + 300.
        QVERIFY(QCoro::waitFor(provider().settle({.ticketId = *ticket, .mode = LocalPaymentMode::khata, .amount = 500}))
                    .settled());
        QCOMPARE(provider().unpaidGames().size(), 1);
        // The settlement reaches only the games on its own ticket; game c is on the other one and
        // remains unpaid.
        QCOMPARE(provider().unpaidGames().first().id(), std::optional<qint64>(c));
        for (const GameModel &g : provider().games()) {
            if (g.id() == c)
                continue;
            QCOMPARE(g.status(), QStringLiteral("paid"));
            QCOMPARE(g.paymentMode(), std::optional<QString>("khata"));
        }
    }

    // A store that refuses: the text is kept, the lists keep what they had, and the
    // settlement learns that nothing was put on a ticket or paid.
    void storeFailures()
    {
        const auto kept = provider().createGame(runningGame(1));
        // Without its table every later statement on games fails, which stands for any refusal by
        // the database.
        QSqlQuery(DatabaseHelper::instance().database()).exec(QStringLiteral("DROP TABLE games"));

        QSignalSpy notified(&provider(), &GameProvider::changed);
        QVERIFY(!provider().createGame(runningGame(2)));
        // The database's message is passed on, and here it names the missing table.
        QVERIFY(provider().error() && provider().error()->contains("games"));
        // A failure is announced as well, once, so that a view can show the error.
        QCOMPARE(notified.size(), 1);
        QCOMPARE(provider().games(), QList<GameModel>{*kept});

        // Cleared before each attempt, so that the error found afterwards belongs to that attempt
        // and not to an earlier one.
        provider().clearError();
        provider().endGame("2025-03-07 09:40:00", *kept->id(), "[]", "[]", 200);
        QVERIFY(provider().error());
        // The list is changed only after the store has accepted the stop, so the game still counts
        // as running here.
        QVERIFY(!provider().games().first().endTime());

        provider().clearError();
        QVERIFY(!provider().mergeGames({*kept->id()}));
        QVERIFY(provider().error());
        provider().clearError();
        const SettlementResult refused = QCoro::waitFor(
            provider().settle({.ticketId = 5, .mode = LocalPaymentMode::cash, .amount = 200}));
        QCOMPARE(refused.outcome, SettlementResult::Outcome::failed);
        QVERIFY(provider().error());
        // The result carries the same text as the provider's error, so a caller can use either.
        QCOMPARE(refused.failure, *provider().error());

        provider().clearError();
        QCoro::waitFor(provider().loadGames());
        QVERIFY(provider().error());
        // The loading state has to end after a failure too, or the view would wait for ever; the
        // list from before is kept.
        QVERIFY(!provider().isLoading());
        QCOMPARE(provider().games(), QList<GameModel>{*kept});
    }

    void deleting()
    {
        const auto game = provider().createGame(runningGame(1));
        // Fills the table's history, so that the removal below has to reach all three lists.
        QCoro::waitFor(provider().loadTableHistory(1));

        // Offline the service cannot be asked.
        QVERIFY(!QCoro::waitFor(provider().deleteGame(*game)));
        QCOMPARE(provider().error(), std::optional<QString>("Delete failed (check internet)"));
        QVERIFY(!provider().isLoading());
        // The failed attempt leaves the game in place, because the service did not confirm the
        // deletion.
        QCOMPARE(provider().games().size(), 1);

        QSignalSpy notified(&provider(), &GameProvider::changed);
        // Removes the game on this machine without asking the service, which is why it works
        // offline.
        provider().deleteLocalOnly(*game);
        // All lists, the running state and the waiting count change under one notification.
        QCOMPARE(notified.size(), 1);
        QVERIFY(provider().games().isEmpty());
        QVERIFY(provider().tableHistory().isEmpty());
        QVERIFY(provider().unpaidGames().isEmpty());
        QVERIFY(!provider().isTableActive(1));
        QCOMPARE(provider().pendingSyncCount(), 0);
        QVERIFY(repo().getLocalGames().isEmpty());
    }

    void syncPendingOffline()
    {
        provider().createGame(runningGame(1));
        QSignalSpy notified(&provider(), &GameProvider::changed);
        QCoro::waitFor(provider().syncPending());
        QCOMPARE(provider().error(), std::optional<QString>("No games synced (check internet)"));
        QVERIFY(!provider().isSyncing());
        // Two notifications even though nothing could be sent, and the syncing state is off again
        // at the end.
        QCOMPARE(notified.size(), 2);
        // The game is still waiting, so a later attempt can send it.
        QCOMPARE(provider().pendingSyncCount(), 1);
    }

    // A second press while the games are on their way sends nothing twice.
    void syncPendingRunsOnceAtATime()
    {
        ScriptedService scripted(ScriptedService::SignedIn | ScriptedService::Online);
        FakeHttpServer &fake = scripted.fake();
        // The answer is held back, which keeps the first sync under way long enough for the second
        // call to arrive during it.
        fake.on("POST", "/api/gameend/1",
                FakeResponse::json(200, {{"data", QJsonObject{{"id", 900}, {"table_id", 1}}}}).after(300));
        localrows::sameIdsAsService();

        provider().createGame(runningGame(1));
        // The task starts running at the call, before anything waits for it, so the syncing state
        // is already on in the next line.
        auto first = provider().syncPending();
        QVERIFY(provider().isSyncing());
        QCoro::waitFor(provider().syncPending()); // ignored: returns at once
        // The ignored call must not switch off the state that belongs to the first one.
        QVERIFY(provider().isSyncing());
        QCoro::waitFor(std::move(first));
        QVERIFY(!provider().isSyncing());
        QVERIFY(!provider().error());
        // A single request for one game shows that the second press sent nothing.
        QCOMPARE(fake.requests().size(), 1);
        QCOMPARE(provider().pendingSyncCount(), 0);
        // The number comes from the service's answer and is entered in the provider's list without
        // a reload.
        QCOMPARE(provider().games().first().serverId(), std::optional<qint64>(900));
    }

    void loadGamesReportsItsSteps()
    {
        // Stored through the repository, so the provider knows nothing of these games until it
        // loads them.
        repo().createGame(runningGame(1));
        repo().createGame(finished(2, "2025-03-07 08:00:00", 300));
        QList<bool> loading;
        // Notes the loading state at the moment of each notification, which a count of the signals
        // alone would not show.
        connect(&provider(), &GameProvider::changed, this, [&] { loading.append(provider().isLoading()); });
        QCoro::waitFor(provider().loadGames());
        // Three notifications: the first with loading on, then two after it is off again. Views
        // may rely on the state already being right when they are told.
        QCOMPARE(loading, (QList<bool>{true, false, false}));
        QCOMPARE(provider().games().size(), 2);
        QCOMPARE(provider().pendingSyncCount(), 2);
        QVERIFY(provider().hasActiveGames());
        QCOMPARE(provider().todaySales(), 300.0);
    }

    // ── Live queries ──

    void todaySalesCountsOnlyToday()
    {
        // Late in the evening, so that the games just before and just after midnight fall on
        // clearly different days.
        Clock::set(at(23, 30));
        for (const GameModel &g : {finished(1, "2025-03-07 09:40:00", 200.5), // today, unpaid
                                   finished(1, "2025-03-07 00:00:00", 100), // today, paid below
                                   finished(2, "2025-03-06 23:59:59", 1000), // yesterday
                                   finished(2, "2025-03-08 00:00:00", 1000), // tomorrow
                                   finished(3, "2025-03-07 10:00:00", std::nullopt), // no total
                                   finished(3, "07/03/2025 10:00", 1000), // unreadable
                                   runningGame(4)})
            repo().createGame(g);
        // The games of a new database are numbered from 1, so 2 is the second in the list above,
        // the one that ended at midnight.
        repo().assignTicket({2}, 5);
        repo().markTicketPaid("cash", 5);
        QCoro::waitFor(provider().loadGames());
        // 200.5 + 100: whether a game is paid makes no difference. Midnight belongs to the day it
        // begins, and a missing total or an unreadable end adds nothing.
        QCOMPARE(provider().todaySales(), 300.5);

        // The day turns over: the figure follows the clock, not the load.
        Clock::set(at(0, 5, 0, QDate(2025, 3, 8)));
        // Without a reload, only the game that ended on 8 March at 00:00 now counts.
        QCOMPARE(provider().todaySales(), 1000.0);
    }

    // End times in forms other than the one the program writes are still read as
    // the general game-time reader reads them (the common form takes a shortcut).
    void todaySalesReadsEveryEndTimeForm_data()
    {
        // The rows hold no expected result. It is worked out by the general reader in the test,
        // since the forms with a zone depend on where the test runs.
        QTest::addColumn<QString>("endTime");
        QTest::newRow("written form") << "2025-03-07 23:59:59";
        QTest::newRow("midnight") << "2025-03-07 00:00:00";
        QTest::newRow("with T") << "2025-03-07T10:00:00";
        QTest::newRow("padded") << " 2025-03-07 10:00:00 ";
        QTest::newRow("milliseconds") << "2025-03-07 10:00:00.500";
        QTest::newRow("no seconds") << "2025-03-07 10:00";
        QTest::newRow("24:00 is the next day") << "2025-03-06 24:00:00";
        QTest::newRow("UTC, the day before here") << "2025-03-06T23:30:00Z";
        QTest::newRow("offset") << "2025-03-07T01:00:00+14:00";
        QTest::newRow("no such date") << "2025-02-30 10:00:00";
        QTest::newRow("letters for the year") << "abcd-03-07 10:00:00";
        QTest::newRow("hour 25") << "2025-03-07 25:00:00";
        QTest::newRow("date only") << "2025-03-07";
    }
    void todaySalesReadsEveryEndTimeForm()
    {
        QFETCH(QString, endTime);
        Clock::set(at(12, 0));
        // The reference answer: whether the general reader finds a valid day and that day is
        // today.
        const auto general = [&] {
            const auto end = format::parseGameTime(endTime);
            return end && end->toLocalTime().date() == Clock::now().date();
        };
        repo().createGame(finished(1, endTime, 250));
        QCoro::waitFor(provider().loadGames());
        QCOMPARE(provider().todaySales(), general() ? 250.0 : 0.0);
        // The first game came in by loading and this one by creating. Both ways must read the end
        // alike, so the figure is 250 + 50 or stays at 0.
        provider().createGame(finished(2, endTime, 50));
        QCOMPARE(provider().todaySales(), general() ? 300.0 : 0.0);
    }

    void liveQueriesMatchTheDefinitions_data()
    {
        QTest::addColumn<QList<double>>("totals");
        // Near 1e16 neighbouring doubles are 2 apart, so adding 1.0 to 1e16 gives 1e16 again, and
        // the order of adding shows in the sum.
        QTest::newRow("amounts that round") << QList<double>{0.1, 0.2, 0.3, 1e16, 1.0, 123.45, 7.0 / 3.0};
        // Whole rupees and quarters add up exactly in any order, until two of
        // the largest pass 2^44 together.
        QTest::newRow("whole rupees and quarters") << QList<double>{100, 250, 0.25, 1200.5, 0, 75, 1e13};
    }

    // The index must give a scan's answer after any sequence of changes, down to the
    // rounding of the sums (0.1 + 0.2 + 0.3 differs by order).
    void liveQueriesMatchTheDefinitions()
    {
        QFETCH(QList<double>, totals);
        // A fixed start value, so every run makes the same sequence and a failing round can be
        // repeated.
        QRandomGenerator random(20251215);
        const auto endOn = [&](int dayOffset) {
            // Up to a day after 09:00 on the chosen day, so many of the ends fall after midnight
            // and belong to the next date.
            return format::gameTime(at(9, 0).addDays(dayOffset).addSecs(random.bounded(86400)));
        };
        // Compares every live answer with a scan of the provider's current list. A failed check
        // leaves only this lambda, and the step's text tells where it happened.
        const auto check = [&](const char *step) {
            const QList<GameModel> games = provider().games();
            QVERIFY2(provider().hasActiveGames() == Scan::hasActiveGames(games), step);
            // The tables 0 to 5 are all that the random steps below can use.
            for (qint64 t = 0; t < 6; ++t)
                QVERIFY2(provider().isTableActive(t) == Scan::isTableActive(games, t), step);
            // Asks for yesterday, today and tomorrow by moving the clock, so sums must be right
            // for days other than the one they were last asked for.
            for (int d = -1; d <= 1; ++d) {
                Clock::set(at(12, 0).addDays(d));
                QVERIFY2(provider().todaySales() == Scan::todaySales(games), step); // exact, not fuzzy
            }
            // Put back to noon, so that the next step does not run on the last day checked.
            Clock::set(at(12, 0));
        };

        for (int round = 0; round < 300; ++round) {
            const int op = random.bounded(6);
            const QList<GameModel> games = provider().games();
            // Two of six values create a game, and so does an empty list, from which no game could
            // be picked.
            if (op <= 1 || games.isEmpty()) {
                provider().createGame(runningGame(random.bounded(6)));
            } else if (op == 2) {
                // The game picked may have ended already. The stop is then refused, and the
                // answers must stay as they were.
                const GameModel g = games.at(random.bounded(int(games.size())));
                provider().endGame(endOn(random.bounded(3) - 1), *g.id(), "[]", "[]",
                                   totals.at(random.bounded(int(totals.size()))));
            } else if (op == 3) {
                provider().deleteLocalOnly(games.at(random.bounded(int(games.size()))));
            } else if (op == 4) {
                // The table may have no running game; this sets an error but must not disturb the
                // live answers.
                provider().assignMemberToGame(random.bounded(6), 1);
            } else {
                // Written past the provider and then loaded, so that answers built up step by step
                // alternate with ones built from the whole list.
                repo().createGame(finished(random.bounded(6), endOn(random.bounded(3) - 1),
                                           totals.at(random.bounded(int(totals.size())))));
                QCoro::waitFor(provider().loadGames());
            }
            // The pointer refers to a temporary text that lives until the end of this statement,
            // long enough for the call.
            check(qPrintable(QStringLiteral("round %1, step %2").arg(round).arg(op)));
        }
    }

    // ── Selection, triggers, log ──

    void triggers()
    {
        QSignalSpy notified(&provider(), &GameProvider::changed);
        provider().setSelectedTable(3);
        provider().triggerStartFromShortcut(4);
        provider().triggerAssignMember(6, 11);
        // One notification for each of the three calls; the table and the member of an assignment
        // are set together.
        QCOMPARE(notified.size(), 3);
        QCOMPARE(provider().selectedTableId(), std::optional<qint64>(3));
        QCOMPARE(provider().startTrigger(), std::optional<qint64>(4));
        QCOMPARE(provider().assignMemberTableId(), std::optional<qint64>(6));
        QCOMPARE(provider().assignMemberId(), std::optional<qint64>(11));

        provider().clearAssignMemberTrigger();
        // Clearing the assignment says nothing, while clearing the selection and the start trigger
        // notify once each, which makes five.
        QCOMPARE(notified.size(), 3);
        QVERIFY(!provider().assignMemberTableId() && !provider().assignMemberId());
        provider().clearSelectedTable();
        provider().clearStartTrigger();
        QCOMPARE(notified.size(), 5);
        QVERIFY(!provider().selectedTableId() && !provider().startTrigger());
    }

    void framedLog()
    {
        // Shows how values are written: a list in brackets, an empty one as "[]", 500.0 without
        // decimals, and an unset value as "null".
        expectFramedLog("END GAME FINAL", {"tableId: 4", "gameTypes: [Frame, Century]", "sessionTotalCost: 500",
                                           "canteenTotal: 12.5", "members: []", "startedAt: null"});
        GameProvider::log("END GAME FINAL", {{"tableId", 4},
                                             {"gameTypes", QStringList{"Frame", "Century"}},
                                             {"sessionTotalCost", 500.0},
                                             {"canteenTotal", 12.5},
                                             {"members", QVariantList{}},
                                             {"startedAt", QVariant()}});
        // The year is padded to four digits, 987 becoming "0987", so that the texts keep a fixed
        // length.
        QCOMPARE(GameProvider::formatTime(QDateTime(QDate(987, 3, 7), QTime(9, 5, 1))),
                 QStringLiteral("0987-03-07 09:05:01"));
    }
};

// A main function without a window system, which is enough here as nothing is drawn. The include
// after it brings in the meta-object code for the class declared in this source file.
QTEST_GUILESS_MAIN(TestGameProvider)
#include "tst_game_provider.moc"
