/*
 * Drives the canteen inventory tab with key presses and clicks, then checks both what the widgets
 * show and what the product provider holds. Each test starts on a fresh test bed from init(), adds
 * the products it needs through the provider, opens the tab in a window of a chosen size, acts and
 * compares. Where the screen or the store may follow an action later, the checks poll with the
 * QTRY macros. cleanup() takes the window down before the provider that the tab was built on.
 */
#include "widgets/MonitoringTestBed.h"

#include "fixtures/Screenshot.h"
#include "fixtures/TabHost.h"
#include "screens/dashboard/tabs/canteen/CanteenInventoryTab.h"
#include "screens/dashboard/tabs/canteen/ProductDialog.h"
#include "widgets/AppDropdown.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTable.h"
#include "widgets/records/SyncButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The canteen inventory tab with its dialogs, on a temporary club.
class TestCanteenTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Holds the tab on screen; resetting it in cleanup() is what ends the tab, so the bare pointer
    // below is set to null right after.
    std::unique_ptr<QWidget> window;
    CanteenInventoryTab *tab = nullptr;

    // 1440 wide gives the desktop table; the tests of the mobile list pass 800.
    void openTab(QSize size = {1440, 900})
    {
        tab = placeInWindow<CanteenInventoryTab>(window, size, bed->products.get());
        QVERIFY(showWindow(window.get()));
        // Lets the event loop run first, so that a load started by showing the tab has begun
        // before isLoading() is polled. Without it the poll could see "not loading" too early.
        QTest::qWait(20);
        QTRY_VERIFY(!bed->products->isLoading());
    }

    // Goes straight to the provider, not through the dialog. The result is dereferenced, so pass
    // products that the provider accepts; the cost of 50 is for tests that do not look at it.
    ProductModel add(const QString &name, const QString &category, int quantity, double cost = 50)
    {
        return *bed->products->addProduct(category, name, quantity, cost);
    }

    // Presses row `row`'s button `action` (0 edit, 1 delete) in the list on screen.
    void pressRowButton(int row, int action) { ::pressRowButton(tab->currentList(), row, action, 2); }

    // Five products chosen for the search: "snacks" is found in two categories and in no name,
    // "pepsi" in one name. Samosa has a stock of 0 and must still be listed and counted.
    void addCatalogue()
    {
        add(u"Pepsi 500ml"_s, u"Drinks & Beverages"_s, 24, 150);
        add(u"Lays Masala"_s, u"Food / Snacks"_s, 5, 60);
        add(u"Cue Chalk"_s, u"Accessories"_s, 6, 120.5);
        add(u"Samosa"_s, u"Food / Snacks"_s, 0, 40);
        add(u"Mineral Water"_s, u"Drinks"_s, 40, 80);
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { bed = std::make_unique<MonitoringTestBed>(); }
    // The window goes before the bed because its tab was given the bed's product provider as a
    // plain pointer.
    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        tab = nullptr;
        bed.reset();
    }

    // Rows, count and footer; the search applies on Enter or "SEARCH" only, by
    // name or category, and a search that finds nothing shows everything.
    void listAndSearch()
    {
        addCatalogue();
        openTab();
        RecordTable *table = tab->desktopTable();
        QCOMPARE(tab->currentList(), table);
        QCOMPARE(table->view()->model()->rowCount(), 5);
        QCOMPARE(table->footer(), u"Showing 1 to 5 of 5 products"_s);
        // The badge counts products, not units: the stocks add up to 75 and Samosa has none, yet
        // it says 5.
        QCOMPARE(tab->countBadge()->text(), u"5 ITEMS IN STOCK"_s);
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNC (5)"_s);
        QCOMPARE(tab->header()->addButton()->text(), u"ADD NEW PRODUCT"_s);
        QVERIFY(tab->header()->searchButton()->isVisible());
        QVERIFY(!tab->errorBanner()->isVisible());
        QTest::qWait(30);
        saveShot(window.get(), u"canteen/tab_1440.png"_s);

        QLineEdit *search = tab->header()->searchField();
        QTest::keyClicks(search, u"snacks"_s);
        QCOMPARE(table->view()->model()->rowCount(), 5); // typing alone changes nothing
        QTest::keyClick(search, Qt::Key_Return);
        // "snacks" matches the category "Food / Snacks" whatever the case, which gives Lays Masala
        // and Samosa.
        QCOMPARE(table->view()->model()->rowCount(), 2);
        QCOMPARE(tab->catalog().visible().first().name(), u"Lays Masala"_s);
        QCOMPARE(table->footer(), u"Showing 1 to 2 of 2 products"_s);
        QCOMPARE(tab->countBadge()->text(), u"2 ITEMS IN STOCK"_s);
        // Enter also takes the focus out of the field, not just the search.
        QVERIFY(!search->hasFocus());

        // The spaces are trimmed but the capitals stay in the stored search, and "PEPSI" still
        // finds "Pepsi 500ml".
        search->setText(u"  PEPSI "_s);
        click(tab->header()->searchButton());
        QCOMPARE(table->view()->model()->rowCount(), 1);
        QCOMPARE(tab->catalog().search(), u"PEPSI"_s);
        // The search stays through a change of the list.
        add(u"Pepsi Can"_s, u"Drinks & Beverages"_s, 12);
        // The new can matches the search still in force, so the count goes from 1 to 2; a dropped
        // search would show all 6.
        QTRY_COMPARE(table->view()->model()->rowCount(), 2);

        search->setText(u"zzz"_s);
        QTest::keyClick(search, Qt::Key_Return);
        // Nothing matches "zzz", so the table falls back to the whole list: the five of the
        // catalogue and the can added above.
        QCOMPARE(table->view()->model()->rowCount(), 6);

        // Narrowing the same window must swap the lists in place. The header keeps its search
        // field through the swap, so the pointer taken on the desktop layout is still good below.
        window->resize(800, 900);
        QTRY_COMPARE(tab->currentList(), tab->mobileList());
        QTRY_VERIFY(tab->mobileList()->isVisible());
        QVERIFY(!tab->header()->syncButton()->isVisible());
        QVERIFY(!tab->header()->searchButton()->isVisible());
        QCOMPARE(tab->header()->addButton()->text(), u"Add Item"_s);
        QCOMPARE(search->placeholderText(), u"Search products..."_s);
        // An empty search applied with Enter ends the "zzz" one before the picture is taken.
        search->clear();
        QTest::keyClick(search, Qt::Key_Return);
        QTest::qWait(30);
        saveShot(window.get(), u"canteen/tab_800.png"_s);
    }

    // With no product the caption reads "SYNCED" without a number, where listAndSearch() sees
    // "SYNC (5)" after five additions.
    void emptyCatalogue()
    {
        openTab();
        QVERIFY(tab->desktopTable()->isShowingEmptyState());
        QCOMPARE(tab->desktopTable()->emptyState()->text(), u"No products found"_s);
        QCOMPARE(tab->countBadge()->text(), u"0 ITEMS IN STOCK"_s);
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNCED"_s);
    }

    // The add dialog's input rules, its refusal of an empty name and of numbers
    // out of bounds, and what it stores.
    void addDialog()
    {
        // Starts with no product at all, so the single one found at the end can only come from the
        // dialog.
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<ProductDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Register New Item"_s);
        QCOMPARE(dialog->costField()->text(), u"0.00"_s);
        QCOMPARE(dialog->quantityField()->text(), u"0"_s);
        QCOMPARE(dialog->categoryField()->value().toString(), u"Drinks & Beverages"_s);
        QCOMPARE(dialog->categoryField()->items().size(), 6);
        QCOMPARE(dialog->submitButton()->text(), u"SAVE TO INVENTORY"_s);
        saveShot(window.get(), u"canteen/dialog_add.png"_s);

        // Letters never enter the numbers; the cost keeps at most two decimals.
        retype(dialog->costField(), u"1a2.3.45"_s);
        // Traced by key: "1", the "a" is dropped, "2", ".", "3", the second dot is dropped, "4"
        // fills the second decimal and "5" is one too many.
        QCOMPARE(dialog->costField()->text(), u"12.34"_s);
        retype(dialog->quantityField(), u"7x.5"_s);
        // The stock takes digits alone: the "x" and the dot are dropped and the "5" still enters,
        // so the result is 75 and not 7.
        QCOMPARE(dialog->quantityField()->text(), u"75"_s);

        // No name: the message under the field, the dialog stays.
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Name is required"_s);
        QVERIFY(dialog->isVisible());
        // Both numbers are one above their limit. The two messages must show together, so one
        // refused field may not stop the check of the next.
        retype(dialog->costField(), u"10000001"_s);
        retype(dialog->quantityField(), u"1000000"_s);
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"  Green Tea "_s);
        click(dialog->submitButton());
        // The name's message from the first try has to go once a name is there, even though the
        // form is refused again.
        QCOMPARE(dialog->nameField()->errorText(), QString());
        QCOMPARE(dialog->costField()->errorText(), u"Cost cannot exceed 10,000,000"_s);
        QCOMPARE(dialog->quantityField()->errorText(), u"Stock cannot exceed 999,999"_s);
        QVERIFY(dialog->isVisible());
        saveShot(window.get(), u"canteen/dialog_add_errors.png"_s);
        // Two refused submits so far, and neither may have stored a product.
        QVERIFY(bed->products->products().isEmpty());

        // Emptied numbers store 0; the category chosen from the list is kept.
        dialog->costField()->lineEdit()->clear();
        dialog->quantityField()->lineEdit()->clear();
        click(dialog->categoryField());
        QTRY_VERIFY(dialog->categoryField()->isOpen());
        // The entries are found by object name inside the popup, so the list must be open first;
        // rows[1] is the second category, not the preselected one.
        const auto rows = dialog->categoryField()->listPopup()->findChildren<QAbstractButton *>(u"dropdownItem"_s);
        QCOMPARE(rows.size(), 6);
        click(rows[1]);
        QCOMPARE(dialog->categoryField()->value().toString(), u"Food / Snacks"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<ProductDialog>());
        QTRY_COMPARE(bed->products->products().size(), 1);
        const ProductModel stored = bed->products->products().first();
        // The name was typed as "  Green Tea " and is stored without the outer spaces.
        QCOMPARE(stored.name(), u"Green Tea"_s);
        QCOMPARE(stored.cost(), 0.0);
        QCOMPARE(stored.quantity(), 0);
        QCOMPARE(stored.category(), u"Food / Snacks"_s);
        QTRY_COMPARE(tab->desktopTable()->footer(), u"Showing 1 to 1 of 1 products"_s);
    }

    // The name alone would make the form valid, since cost and stock start with usable values.
    // That the store stays empty is therefore due to the closing, not to a refusal.
    void cancelStoresNothing()
    {
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<ProductDialog>();
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"Tea"_s);
        click(dialog->closeButton());
        QTRY_VERIFY(!shownDialog<ProductDialog>());
        // Leaves time for a late store to arrive; checked at once, the empty list would prove
        // little.
        QTest::qWait(30);
        QVERIFY(bed->products->products().isEmpty());
    }

    // The edit dialog: prefilled, an unknown category preselects the first, an
    // empty name is refused, and an untouched stock keeps a sale made while the
    // dialog was open.
    void editDialog()
    {
        // A copy taken at the start: below, just its id is used and the present state is read
        // again with getById().
        const ProductModel tea = add(u"Tea"_s, u"Beverages (old)"_s, 10, 35);
        openTab();
        pressRowButton(0, 0);
        auto *dialog = waitForDialog<ProductDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Update: Tea"_s);
        QCOMPARE(dialog->nameField()->text(), u"Tea"_s);
        QCOMPARE(dialog->costField()->text(), u"35.00"_s);
        QCOMPARE(dialog->quantityField()->text(), u"10"_s);
        QCOMPARE(dialog->categoryField()->value().toString(), u"Drinks & Beverages"_s);
        QCOMPARE(dialog->submitButton()->text(), u"UPDATE ITEM"_s);
        saveShot(window.get(), u"canteen/dialog_edit.png"_s);

        dialog->nameField()->lineEdit()->clear();
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Name is required"_s);
        QVERIFY(dialog->isVisible());
        QCOMPARE(bed->products->getById(*tea.id())->name(), u"Tea"_s);
        saveShot(window.get(), u"canteen/dialog_edit_errors.png"_s);

        // Three cups sold at a table meanwhile.
        bed->products->editProduct(bed->products->getById(*tea.id())->copyWith({.quantity = 7}));
        // The refused submit left the name field empty, so the typed text is the whole new name.
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"Green Tea"_s);
        retype(dialog->costField(), u"40"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<ProductDialog>());
        QTRY_COMPARE(bed->products->getById(*tea.id())->name(), u"Green Tea"_s);
        ProductModel saved = *bed->products->getById(*tea.id());
        QCOMPARE(saved.cost(), 40.0);
        // The dialog opened with 10 and its stock was not touched, so saving must not write the 10
        // back over the 7.
        QCOMPARE(saved.quantity(), 7);
        // Saving also stores the preselected category, which replaces "Beverages (old)" although
        // nobody picked it.
        QCOMPARE(saved.category(), u"Drinks & Beverages"_s);

        // A stock the operator typed replaces it.
        pressRowButton(0, 0);
        // The first dialog is closed, so its pointer must be replaced by the new one before use.
        dialog = waitForDialog<ProductDialog>();
        QVERIFY(dialog);
        retype(dialog->quantityField(), u"20"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<ProductDialog>());
        QTRY_COMPARE(bed->products->getById(*tea.id())->quantity(), 20);
    }

    // The shared helper gets a way to open the question, the expected texts, the picture's name
    // and a product count. It has to end by accepting, as the one product is gone afterwards.
    void deleteConfirmation()
    {
        add(u"Pepsi"_s, u"Drinks & Beverages"_s, 3);
        openTab();
        checkDeleteQuestion(
            window.get(), [this] { pressRowButton(0, 1); },
            {u"Delete Product?"_s, u"Are you sure you want to delete \"Pepsi\"?\nThis action cannot be undone."_s,
             u"YES, DELETE"_s, u"CANCEL"_s},
            u"canteen/dialog_delete.png"_s, [this] { return bed->products->products().size(); });
        QVERIFY(bed->products->products().isEmpty());
        QTRY_VERIFY(tab->desktopTable()->isShowingEmptyState());
    }

    // A failed load shows the provider's text in the banner; its close button
    // clears the error; the next failure shows it again.
    void errorBanner()
    {
        add(u"Pepsi"_s, u"Drinks & Beverages"_s, 3);
        openTab();
        QVERIFY(!tab->errorBanner()->isVisible());
        // Renaming the table makes the next load fail while its rows survive, so the same table
        // can be put back further down.
        QSqlQuery query(DatabaseHelper::instance().database());
        QVERIFY(query.exec(u"ALTER TABLE products RENAME TO products_away"_s));
        QTest::keyClick(window.get(), Qt::Key_F5);
        QTRY_VERIFY(tab->errorBanner()->isVisible());
        QVERIFY(bed->products->error().has_value());
        QCOMPARE(tab->errorText()->text(), *bed->products->error());
        QCOMPARE(tab->desktopTable()->view()->model()->rowCount(), 1); // the old list stays
        QTest::qWait(30);
        saveShot(window.get(), u"canteen/tab_error_1440.png"_s);
        click(tab->errorCloseButton());
        QVERIFY(!tab->errorBanner()->isVisible());
        // Closing the banner clears the provider's error too, not just the widget.
        QVERIFY(!bed->products->error().has_value());

        QVERIFY(query.exec(u"ALTER TABLE products_away RENAME TO products"_s));
        QTest::keyClick(window.get(), Qt::Key_F5);
        // Gives the F5 reload time to start before isLoading() is polled; this load succeeds and
        // must leave the banner hidden.
        QTest::qWait(50);
        QTRY_VERIFY(!bed->products->isLoading());
        QVERIFY(!tab->errorBanner()->isVisible());
    }

    // pressRowButton() works on currentList(), so the same call reaches the buttons of the mobile
    // list here.
    void dialogsOnTheMobileLayout()
    {
        addCatalogue();
        openTab({800, 900});
        click(tab->header()->addButton());
        QVERIFY(waitForDialog<ProductDialog>());
        QTest::qWait(30);
        saveShot(window.get(), u"canteen/dialog_add_800.png"_s);
        click(shownDialog<ProductDialog>()->closeButton());
        // The add dialog must be gone before the edit one is opened, or the next wait could find
        // the old one.
        QTRY_VERIFY(!shownDialog<ProductDialog>());
        pressRowButton(1, 0);
        QVERIFY(waitForDialog<ProductDialog>());
        QTest::qWait(30);
        saveShot(window.get(), u"canteen/dialog_edit_800.png"_s);
    }
};

// Supplies main(). The moc file is included below because a Q_OBJECT class defined in a .cpp needs
// its generated code in the same unit.
QTEST_MAIN(TestCanteenTab)
#include "tst_canteen_tab.moc"
