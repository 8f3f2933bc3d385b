/*
 * Drives the expense tab and its dialogs with simulated clicks and key presses, then checks what
 * the widgets show and what the provider holds. Each test gets a new bed and a new
 * ExpenseProvider, and openTab() then puts the tab on that provider inside a window. Prepared rows
 * are added before openTab(), except in quietReload(), which stores one behind the open tab.
 * Teardown runs in the opposite order, because the tab works on a raw pointer to the provider. A
 * window 1440 wide gives the desktop table, one 800 wide the mobile list.
 */
#include "widgets/MonitoringTestBed.h"

#include "database/repositories/ExpenseRepository.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TabHost.h"
#include "providers/ExpenseProvider.h"
#include "screens/dashboard/tabs/expenses/ExpenseDialog.h"
#include "screens/dashboard/tabs/expenses/ExpenseTrackerTab.h"
#include "widgets/AppDropdown.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DatePickerField.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTable.h"
#include "widgets/records/SyncButton.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The expense tracker tab with its dialogs, on a temporary club whose clock
// stands at Friday 7 March 2025, 21:05.
class TestExpensesTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // The tab gets this as a plain pointer, so the provider has to outlive the window.
    std::unique_ptr<ExpenseProvider> expenses;
    std::unique_ptr<QWidget> window;
    // Points at the tab inside the window and owns nothing; cleanup() sets it back to null once
    // the window is gone.
    ExpenseTrackerTab *tab = nullptr;

    // Returns once the provider has finished loading, so a test can count rows straight away. A
    // QVERIFY that fails in a helper leaves only the helper: the calling test runs on, and its
    // later failures may be mere consequences.
    void openTab(QSize size = {1440, 900})
    {
        tab = placeInWindow<ExpenseTrackerTab>(window, size, expenses.get());
        QVERIFY(showWindow(window.get()));
        QTest::qWait(20);
        QTRY_VERIFY(!expenses->isLoading());
    }

    // Four expenses worth 49.50 + 250.50 + 100 + 900 = 1300.00. They are deliberately not added in
    // date order: the bill of 7 March comes third, so finding it at the top of the list proves the
    // sorting. One lies in February, which separates "All Time" from "This Month".
    void addLog()
    {
        expenses->addExpense(u"2025-02-20"_s, u"Cue tips"_s, 49.50);
        expenses->addExpense(u"2025-03-03"_s, u"Tea supplies"_s, 250.50);
        expenses->addExpense(u"2025-03-07"_s, u"Electricity Bill"_s, 100);
        expenses->addExpense(u"2025-03-06"_s, u"Cloth brush"_s, 900);
    }

    // Picks a period the way a user does: opens the dropdown, then clicks the entry with that
    // text.
    void choosePeriod(const QString &name)
    {
        AppDropdown *period = tab->periodField();
        click(period);
        QTRY_VERIFY(period->isOpen());
        const auto rows = period->listPopup()->findChildren<QAbstractButton *>(u"dropdownItem"_s);
        // The five periods are All Time, Today, Yesterday, This Week and This Month; a sixth one
        // would need this number changed.
        QCOMPARE(rows.size(), 5);
        for (QAbstractButton *row : rows)
            if (row->text() == name) {
                click(row);
                break;
            }
        // Also catches a name that matched no entry, since the loop above then ends without a
        // click.
        QCOMPARE(period->value().toString(), name);
    }

    // Works on whichever list the current width shows. The leading :: is needed, because this
    // method hides the shared helper of the same name. Action 0 opens the edit dialog, action 1
    // the delete question.
    void pressRowButton(int row, int action) { ::pressRowButton(tab->currentList(), row, action, 2); }

private slots:
    void initTestCase() { prepareApplication(); }
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        expenses = std::make_unique<ExpenseProvider>();
    }
    // The order matters. The window goes first, as its tab uses the provider; then the
    // repository's background work is waited for, so that none of it is still running when the
    // provider and the bed are destroyed.
    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        tab = nullptr;
        QCoro::waitFor(ExpenseRepository::instance().waitForBackground());
        expenses.reset();
        bed.reset();
    }

    // The list, its order and total; the search on Enter or "SEARCH" only; the
    // period at once; the total follows both.
    void listSearchPeriodAndTotal()
    {
        addLog();
        openTab();
        // The same table object is checked through all the desktop steps, so each period or search
        // has to change its model in place.
        RecordTable *table = tab->desktopTable();
        QCOMPARE(table->view()->model()->rowCount(), 4);
        QCOMPARE(tab->ledger().visible().first().name(), u"Electricity Bill"_s); // newest billing date first
        QCOMPARE(table->footer(), u"Showing 1 to 4 of 4 records"_s);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 1300.00"_s);
        QCOMPARE(tab->periodField()->value().toString(), u"All Time"_s);
        // None of the four new expenses has been sent yet, so all of them count as waiting.
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNC (4)"_s);
        QCOMPARE(tab->header()->addButton()->text(), u"ADD EXPENSE"_s);
        QTest::qWait(30);
        saveShot(window.get(), u"expenses/tab_1440.png"_s);

        choosePeriod(u"This Week"_s); // Monday 3 March on
        // The expense of 20 February drops out: 1300.00 - 49.50 = 1250.50.
        QCOMPARE(table->view()->model()->rowCount(), 3);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 1250.50"_s);
        choosePeriod(u"Today"_s);
        QCOMPARE(table->view()->model()->rowCount(), 1);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 100.00"_s);
        choosePeriod(u"Yesterday"_s);
        // Yesterday is 6 March, the date of the cloth brush.
        QCOMPARE(tab->ledger().visible().first().name(), u"Cloth brush"_s);

        // Leaves three March rows, so the search below has something to narrow down.
        choosePeriod(u"This Month"_s);
        QLineEdit *search = tab->header()->searchField();
        QTest::keyClicks(search, u"TEA"_s);
        QCOMPARE(table->view()->model()->rowCount(), 3); // typing alone changes nothing
        QTest::keyClick(search, Qt::Key_Return);
        // The upper-case "TEA" finds "Tea supplies", so case does not matter.
        QCOMPARE(table->view()->model()->rowCount(), 1);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 250.50"_s);
        search->setText(u"rent"_s);
        // The second way to start a search: the text is set directly and the button applies it.
        click(tab->header()->searchButton());
        QVERIFY(table->isShowingEmptyState());
        QCOMPARE(table->emptyState()->text(), u"No expenses found"_s);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 0.00"_s);

        // Clearing the field is not enough, because the old search stays in force until Enter.
        // Without the key press the list would still be empty and the total below would not be
        // back at 1300.00.
        search->clear();
        QTest::keyClick(search, Qt::Key_Return);
        choosePeriod(u"All Time"_s);
        window->resize(800, 900);
        // The switch of layout follows the resize through the event loop, hence the retrying
        // checks.
        QTRY_COMPARE(tab->currentList(), tab->mobileList());
        QTRY_VERIFY(tab->mobileList()->isVisible());
        QVERIFY(!tab->header()->syncButton()->isVisible());
        QVERIFY(!tab->header()->searchButton()->isVisible());
        QVERIFY(tab->periodField()->isVisible());
        QCOMPARE(tab->header()->addButton()->text(), u"Add"_s);
        // This is the pointer fetched before the resize: one search field serves both layouts and
        // only its hint changes.
        QCOMPARE(search->placeholderText(), u"Search expenses..."_s);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 1300.00"_s);
        // The search field and the period share a row, both whole inside the header.
        QTRY_VERIFY(tab->header()->rect().contains(search->geometry()));
        QVERIFY(tab->header()->rect().contains(tab->periodField()->geometry()));
        QCOMPARE(search->height(), tab->periodField()->height());
        QTest::qWait(30);
        saveShot(window.get(), u"expenses/tab_800.png"_s);
    }

    // A row the service refused says so where the sync state sits, and is not counted
    // among the changes waiting to be sent.
    void aRefusedExpenseSaysSoOnItsRow()
    {
        addLog();
        // Marks the row directly in the database, as no service answers in this test. The provider
        // still holds its old copy, so loadExpenses() has to run before the tab opens.
        QSqlQuery q(DatabaseHelper::instance().database());
        QVERIFY(q.exec(u"UPDATE expenses SET is_synced = 2 WHERE name = 'Cloth brush'"_s));
        QCoro::waitFor(expenses->loadExpenses());
        openTab();
        // Four expenses were logged and one is refused, which leaves three to send.
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNC (3)"_s);
        QTest::qWait(30);
        saveShot(window.get(), u"expenses/row_refused_1440.png"_s);
    }

    // The refresh timer picks up expenses that did not come through the provider, without the user
    // doing anything.
    void quietReload()
    {
        openTab();
        QVERIFY(tab->refreshTimer()->isActive());
        QCOMPARE(tab->refreshTimer()->interval(), 30000);
        // Stored behind the provider's back: the next tick shows it.
        ExpenseRepository::instance().createExpense(u"2025-03-07"_s, u"Snooker cloth"_s, 5000);
        // Still empty, which proves that the row appears through the timer and not through the
        // store call itself.
        QCOMPARE(tab->desktopTable()->view()->model()->rowCount(), 0);
        tab->refreshTimer()->start(10); // the next tick, without waiting 30 seconds
        QTRY_COMPARE(tab->desktopTable()->view()->model()->rowCount(), 1);
    }

    // The add dialog: today preselected, the amount's input rules, an empty
    // description refused, an emptied amount stored as 0, the date as yyyy-MM-dd.
    void addDialog()
    {
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<ExpenseDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Log New Expense"_s);
        QCOMPARE(dialog->amountField()->text(), u"0.00"_s);
        QCOMPARE(dialog->dateField()->displayText(), u"07 Mar 2025"_s);
        QCOMPARE(dialog->submitButton()->text(), u"SAVE RECORD"_s);
        saveShot(window.get(), u"expenses/dialog_add.png"_s);

        // The letter is dropped and the third decimal not taken: "2a5.999" ends up as "25.99".
        retype(dialog->amountField(), u"2a5.999"_s);
        QCOMPARE(dialog->amountField()->text(), u"25.99"_s);
        // The amount is valid here and the description empty, so the description is what stops the
        // save.
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Description is required"_s);
        QVERIFY(dialog->isVisible());
        // Now the other way round: a description is given and the amount lies just above the limit
        // of 10,000,000.
        retype(dialog->amountField(), u"10000000.5"_s);
        // The blanks around the name are typed on purpose; the stored name is compared without
        // them further down.
        QTest::keyClicks(dialog->nameField()->lineEdit(), u" Electricity Bill "_s);
        click(dialog->submitButton());
        QCOMPARE(dialog->amountField()->errorText(), u"Amount cannot exceed 10,000,000"_s);
        QVERIFY(dialog->isVisible());
        saveShot(window.get(), u"expenses/dialog_add_errors.png"_s);

        // The picker: limited to 2020 … 2100, the chosen date selected.
        dialog->dateField()->openPicker();
        QCalendarWidget *calendar = dialog->dateField()->calendar();
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 7));
        // QCalendarWidget moves a date outside its range to the nearest limit, so 31 December 2019
        // becomes 1 January 2020.
        calendar->setSelectedDate(QDate(2019, 12, 31));
        QCOMPARE(calendar->selectedDate(), QDate(2020, 1, 1)); // nothing before 2020
        // Emitting the signal takes the place of a click on a day cell, whose position would
        // depend on style and month.
        emit calendar->clicked(QDate(2025, 3, 5));
        QVERIFY(!dialog->dateField()->isPickerOpen());
        QCOMPARE(dialog->dateField()->displayText(), u"05 Mar 2025"_s);

        // Removes the amount that was too large; an empty field passes and is stored as 0.
        dialog->amountField()->lineEdit()->clear();
        click(dialog->submitButton());
        // The dialog pointer must not be used from here on, so the remaining checks read the
        // provider and the table.
        QTRY_VERIFY(!shownDialog<ExpenseDialog>());
        QTRY_COMPARE(expenses->expenses().size(), 1);
        const ExpenseModel stored = expenses->expenses().first();
        QCOMPARE(stored.name(), u"Electricity Bill"_s);
        QCOMPARE(stored.cost(), 0.0);
        QCOMPARE(stored.date(), u"2025-03-05"_s);
        QTRY_COMPARE(tab->desktopTable()->view()->model()->rowCount(), 1);
    }

    // The edit dialog: prefilled; an unreadable stored date becomes today; an
    // emptied description is refused; saving keeps the other fields.
    void editDialog()
    {
        // "last week" is no date the dialog can read. The entry is kept in bill so that its id can
        // be compared after the save.
        const ExpenseModel bill = *expenses->addExpense(u"last week"_s, u"Electricity Bill"_s, 2500);
        openTab();
        pressRowButton(0, 0);
        auto *dialog = waitForDialog<ExpenseDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Edit Expense"_s);
        QCOMPARE(dialog->nameField()->text(), u"Electricity Bill"_s);
        QCOMPARE(dialog->amountField()->text(), u"2500.00"_s);
        QCOMPARE(dialog->dateField()->date(), QDate(2025, 3, 7));
        QCOMPARE(dialog->submitButton()->text(), u"UPDATE"_s);
        saveShot(window.get(), u"expenses/dialog_edit.png"_s);

        dialog->nameField()->lineEdit()->clear();
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Description is required"_s);
        QVERIFY(dialog->isVisible());
        // The refused save must not have reached the provider either.
        QCOMPARE(expenses->expenses().first().name(), u"Electricity Bill"_s);

        QTest::keyClicks(dialog->nameField()->lineEdit(), u"Gas Bill"_s);
        retype(dialog->amountField(), u"1800.5"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<ExpenseDialog>());
        QTRY_COMPARE(expenses->expenses().first().name(), u"Gas Bill"_s);
        const ExpenseModel saved = expenses->expenses().first();
        // The same id shows that the entry was updated and not replaced by a new one.
        QCOMPARE(saved.id(), bill.id());
        QCOMPARE(saved.name(), u"Gas Bill"_s);
        QCOMPARE(saved.cost(), 1800.5);
        // The date the dialog fell back to is written on saving, so "last week" is gone from the
        // record.
        QCOMPARE(saved.date(), u"2025-03-07"_s);
    }

    // A save the store refused keeps the dialog open with what was typed and
    // says why; once the store takes it again, the same dialog saves and closes.
    void aSaveNotStoredKeepsTheDialog_data()
    {
        // Both modes run through the same steps; in edit mode one expense, "Tea", exists
        // beforehand.
        QTest::addColumn<bool>("edit");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    void aSaveNotStoredKeepsTheDialog()
    {
        QFETCH(bool, edit);
        if (edit)
            expenses->addExpense(u"2025-03-07"_s, u"Tea"_s, 30);
        openTab();
        if (edit)
            pressRowButton(0, 0);
        else
            click(tab->header()->addButton());
        // A QPointer turns null if the dialog is destroyed, so the later comparison cannot be
        // fooled by a stale address.
        QPointer<ExpenseDialog> dialog = waitForDialog<ExpenseDialog>();
        QVERIFY(dialog);
        retype(dialog->nameField(), u"Electricity Bill"_s);
        retype(dialog->amountField(), u"2500"_s);

        // Writes to the expenses table fail from here until lift(). It has to come after the "Tea"
        // row is stored and before the click on save.
        StoreRefusal refusal(u"expenses"_s);
        click(dialog->submitButton());
        QTRY_COMPARE(shownSaveFailure(dialog), u"Not saved: this computer's database refused it (disk full)"_s);
        QCOMPARE(shownDialog<ExpenseDialog>(), dialog.data());
        QCOMPARE(dialog->nameField()->text(), u"Electricity Bill"_s);
        QCOMPARE(dialog->amountField()->text(), u"2500"_s);
        // The button must be usable again, or the second attempt below could not be made.
        QVERIFY(dialog->submitButton()->isEnabled());
        QCOMPARE(expenses->expenses().size(), edit ? 1 : 0);
        if (edit)
            QCOMPARE(expenses->expenses().first().name(), u"Tea"_s);
        saveShot(window.get(), edit ? u"expenses/dialog_edit_not_saved.png"_s : u"expenses/dialog_add_not_saved.png"_s);

        // Nothing is typed again after this: the second save has to work with what the dialog
        // kept.
        refusal.lift();
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<ExpenseDialog>());
        // One in both modes: the add created its first expense, the edit changed "Tea" in place.
        QCOMPARE(expenses->expenses().size(), 1);
        QCOMPARE(expenses->expenses().first().name(), u"Electricity Bill"_s);
        QCOMPARE(expenses->expenses().first().cost(), 2500.0);
    }

    // The shared helper gets callbacks to open the question and to read the count, together with
    // the texts it must show. Its last step leaves the expense deleted, which the checks below
    // rely on.
    void deleteConfirmation()
    {
        expenses->addExpense(u"2025-03-07"_s, u"Tea"_s, 30);
        openTab();
        checkDeleteQuestion(
            window.get(), [this] { pressRowButton(0, 1); },
            {u"Delete Expense?"_s, u"Delete \"Tea\"?\nThis action cannot be undone."_s, u"DELETE"_s},
            u"expenses/dialog_delete.png"_s, [this] { return expenses->expenses().size(); });
        QVERIFY(expenses->expenses().isEmpty());
        QTRY_VERIFY(tab->desktopTable()->isShowingEmptyState());
    }

    void dialogsOnTheMobileLayout()
    {
        addLog();
        // Opens at the narrow width directly, without passing through the desktop layout first.
        openTab({800, 900});
        QTest::qWait(30);
        pressRowButton(0, 0);
        QVERIFY(waitForDialog<ExpenseDialog>());
        QTest::qWait(30);
        saveShot(window.get(), u"expenses/dialog_edit_800.png"_s);
        click(shownDialog<ExpenseDialog>()->closeButton());
        // The edit dialog has to be gone before the add dialog opens, because both are
        // ExpenseDialog and the lookup goes by type.
        QTRY_VERIFY(!shownDialog<ExpenseDialog>());
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<ExpenseDialog>();
        QVERIFY(dialog);
        dialog->dateField()->openPicker();
        QTest::qWait(30);
        saveShot(window.get(), u"expenses/dialog_add_picker_800.png"_s);
    }
};

// Supplies the main() that runs the private slots as tests. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestExpensesTab)
#include "tst_expenses_tab.moc"
