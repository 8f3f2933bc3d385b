/*
 * Drives the tables screen in a real window and checks what the user sees together with what ends
 * up stored. Apart from the plain form rules, the tests open the tab over the providers of a test
 * bed, act on it with clicks and keystrokes, and wait for the dialog or toast that follows.
 * Results are read from three places: the widgets, the table provider's list, and direct SQL on
 * the shared database. The bed is rebuilt for each run, and the tab must be closed before the bed
 * goes, because it works on the bed's providers.
 */
#include "widgets/MonitoringTestBed.h"
#include "database/dao/TableDao.h"
#include "core/network/ConnectivityService.h"

#include "fixtures/Screenshot.h"
#include "fixtures/TabHost.h"
#include "screens/dashboard/tabs/table_control/AddTableDialog.h"
#include "screens/dashboard/tabs/table_control/MigrateDeleteDialog.h"
#include "screens/dashboard/tabs/table_control/TableControlTab.h"
#include "screens/dashboard/tabs/table_control/TableRules.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTable.h"
#include "widgets/records/SyncButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a game that is not stored yet; its id comes from createGame(). A running game is one
// whose end time and total stay unset, which is what later makes isTableActive() true for its
// table.
GameModel game(qint64 tableId, bool running)
{
    GameModel::Fields f;
    f.tableId = tableId;
    f.snookerClubId = 1;
    f.gameType = u"8 Ball"_s;
    f.playerMode = u"Single"_s;
    f.startTime = u"2025-03-07 20:00:00"_s;
    if (!running) {
        f.endTime = u"2025-03-07 20:30:00"_s;
        f.totalPrice = 300;
    }
    f.pricePerMinute = 300;
    return GameModel(f);
}

} // namespace

// Holds one bed, one window and one tab per test run. Test functions seed the bed first and then
// call openTab(), so that the tab's first load already finds the rows; the layout test seeds later
// on purpose, to see a reload bring them in.
class TestTableControlTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Declared after the bed, so that it is destroyed before it even without cleanup(): members go
    // in reverse order, and the tab inside must not outlive the providers.
    std::unique_ptr<QWidget> window;
    // Set by openTab() and null until then, so a test has to open the tab before it touches this.
    TableControlTab *tab = nullptr;

    // The default width of 1440 gives the desktop layout, which the checks on desktopTable() rely
    // on. On return the first load has finished and the rows can be pressed.
    void openTab(QSize size = {1440, 900})
    {
        tab = placeInWindow<TableControlTab>(window, size, bed->tables.get(), bed->games.get());
        // Attached before the window is shown, since the load starts only after the first frame.
        // Waiting for two signals with isLoading() false keeps one early signal from ending the
        // wait while the load is still under way.
        QSignalSpy loads(bed->tables.get(), &CatalogueProvider::changed);
        QVERIFY(showWindow(window.get()));
        // The first load runs right after the first frame.
        QTRY_VERIFY(loads.count() >= 2 && !bed->tables->isLoading());
        // Lets the event loop run a little longer, so that layout and painting caused by the load
        // are done before a test clicks at row positions.
        QTest::qWait(20);
    }

    // Action 0 is the row's edit button and action 1 its delete button. The leading :: is needed
    // because this member hides the free function of the same name. Going through currentList()
    // makes the press land in the layout now in use.
    void pressRowButton(int row, int action) { ::pressRowButton(tab->currentList(), row, action, 2); }

    // Fills the dialog's fields and presses its save button.
    void fillAndSave(AddTableDialog *dialog, const QString &name, const QString &minutes)
    {
        // Both fields are emptied first because they can open prefilled, and typed keys are added
        // to the text already there. Keys are sent instead of setting the text, so the field's own
        // input filter takes part as it does for a user.
        dialog->nameField()->lineEdit()->clear();
        QTest::keyClicks(dialog->nameField()->lineEdit(), name);
        dialog->minutesField()->lineEdit()->clear();
        QTest::keyClicks(dialog->minutesField()->lineEdit(), minutes);
        click(dialog->saveButton());
    }

    // Counts the games of a table straight from the database, past the providers, so a stale list
    // in memory cannot hide a wrong row. With unsentOnly it counts just those still marked for
    // upload.
    int gamesOn(qint64 tableId, bool unsentOnly = false)
    {
        QSqlQuery q(DatabaseHelper::instance().database());
        q.prepare(unsentOnly ? u"SELECT COUNT(*) FROM games WHERE table_id = ? AND is_synced = 0"_s
                             : u"SELECT COUNT(*) FROM games WHERE table_id = ?"_s);
        q.addBindValue(tableId);
        // A query stands before its first row after exec(), so next() must succeed before value()
        // is read. A failure gives -1, which no real count equals, so a broken query cannot pass
        // for "no games".
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    void initTestCase() { prepareApplication(); }
    // Runs before every test function and again for every data row, so the rows of one test do not
    // see each other's tables.
    void init() { bed = std::make_unique<MonitoringTestBed>(); }
    // Runs after a failed check too. The tab closes first because it was handed raw pointers to
    // the bed's providers; the other order would leave it with dangling ones.
    void cleanup()
    {
        closeTab(window, tab);
        bed.reset();
    }

    // The form's checks: both errors at once, the limits of name and minutes.
    void formRules_data()
    {
        // Each row gives the two inputs and the message expected for each field, with QString()
        // where the field should pass.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("minutesError");
        QTest::newRow("fine") << u"Table 05"_s << u"30"_s << QString() << QString();
        // Both values sit exactly on a limit that is still allowed: ten characters and 5 minutes.
        QTest::newRow("ten characters") << u"ABCDEFGHIJ"_s << u"5"_s << QString() << QString();
        // One character too many, paired with 45 minutes, the highest value allowed, so only the
        // name may fail.
        QTest::newRow("eleven characters")
            << u"ABCDEFGHIJK"_s << u"45"_s << u"Max 10 characters allowed"_s << QString();
        // Three blanks trim down to nothing, so the name counts as missing.
        QTest::newRow("blank name") << u"   "_s << u"20"_s << u"Table name is required"_s << QString();
        // Fourteen characters are typed but ten remain after trimming: the length is measured on
        // the trimmed name.
        QTest::newRow("trimmed to ten") << u"  ABCDEFGHIJ  "_s << u"20"_s << QString() << QString();
        QTest::newRow("four minutes") << u"T1"_s << u"4"_s << QString() << u"Minimum duration is 5 minutes"_s;
        QTest::newRow("forty-six minutes") << u"T1"_s << u"46"_s << QString() << u"Maximum duration is 45 minutes"_s;
        // Empty or unreadable minutes have no message of their own; they are reported like a
        // number below 5.
        QTest::newRow("empty minutes") << u"T1"_s << QString() << QString() << u"Minimum duration is 5 minutes"_s;
        QTest::newRow("not a number") << u"T1"_s << u"abc"_s << QString() << u"Minimum duration is 5 minutes"_s;
        QTest::newRow("both at once") << QString() << u"50"_s << u"Table name is required"_s
                                      << u"Maximum duration is 45 minutes"_s;
    }
    void formRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, minutes);
        QFETCH(QString, nameError);
        QFETCH(QString, minutesError);
        // The rules are called directly, without a dialog. Both messages come back from one call,
        // so a bad name does not hide bad minutes.
        const TableRules::FormErrors errors = TableRules::check(name, minutes);
        QCOMPARE(errors.name, nameError);
        QCOMPARE(errors.minutes, minutesError);
    }

    // The dialog shows both errors under their fields, keeps itself open and
    // saves nothing; typing clears that field's error.
    void dialogShowsBothErrors()
    {
        bed->addTable(u"Table 01"_s);
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Setup New Table"_s);
        QCOMPARE(dialog->minutesField()->text(), u"30"_s);
        QCOMPARE(dialog->saveButton()->text(), u"Create Table"_s);
        saveShot(window.get(), u"table_control/add_dialog_1440.png"_s);
        // Twelve characters and 3 minutes break both rules with one press of the button.
        fillAndSave(dialog, u"ABCDEFGHIJKL"_s, u"3"_s);
        QCOMPARE(dialog->nameField()->errorText(), u"Max 10 characters allowed"_s);
        QCOMPARE(dialog->minutesField()->errorText(), u"Minimum duration is 5 minutes"_s);
        QVERIFY(dialog->isVisible());
        saveShot(window.get(), u"table_control/add_dialog_errors_1440.png"_s);
        // The key is added after the "3", making 30. Only the minutes error goes; the name was not
        // touched, so its message must stay.
        QTest::keyClicks(dialog->minutesField()->lineEdit(), u"0"_s);
        QVERIFY(dialog->minutesField()->errorText().isEmpty());
        QCOMPARE(dialog->nameField()->errorText(), u"Max 10 characters allowed"_s);
        // Letters never reach the minutes field.
        dialog->minutesField()->lineEdit()->clear();
        // The x is dropped as it is typed and the digits on both sides remain, giving 25.
        QTest::keyClicks(dialog->minutesField()->lineEdit(), u"2x5"_s);
        QCOMPARE(dialog->minutesField()->text(), u"25"_s);
        // Only the seeded table is there, so the refused save left nothing behind.
        QCOMPARE(bed->tables->tables().size(), 1);
        dialog->reject();
    }

    // Add through the dialog; a name equal in any case or with blanks around is
    // refused with the message and nothing is saved; renaming a table to its own
    // name in another case is fine.
    void addEditAndDuplicates()
    {
        bed->addTable(u"Table 01"_s, 20);
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        // The blanks around the name are typed on purpose; the stored name checked below has lost
        // them.
        fillAndSave(dialog, u"  Table 02 "_s, u"40"_s);
        QTRY_VERIFY(!shownDialog<AddTableDialog>());
        QCOMPARE(bed->tables->tables().size(), 2);
        QCOMPARE(bed->tables->tables().last().tableName(), u"Table 02"_s);
        // The stored duration is optional, hence the comparison with an optional holding 40 and
        // not with a bare number.
        QCOMPARE(bed->tables->tables().last().defaultMinutes(), std::optional<int>(40));
        QCOMPARE(tab->desktopTable()->footer(), u"Showing 1 to 2 of 2 entries"_s);

        click(tab->header()->addButton());
        dialog = waitForDialog<AddTableDialog>();
        // Trimmed and compared without case, this equals "Table 01". The toast quotes the name as
        // typed after trimming, in lower case, and not the stored spelling.
        fillAndSave(dialog, u" table 01"_s, u"30"_s);
        QTRY_VERIFY(!shownDialog<AddTableDialog>()); // the dialog still closes
        QCOMPARE(Toast::currentText(), u"'table 01 already exists'"_s);
        QCOMPARE(bed->tables->tables().size(), 2);

        // Edit row 0: its own name in capitals is no duplicate.
        pressRowButton(0, 0);
        dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Edit Table"_s);
        QCOMPARE(dialog->nameField()->text(), u"Table 01"_s);
        QCOMPARE(dialog->minutesField()->text(), u"20"_s);
        QCOMPARE(dialog->saveButton()->text(), u"Update Table"_s);
        // The duplicate check has to leave out the table being edited, or no table could be saved
        // under its own name.
        fillAndSave(dialog, u"TABLE 01"_s, u"15"_s);
        QTRY_VERIFY(!shownDialog<AddTableDialog>());
        QCOMPARE(bed->tables->tables().first().tableName(), u"TABLE 01"_s);
        QCOMPARE(bed->tables->tables().first().defaultMinutes(), std::optional<int>(15));

        // Renaming to the other table's name is refused.
        pressRowButton(0, 0);
        dialog = waitForDialog<AddTableDialog>();
        // The same check still applies to the other rows: "TABLE 02" meets "Table 02", and the row
        // keeps the name from the previous save.
        fillAndSave(dialog, u"TABLE 02"_s, u"15"_s);
        QTRY_VERIFY(!shownDialog<AddTableDialog>());
        QCOMPARE(Toast::currentText(), u"'TABLE 02 already exists'"_s);
        QCOMPARE(bed->tables->tables().first().tableName(), u"TABLE 01"_s);
    }

    // A table the store did not take keeps the dialog open with what was typed
    // and the reason; once the store takes it, the same dialog saves and closes.
    void aSaveNotStoredKeepsTheDialog_data()
    {
        QTest::addColumn<bool>("edit");
        // Adding and editing take separate ways into the dialog, so a refused store is tried on
        // both.
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    void aSaveNotStoredKeepsTheDialog()
    {
        QFETCH(bool, edit);
        bed->addTable(u"Table 01"_s, 20);
        openTab();
        if (edit)
            pressRowButton(0, 0);
        else
            click(tab->header()->addButton());
        // A guarded pointer, because the test holds on to the dialog across a failed save: it
        // turns null if the dialog is destroyed, where a plain pointer would dangle.
        QPointer<AddTableDialog> dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        // From here until lift() the store refuses writes to the tables. It comes after seeding
        // and opening, so those still go through.
        StoreRefusal refusal(u"tables"_s);
        fillAndSave(dialog, u"Table 07"_s, u"35"_s);
        QTRY_COMPARE(shownSaveFailure(dialog), u"Not saved: this computer's database refused it (disk full)"_s);
        // It must be the very same dialog, not a new one opened with the old text.
        QCOMPARE(shownDialog<AddTableDialog>(), dialog.data());
        QCOMPARE(dialog->nameField()->text(), u"Table 07"_s);
        QCOMPARE(dialog->minutesField()->text(), u"35"_s);
        // The button has to be usable again, or the user could not retry without retyping.
        QVERIFY(dialog->saveButton()->isEnabled());
        // The provider's list must not run ahead of the store: no added row, and in the edit case
        // no new name.
        QCOMPARE(bed->tables->tables().size(), 1);
        QCOMPARE(bed->tables->tables().first().tableName(), u"Table 01"_s);
        saveShot(window.get(), edit ? u"tables/dialog_edit_not_saved.png"_s : u"tables/dialog_add_not_saved.png"_s);

        refusal.lift();
        // Nothing is typed again; the retry saves what the dialog kept.
        click(dialog->saveButton());
        QTRY_VERIFY(!shownDialog<AddTableDialog>());
        // An edit keeps the single row and an add makes a second one. In both cases the row just
        // saved is the last, so the checks below serve both.
        QCOMPARE(bed->tables->tables().size(), edit ? 1 : 2);
        QCOMPARE(bed->tables->tables().last().tableName(), u"Table 07"_s);
        QCOMPARE(bed->tables->tables().last().defaultMinutes(), std::optional<int>(35));
    }

    // A table without a duration: the edit dialog offers 30, the chip "- mins".
    void tableWithoutDuration()
    {
        const TableModel t = bed->addTable(u"Old"_s, std::nullopt);
        QCOMPARE(TableRules::minutesText(t), u"- mins"_s);
        // copyWith() gives a separate model and nothing is stored, so the tab opened below still
        // shows a table without a duration.
        QCOMPARE(TableRules::minutesText(t.copyWith({.defaultMinutes = 25})), u"25 mins"_s);
        openTab();
        pressRowButton(0, 0);
        auto *dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->minutesField()->text(), u"30"_s);
        dialog->reject();
    }

    // Deleting migrates the games (marked for upload again), then removes the table.
    void migrateAndDelete()
    {
        const TableModel t1 = bed->addTable(u"Table 01"_s);
        const TableModel t2 = bed->addTable(u"Table 02"_s);
        const TableModel t3 = bed->addTable(u"Table 03"_s);
        // Three finished games on the first table are marked as already sent, with server ids 100
        // to 102. That way an unsent mark found on them later can only come from the migration.
        for (int i = 0; i < 3; ++i) {
            GameModel g = GameRepository::instance().createGame(game(*t1.id(), false));
            QSqlQuery q(DatabaseHelper::instance().database());
            QVERIFY(
                q.exec(u"UPDATE games SET is_synced = 1, server_id = %1 WHERE id = %2"_s.arg(100 + i).arg(*g.id())));
        }
        // Stays as created, thus unsent. The target table ends with this one and the three moved
        // games, the 4 checked below for both the total and the unsent count.
        GameRepository::instance().createGame(game(*t2.id(), false));
        QCOMPARE(gamesOn(*t1.id(), true), 0);
        openTab();

        pressRowButton(0, 1);
        auto *dialog = waitForDialog<MigrateDeleteDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Migrate Data Before Deleting"_s);
        QVERIFY(!dialog->isDismissible());
        // The choices are the other tables; the one being deleted is not among its own targets.
        QCOMPARE(dialog->chips().size(), 2);
        QCOMPARE(dialog->chips()[0]->text(), u"Table 02"_s);
        QCOMPARE(dialog->chips()[1]->text(), u"Table 03"_s);
        // Without a target the games would have nowhere to go, so the button stays off until a
        // chip is chosen.
        QVERIFY(!dialog->migrateButton()->isEnabled());
        // Chosen in reverse order to show that one chip at a time can be checked and the last
        // click wins: the games go to Table 02.
        click(dialog->chips()[1]);
        click(dialog->chips()[0]);
        QVERIFY(dialog->chips()[0]->isChecked());
        QVERIFY(!dialog->chips()[1]->isChecked());
        QVERIFY(dialog->migrateButton()->isEnabled());
        saveShot(window.get(), u"table_control/migrate_dialog_1440.png"_s);
        click(dialog->migrateButton());
        // The table is removed after its games have moved, so once the list has shrunk to two the
        // game counts can be read without waiting.
        QTRY_COMPARE(bed->tables->tables().size(), 2);
        QCOMPARE(gamesOn(*t1.id()), 0);
        QCOMPARE(gamesOn(*t2.id()), 4);
        QCOMPARE(gamesOn(*t2.id(), true), 4);
        QCOMPARE(bed->tables->tables().first().id(), t2.id());
        Q_UNUSED(t3);
    }

    // The service keeps a table while a game runs on it at any counter: asked first,
    // its refusal leaves the games where they are and the table listed, and says why.
    void deleteRefusedByTheService()
    {
        const TableModel t1 = bed->addTable(u"Table 01"_s);
        const TableModel t2 = bed->addTable(u"Table 02"_s);
        // This game is finished, so the tab's own check for an active game does not step in and
        // the delete gets as far as the service.
        GameModel g = GameRepository::instance().createGame(game(*t1.id(), false));
        GameRepository::instance().endGame(u"2025-03-07 20:00:00"_s, *g.id(), u"[]"_s, u"[]"_s, 200);
        QSqlQuery q(DatabaseHelper::instance().database());
        // The server id decides the address that is asked: 41 here matches the fake reply set for
        // /api/tables/41.
        QVERIFY(q.exec(u"UPDATE tables SET server_id = 41, is_synced = 1 WHERE id = %1"_s.arg(*t1.id())));
        bed->fake->on(
            "DELETE", "/api/tables/41",
            FakeResponse::json(409, {{u"status"_s, false}, {u"message"_s, u"This table has a running game."_s}}));
        // Makes the app count as online, so that the service is really asked.
        ConnectivityService::instance().setOverrideForTesting(true);
        openTab();

        pressRowButton(0, 1);
        auto *dialog = waitForDialog<MigrateDeleteDialog>();
        QVERIFY(dialog);
        click(dialog->chips()[0]);
        click(dialog->migrateButton());
        // The text shown is the app's own, with the table's name in it, and not the message sent
        // with the 409 reply.
        QTRY_COMPARE(Toast::currentText(), u"Cannot delete Table 01: a game is running on it at another counter"_s);
        saveShot(window.get(), u"table_control/delete_refused_1440.png"_s);
        QCOMPARE(bed->tables->tables().size(), 2);
        // The question to the service comes before the migration. Had the games moved first, the
        // refusal would have left them on the wrong table.
        QCOMPARE(gamesOn(*t1.id()), 1);
        QCOMPARE(gamesOn(*t2.id()), 0);
        // Looks at the stored row as well, since the provider's list alone could still show a
        // table already marked as gone.
        QVERIFY(TableDao::instance().getLiveById(*t1.id()));
        // The service is a singleton shared with the tests that follow, so the setting must not
        // stay on.
        ConnectivityService::instance().setOverrideForTesting(false);
    }

    // Cancel or close: nothing moves, nothing is removed.
    void migrateCancelled()
    {
        const TableModel t1 = bed->addTable(u"Table 01"_s);
        bed->addTable(u"Table 02"_s);
        GameRepository::instance().createGame(game(*t1.id(), false));
        openTab();
        pressRowButton(0, 1);
        auto *dialog = waitForDialog<MigrateDeleteDialog>();
        QVERIFY(dialog);
        // A target is chosen before closing, so the dialog is one click away from migrating and
        // still must not do it.
        click(dialog->chips()[0]);
        click(dialog->closeButton());
        QTRY_VERIFY(!shownDialog<MigrateDeleteDialog>());
        QCOMPARE(bed->tables->tables().size(), 2);
        QCOMPARE(gamesOn(*t1.id()), 1);
    }

    // The last table cannot go: "Cannot Delete Table" and nothing changes.
    void lastTableStays()
    {
        bed->addTable(u"Only"_s);
        openTab();
        pressRowButton(0, 1);
        auto *alert = waitForDialog<ConfirmDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->findChild<QLabel *>(u"confirmTitle"_s)->text(), u"Cannot Delete Table"_s);
        // The sentence is looked for in every label, so the test does not depend on which one
        // carries it.
        bool found = false;
        for (QLabel *l : alert->findChildren<QLabel *>())
            found = found || l->text().contains(u"At least one table must exist in the club."_s);
        QVERIFY(found);
        saveShot(window.get(), u"table_control/cannot_delete_1440.png"_s);
        auto *ok = alert->findChild<QAbstractButton *>(u"confirmAccept"_s);
        QVERIFY(ok);
        QCOMPARE(ok->text(), u"Got it"_s);
        click(ok);
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(bed->tables->tables().size(), 1);
    }

    // A table with a running game: grey buttons that only explain.
    void runningGameGuards()
    {
        const TableModel t1 = bed->addTable(u"Table 01"_s);
        bed->addTable(u"Table 02"_s);
        // Written through the repository, which leaves the games provider unaware of it;
        // loadGames() below brings it in. waitFor() runs an event loop until that coroutine has
        // finished.
        GameRepository::instance().createGame(game(*t1.id(), true));
        QCoro::waitFor(bed->games->loadGames());
        QVERIFY(bed->games->isTableActive(*t1.id()));
        openTab();
        pressRowButton(0, 0);
        QTRY_COMPARE(Toast::currentText(), u"Table 01 currently has an active game"_s);
        // A dialog that should not appear cannot be waited for, so it gets 50 ms in which it would
        // have shown up.
        QTest::qWait(50);
        QVERIFY(!shownDialog<AddTableDialog>());
        pressRowButton(0, 1);
        QTRY_COMPARE(Toast::currentText(), u"Cannot delete Table 01 while game is active"_s);
        QTest::qWait(50);
        QVERIFY(!shownDialog<MigrateDeleteDialog>());
        QCOMPARE(bed->tables->tables().size(), 2);
        // The other table is free.
        pressRowButton(1, 0);
        auto *dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        dialog->reject();
    }

    // The search filters by table name, in any case; the list, the footer and
    // the empty line follow.
    void searchByName()
    {
        bed->addTable(u"Table 01"_s);
        bed->addTable(u"Table 02"_s);
        bed->addTable(u"VIP"_s);
        openTab();
        QCOMPARE(tab->shownTables().size(), 3);
        QCOMPARE(tab->header()->searchField()->placeholderText(), u"Search anything..."_s);
        // Lower-case input has to find "Table 01" and "Table 02" but not "VIP". The result is read
        // without waiting, so the filter must act on each keystroke at once.
        QTest::keyClicks(tab->header()->searchField(), u"table"_s);
        QCOMPARE(tab->shownTables().size(), 2);
        // The footer counts the filtered rows: "of 2", although three tables are stored.
        QCOMPARE(tab->desktopTable()->footer(), u"Showing 1 to 2 of 2 entries"_s);
        tab->header()->searchField()->clear();
        QTest::keyClicks(tab->header()->searchField(), u"snooker"_s);
        QVERIFY(tab->desktopTable()->isShowingEmptyState());
        tab->header()->searchField()->clear();
        QCOMPARE(tab->shownTables().size(), 3);
    }

    // Pictures of both layouts, the empty list, the 30-second reload and the
    // sync button's states.
    void layoutsReloadAndSync()
    {
        openTab();
        QVERIFY(tab->desktopTable()->isShowingEmptyState());
        QCOMPARE(tab->desktopTable()->emptyState()->text(), u"No tables added yet"_s);
        QCOMPARE(tab->reloadTimer()->interval(), 30000);
        QVERIFY(tab->reloadTimer()->isActive());
        bed->addTable(u"Table 01"_s, 25);
        bed->addTable(u"Table 02"_s, std::nullopt);
        QSqlQuery q(DatabaseHelper::instance().database());
        // Changed behind the provider's back, so only a fresh read from the store can show it.
        QVERIFY(q.exec(u"UPDATE tables SET is_synced = 1, server_id = 9 WHERE table_name = 'Table 01'"_s));
        // A reload from the timer reads what the store holds.
        QSignalSpy reloads(bed->tables.get(), &CatalogueProvider::changed);
        // Shortens the interval to 10 ms so that the real timer triggers the reload without a wait
        // of 30 seconds. The spy is already attached and misses no signal.
        tab->reloadTimer()->start(10);
        QTRY_VERIFY(reloads.count() >= 2);
        // Puts the slow interval back, or reloads would keep running through the remaining checks
        // and pictures.
        tab->reloadTimer()->start(TableControlTab::kReloadMs);
        QTRY_VERIFY(!bed->tables->isLoading());
        // Of the two tables only Table 02 is still unsent, hence the 1.
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNC (1)"_s);
        QTest::qWait(30);
        saveShot(window.get(), u"table_control/tab_1440.png"_s);
        // 800 is below the desktop breakpoint, so the tab changes to its mobile list, with other
        // texts and no sync button.
        window->resize(800, 900);
        QTRY_COMPARE(tab->currentList(), tab->mobileList());
        QTRY_VERIFY(tab->mobileList()->isVisible());
        QCOMPARE(tab->header()->addButton()->text(), u"Add Table"_s);
        QCOMPARE(tab->header()->searchField()->placeholderText(), u"Search tables..."_s);
        QVERIFY(!tab->header()->syncButton()->isVisible());
        QTest::qWait(30);
        saveShot(window.get(), u"table_control/tab_800.png"_s);
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<AddTableDialog>();
        QVERIFY(dialog);
        saveShot(window.get(), u"table_control/add_dialog_800.png"_s);
        dialog->reject();
    }
};

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included here; without
// it the link fails.
QTEST_MAIN(TestTableControlTab)
#include "tst_table_control_tab.moc"
