// The live game of a table, driven without any widget: start and stop with the
// store accepting or refusing, restore after a restart, the time-limit rule, and
// the keyboard's requests reaching the one table they name.

#include "widgets/MonitoringTestBed.h"

#include "core/session/Preferences.h"
#include "screens/monitoring/model/TableCardMemory.h"
#include "screens/monitoring/model/TableGame.h"

#include <QSignalSpy>
#include <QSqlQuery>

namespace {

// Looks in the store rather than in the provider or the TableGame, so the tests see what was
// really written. An unknown id gives a default model, and the comparisons on it then fail without
// ending the program.
GameModel storedGame(qint64 id)
{
    for (const GameModel &g : GameRepository::instance().getLocalGames())
        if (g.id() == id)
            return g;
    return {};
}

// Counts running and ended games alike, so a second record for the table shows up whatever its
// state.
int storedGamesOf(qint64 tableId)
{
    int count = 0;
    for (const GameModel &g : GameRepository::instance().getLocalGames())
        count += g.tableId() == tableId ? 1 : 0;
    return count;
}

// Makes the store fail on demand: SQLite's RAISE(ABORT) ends each matching statement on the games
// table with an error and undoes it. The trigger name and the event (INSERT or UPDATE) are put
// into the text because neither can be bound as a value. Call it after the setup, since it hits
// every later statement of that kind.
void refuse(const QString &name, const QString &when)
{
    QSqlQuery(DatabaseHelper::instance().database())
        .exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON games BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .arg(name, when));
}

} // namespace

class TestTableGame : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    TableModel table;
    // Owns the games behind the plain pointers that makeGame hands out. The vector may move its
    // unique_ptrs as it grows, but the games stay where they are, so the pointers hold until
    // made.clear().
    std::vector<std::unique_ptr<TableGame>> made;

    TableGame *makeGame(const TableModel &of, TableCardMemory *memory = nullptr)
    {
        made.push_back(std::make_unique<TableGame>(of, bed->providers(), memory));
        return made.back().get();
    }
    // Throws if the table has no id, so it is only for use once init() has stored the table.
    qint64 id() const { return table.id().value(); }

private slots:
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        // The limit of 25 minutes is the one timeLimit() works with, too.
        table = bed->addTable(QStringLiteral("Table 01"), 25);
    }

    void cleanup()
    {
        // The games were built with the bed's providers, so they go before the bed does.
        made.clear();
        bed.reset();
    }

    void start_data()
    {
        // A refusal by the store is reported through failed(), while a missing pricing rule stops
        // the start without any signal.
        QTest::addColumn<bool>("withRule");
        QTest::addColumn<bool>("storeRefuses");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("failure");
        QTest::newRow("stored") << true << false << true << QString();
        QTest::newRow("not stored") << true << true << false << QStringLiteral("Game not started: ");
        QTest::newRow("no pricing rule") << false << false << false << QString();
    }
    // The record comes first: a game the store refused runs no clock and leaves
    // no session behind to be billed on the next start.
    void start()
    {
        QFETCH(bool, withRule);
        QFETCH(bool, storeRefuses);
        QFETCH(bool, running);
        QFETCH(QString, failure);
        if (withRule)
            bed->addRule(QStringLiteral("Century"), 300);
        TableGame *game = makeGame(table);
        // The double mode doubles the rule's price: 300 becomes the 600 checked below.
        game->selectMode(PlayerMode::double_);
        if (storeRefuses)
            refuse(QStringLiteral("refuse_start"), QStringLiteral("INSERT"));
        // The spies are set up after the mode was chosen, so they count only what start() itself
        // emits.
        QSignalSpy failed(game, &TableGame::failed);
        QSignalSpy runningChanged(game, &TableGame::runningChanged);
        // Expected only when the game should run, because QtTest fails a test whose announced
        // message does not come.
        if (running)
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression(QStringLiteral("^\\[GAME START\\] Table=%1 localId=\\d+ "
                                                                   "serverId=null time=2025-03-07 21:05:00$")
                                                        .arg(id())));

        // From here on each place that knows of the game must agree on whether it runs: the
        // TableGame, its signals, the stored record, the provider's session and the saved
        // preferences.
        QCOMPARE(game->start(), running);
        QCOMPARE(game->isRunning(), running);
        QCOMPARE(game->currentGameId().has_value(), running);
        QCOMPARE(runningChanged.size(), running ? 1 : 0);
        QCOMPARE(failed.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty())
            QVERIFY(failed.first().first().toString().startsWith(failure));
        QCOMPARE(storedGamesOf(id()), running ? 1 : 0);
        QCOMPARE(bed->games->getGameCount(id()), running ? 1 : 0);
        QCOMPARE(Preferences::instance().contains(GameProvider::sessionKey(id())), running);
        if (!running)
            return;
        const GameModel stored = storedGame(*game->currentGameId());
        QCOMPARE(stored.startTime(), std::optional<QString>(QStringLiteral("2025-03-07 21:05:00")));
        // The stored price already includes the doubling, and the session's total starts with the
        // same 600.
        QCOMPARE(stored.pricePerMinute(), 600.0);
        QCOMPARE(stored.playerMode(), QStringLiteral("Double"));
        QCOMPARE(game->rate(), 600.0);
        QCOMPARE(bed->games->getTotalCost(id()), 600.0);
        QVERIFY(!game->start()); // already running: no second record
        QCOMPARE(storedGamesOf(id()), 1);
    }

    // A further game joins the session's bill; the record keeps the first game.
    void addGameExtendsTheSessionOnly()
    {
        // Two prices that differ, so it shows which game each figure below comes from.
        const PriceListModel century = bed->addRule(QStringLiteral("Century"), 300);
        const PriceListModel frame = bed->addRule(QStringLiteral("Frame"), 200);
        TableGame *game = makeGame(table);
        game->addGame(frame, PlayerMode::single); // idle: nothing to add to
        QCOMPARE(bed->games->getGameCount(id()), 0);
        // No game was chosen, and the start takes Century in the single mode, as the type and the
        // rate of 300 below confirm.
        game->start();
        Clock::set(Clock::now().addSecs(600));
        game->addGame(frame, PlayerMode::double_);
        QCOMPARE(bed->games->getGameCount(id()), 2);
        // 300 for the running Century plus 2 × 200 for the Frame in double mode. The ten minutes
        // in between add nothing.
        QCOMPARE(bed->games->getTotalCost(id()), 700.0);
        QCOMPARE(game->gameType(), century.gameType());
        QCOMPARE(game->rate(), 300.0);
        // The stored record still shows the price of the first game; only the provider's session
        // knows of the second.
        QCOMPARE(storedGame(*game->currentGameId()).pricePerMinute(), 300.0);
    }

    void stop_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("stopped");
        // An empty optional means that the record has no total yet, which is different from a
        // total of 0.
        QTest::addColumn<std::optional<double>>("storedTotal");
        QTest::addColumn<QString>("failure");
        // 200 for the Frame plus two Colas at 50 each gives 300.
        QTest::newRow("stored") << QString() << true << std::optional<double>(300) << QString();
        QTest::newRow("store refuses") << QStringLiteral("refuse") << false << std::optional<double>()
                                       << QStringLiteral("Game not stopped: ");
        // Ended in the store behind the table's back: that bill stands, nothing
        // is written over it.
        QTest::newRow("ended already") << QStringLiteral("ended") << false << std::optional<double>(999)
                                       << QStringLiteral("Game not stopped: This game has already ended");
    }
    void stop()
    {
        QFETCH(QString, fault);
        QFETCH(bool, stopped);
        QFETCH(std::optional<double>, storedTotal);
        QFETCH(QString, failure);
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        TableGame *game = makeGame(table);
        // Items can only join a running game. The refused call must not sell anything either, or
        // the total of 300 would not come out at the end.
        QVERIFY(!game->attachCanteenItems({{cola, 1}})); // nothing runs yet
        QVERIFY(game->start());
        QVERIFY(game->attachCanteenItems({{cola, 2}}));
        QVERIFY(game->attachMember(ali));
        const qint64 gameId = *game->currentGameId();
        // Set up only now, because starting the game and filling its bill should still succeed;
        // the stop is what has to meet the trigger.
        if (fault == u"refuse")
            refuse(QStringLiteral("refuse_stop"), QStringLiteral("UPDATE"));
        // Ends the record through the repository alone, so the TableGame still believes it is
        // running when stop() is called. The total of 999 cannot result from the bill and would
        // show if stop() wrote over it.
        if (fault == u"ended")
            QVERIFY(GameRepository::instance().endGame(QStringLiteral("2025-03-07 21:10:00"), gameId,
                                                       QStringLiteral("[]"), QStringLiteral("[]"), 999));
        // Fifteen minutes after the start at 21:05, which gives the end time of 21:20 below.
        Clock::set(Clock::now().addSecs(900));
        QSignalSpy failed(game, &TableGame::failed);

        QCOMPARE(game->stop(), stopped);
        // After either failure the table keeps running, even when the record had already been
        // ended elsewhere.
        QCOMPARE(game->isRunning(), !stopped);
        QCOMPARE(failed.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty())
            QVERIFY2(failed.first().first().toString().startsWith(failure),
                     qPrintable(failed.first().first().toString()));
        const GameModel stored = storedGame(gameId);
        QCOMPARE(stored.totalPrice(), storedTotal);
        if (stopped) {
            QCOMPARE(stored.endTime(), std::optional<QString>(QStringLiteral("2025-03-07 21:20:00")));
            QCOMPARE(stored.memberIdsList(), QList<qint64>({ali.id().value()}));
            // Two Colas make one line with a quantity, not two lines.
            QCOMPARE(stored.productsList().size(), 1);
            QCOMPARE(bed->games->getGameCount(id()), 0);
            // The saved session and the saved extras must both go, or the next start or restart
            // would find this bill again.
            QVERIFY(!Preferences::instance().contains(GameProvider::sessionKey(id())));
            QVERIFY(!Preferences::instance().contains(GameProvider::extrasKey(id())));
            QVERIFY(!game->currentGameId() && game->canteenItems().isEmpty() && !game->selectedMember());
        } else {
            // The game runs on with its whole bill, so the staff can stop it again.
            QCOMPARE(game->currentGameId(), std::optional<qint64>(gameId));
            QCOMPARE(game->canteenItems().size(), 1);
            QVERIFY(game->selectedMember());
            QCOMPARE(bed->games->getGameCount(id()), 1);
        }
    }

    // A sale the store refuses (one of the items left the canteen meanwhile) sells
    // nothing at all: no stock moves, no line joins the bill, and the staff are told.
    void aSaleTheStoreRefusesBillsNothing()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        const ProductModel chips = bed->addProduct(QStringLiteral("Chips"), 30, 5);
        TableGame *game = makeGame(table);
        QVERIFY(game->start());
        // The product is removed while the test still holds its copy, like a sale dialog opened
        // before the removal.
        QVERIFY(QCoro::waitFor(bed->products->removeProduct(chips)));
        QSignalSpy failed(game, &TableGame::failed);

        // The Cola comes first in the list and could be sold by itself, so the check on its stock
        // below shows that the sale is all or nothing.
        QVERIFY(!game->attachCanteenItems({{cola, 2}, {chips, 1}}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Items not added: Chips is no longer in the canteen"));
        QVERIFY(game->canteenItems().isEmpty());
        // Asks the provider for the current stock, since the local copy of the product would not
        // change.
        QCOMPARE(bed->products->getById(*cola.id())->quantity(), 10);
        QSqlQuery moves(DatabaseHelper::instance().database());
        // The table of stock movements must be empty as well. next() moves onto the single result
        // row, without which value(0) could not be read.
        QVERIFY(moves.exec(QStringLiteral("SELECT COUNT(*) FROM stock_changes")) && moves.next());
        QCOMPARE(moves.value(0).toInt(), 0);

        // The same sale without the missing item goes through, and the stop bills it.
        QVERIFY(game->attachCanteenItems({{cola, 2}}));
        // 10 in stock minus the 2 sold.
        QCOMPARE(bed->products->getById(*cola.id())->quantity(), 8);
        const qint64 gameId = *game->currentGameId();
        QVERIFY(game->stop());
        // 200 for the Frame plus 2 × 50; the refused attempt left nothing on the bill.
        QCOMPARE(storedGame(gameId).totalPrice(), std::optional<double>(300));
    }

    // An older version kept the running game's canteen items in the preferences (their
    // stock already out): after the upgrade they move to the store once, stay on the
    // bill through further restarts, and are billed once.
    void itemsAnOlderVersionKeptAreBilledOnce()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 8); // 2 sold already
        TableGame *game = makeGame(table);
        QVERIFY(game->start());
        const qint64 gameId = *game->currentGameId();
        // Writes the items straight into the running extras, the older form, instead of selling
        // them through attachCanteenItems. The stock of 8 therefore stays untouched here.
        bed->games->keepRunningExtras(id(), {.gameId = gameId, .member = std::nullopt, .canteenItems = {{cola, 2}}});

        // The first pass moves the items into the store. The second would show them twice, or not
        // at all, if the move were repeated or had not been saved.
        for (int restart = 0; restart < 2; ++restart) {
            made.clear();
            // A restart is played by dropping the games and then the providers they use, and
            // building both anew. The stored games are loaded before the table looks for its own.
            bed->dropProviders();
            bed->makeProviders();
            QCoro::waitFor(bed->games->loadGames());
            game = makeGame(table);
            game->restoreOnCreation();
            QVERIFY(game->isRunning());
            QCOMPARE(game->canteenItems().size(), 1);
            QCOMPARE(game->canteenItems().first().quantity, 2);
            // The entry for this game still exists, but its item list is empty after the move, so
            // the next start finds nothing to move again.
            QVERIFY(bed->games->runningExtras(id(), gameId)->canteenItems.isEmpty());
        }
        QVERIFY(game->stop());
        // 200 plus 2 × 50: the items are on the bill exactly once.
        QCOMPARE(storedGame(gameId).totalPrice(), std::optional<double>(300));
        QCOMPARE(storedGame(gameId).productsList().size(), 1);
        // The providers were made anew in the loop, so the products are read again to see the
        // stored quantity and not an older copy.
        QCoro::waitFor(bed->products->loadProducts());
        QCOMPARE(bed->products->getById(*cola.id()).value_or(ProductModel()).quantity(), 8); // not taken again
    }

    // A stop that went through is never repeated: no second bill, no second
    // "[GAME STOP]", and the unpaid list holds the game once.
    void aSecondStopIsRefused()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableGame *game = makeGame(table);
        game->start();
        const qint64 gameId = *game->currentGameId();
        QVERIFY(game->stop());
        // Keeps the record as the first stop left it, for comparison after the second attempt.
        const GameModel first = storedGame(gameId);
        // Without this minute a second stop could write the same end time again and go unnoticed.
        Clock::set(Clock::now().addSecs(60));
        QVERIFY(!game->stop());
        QCOMPARE(storedGame(gameId).endTime(), first.endTime());
        QCOMPARE(storedGame(gameId).totalPrice(), std::optional<double>(200));
        // The ended game must be in the list, and only once, so both a missing and a doubled entry
        // fail the count.
        const QList<GameModel> unpaid = bed->games->unpaidGames();
        QCOMPARE(std::count_if(unpaid.begin(), unpaid.end(), [&](const GameModel &g) { return g.id() == gameId; }), 1);
    }

    void restoreAfterRestart_data()
    {
        QTest::addColumn<bool>("sessionSaved");
        QTest::addColumn<int>("gameCount");
        QTest::addColumn<double>("sessionCost");
        // With the saved session both games come back: 600 for the Century in double mode plus 200
        // for the Frame, 800 in all. Without it only the stored record is left, which gives one
        // game at 600.
        QTest::newRow("saved session") << true << 2 << 800.0;
        QTest::newRow("no saved session") << false << 1 << 600.0;
    }
    // The program ends with a game running: the next run's table takes it up with
    // its start, its session (or a one-game session) and the goods and member
    // already on its bill.
    void restoreAfterRestart()
    {
        QFETCH(bool, sessionSaved);
        QFETCH(int, gameCount);
        QFETCH(double, sessionCost);
        bed->addRule(QStringLiteral("Century"), 300);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        TableGame *game = makeGame(table);
        game->selectMode(PlayerMode::double_);
        game->start();
        // Copied out before the restart, because the game that holds these values is destroyed
        // below.
        const QDateTime startedAt = *game->startedAt();
        const qint64 gameId = *game->currentGameId();
        game->attachCanteenItems({{cola, 3}});
        game->attachMember(ali);
        // The second game goes directly into the provider's session and so never reaches the
        // stored record. That is why it is lost when the session was not saved.
        bed->games->addGame(id(), QStringLiteral("Frame"), 200, QStringLiteral("Single"));
        // Removes only the session. The goods and the member are expected back in both cases.
        if (!sessionSaved)
            Preferences::instance().remove(GameProvider::sessionKey(id()));

        made.clear();
        bed->dropProviders();
        bed->makeProviders();
        QCoro::waitFor(bed->games->loadGames());
        game = makeGame(table);
        // Building a TableGame does not take anything up; that is left to restoreOnCreation(), so
        // the spy set up next can catch its signal.
        QVERIFY(!game->isRunning());
        QSignalSpy runningChanged(game, &TableGame::runningChanged);
        game->restoreOnCreation();
        QVERIFY(game->isRunning());
        QCOMPARE(runningChanged.size(), 1);
        // The start is the original one, not the moment of the restore, so the time limit goes on
        // counting from there.
        QCOMPARE(*game->startedAt(), startedAt);
        QCOMPARE(game->currentGameId(), std::optional<qint64>(gameId));
        QCOMPARE(game->modeLabel(), QStringLiteral("Double"));
        QCOMPARE(game->rate(), 600.0);
        QCOMPARE(bed->games->getGameCount(id()), gameCount);
        QCOMPARE(bed->games->getTotalCost(id()), sessionCost);
        QCOMPARE(game->canteenItems().size(), 1);
        QCOMPARE(game->canteenItems().first().quantity, 3);
        QCOMPARE(game->selectedMember()->id(), ali.id());
        QVERIFY(!game->timeLimitReached());

        game->stop();
        // The three Colas add 3 × 50 = 150 to the session: 950 with the saved session, 750 without
        // it.
        QCOMPARE(storedGame(gameId).totalPrice(), std::optional<double>(sessionCost + 150));
    }

    // A table with nothing unfinished stays idle, and a game ended meanwhile is
    // not taken up again.
    void restoreFindsNothingToRun()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableGame *game = makeGame(table);
        game->restoreOnCreation();
        QVERIFY(!game->isRunning());
        game->start();
        game->stop();
        // A second game object for the same table, with nothing carried over from the first, so
        // only the stored state can decide whether it runs.
        TableGame *again = makeGame(table);
        again->restoreOnCreation();
        QVERIFY(!again->isRunning());
    }

    void timeLimit_data()
    {
        // The limit of 25 minutes is 1500 seconds. The first tick at or past it beeps, and after
        // that there is at most one beep in each block of ten seconds.
        QTest::addColumn<std::optional<int>>("minutes");
        QTest::addColumn<QList<int>>("ticksAt"); // seconds since the start
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("reached");
        using L = QList<int>;
        // A limit of 0 means the same as none at all: even ten hours after the start nothing
        // beeps.
        QTest::newRow("no limit (0)") << std::optional<int>(0) << L{1500, 3600, 36000} << 0 << false;
        QTest::newRow("no limit (absent)") << std::optional<int>() << L{1500, 36000} << 0 << false;
        QTest::newRow("a second short") << std::optional<int>(25) << L{1499} << 0 << false;
        QTest::newRow("at the limit") << std::optional<int>(25) << L{1500} << 1 << true;
        // 1500, 1505 and 1509 share one block and give one beep; 1510 and 1520 each open a new
        // block, so there are three.
        QTest::newRow("every ten seconds") << std::optional<int>(25) << L{1500, 1505, 1509, 1510, 1520} << 3 << true;
        // A late tick still gives the beep of its ten seconds, once.
        QTest::newRow("late tick") << std::optional<int>(25) << L{1500, 1531, 1532, 1539} << 2 << true;
        // Blocks that passed without a tick are not made up for: the first tick at 4000 seconds
        // beeps once.
        QTest::newRow("first tick far past") << std::optional<int>(25) << L{4000} << 1 << true;
        // A tick before the start gives a negative playing time, which must not count as past the
        // limit.
        QTest::newRow("clock set back") << std::optional<int>(25) << L{-30, 0} << 0 << false;
    }
    void timeLimit()
    {
        QFETCH(std::optional<int>, minutes);
        QFETCH(QList<int>, ticksAt);
        QFETCH(int, beeps);
        QFETCH(bool, reached);
        // Replaces the table from init(), so that the limit of the data row applies and id()
        // refers to the new table.
        table = bed->addTable(QStringLiteral("Table 09"), minutes);
        bed->addRule(QStringLiteral("Frame"), 200);
        TableGame *game = makeGame(table);
        game->start();
        QSignalSpy alerts(game, &TableGame::alert);
        bool blink = game->blinkOn();
        for (int s : ticksAt) {
            const bool before = game->timeLimitReached();
            // The time is handed to tick() in milliseconds, counted from the start of the game, so
            // the test needs neither to wait nor to move the clock.
            game->tick(game->startedAtMs() + qint64(s) * 1000);
            // Past the limit, every tick flips the border's phase.
            QCOMPARE(game->blinkOn(), game->timeLimitReached() ? !blink : blink);
            blink = game->blinkOn();
            QVERIFY(!before || game->timeLimitReached()); // once reached, it stays
        }
        QCOMPARE(alerts.size(), beeps);
        QCOMPARE(game->timeLimitReached(), reached);

        game->stop();
        // Stopping clears the limit and puts the border back to its resting phase, whichever phase
        // the last tick left it in.
        QVERIFY(!game->timeLimitReached() && !game->blinkOn());
        // A tick 100,000 seconds after the start, far past any limit above, to show that the
        // stopped game ignores it.
        game->tick(game->startedAtMs() + 100000000);
        QCOMPARE(alerts.size(), beeps); // an idle table never beeps
    }

    // F1 and a member picked for a table reach that table's game alone, once (two
    // games of one table exist while the screen swaps its cards).
    void keyboardRequestsReachTheirTableOnce()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        QCoro::waitFor(bed->members->loadMembers(true));
        const TableModel other = bed->addTable(QStringLiteral("Table 02"), 25);
        // Two games share the first table and one belongs to another, so a request could go wrong
        // in both ways: be taken twice or reach the wrong table.
        TableGame *game = makeGame(table);
        TableGame *twin = makeGame(table);
        TableGame *neighbour = makeGame(other);

        bed->games->triggerStartFromShortcut(id());
        // The request is already cleared when the trigger call returns, before any event is
        // handled, so the twin finds nothing left to take.
        QVERIFY(!bed->games->startTrigger()); // taken at once
        // The start itself may finish later, so this turns the event loop until one of the two
        // runs. Which one it is does not matter.
        QTRY_VERIFY(game->isRunning() || twin->isRunning());
        // Lets the events still waiting be handled, so that a second start by the twin would show
        // in the count below.
        QTest::qWait(0);
        QCOMPARE(storedGamesOf(id()), 1);
        QVERIFY(!neighbour->isRunning());
        QCOMPARE(storedGamesOf(other.id().value()), 0);
        // The member has to reach the game that runs, so the checks below follow whichever of the
        // two took the start.
        TableGame *runner = game->isRunning() ? game : twin;

        bed->games->triggerAssignMember(id(), ali.id().value());
        QTRY_VERIFY(runner->selectedMember());
        QCOMPARE(runner->selectedMember()->id(), ali.id());
        // Like the start, the request for the member is cleared once it has been taken.
        QVERIFY(!bed->games->assignMemberTableId());
    }
};

QTEST_GUILESS_MAIN(TestTableGame)
#include "tst_table_game.moc"
