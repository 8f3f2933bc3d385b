/*
 * Drives the pricing rules tab and its dialogs the way a user would, with presses, typed keys and
 * dropdown choices, then checks the dialog's text, the shown rows and the price list store behind
 * them. A new test bed is built before each run. Tests seed their rules first, call openTab() to
 * place the tab in a window and wait for its load, and then act on it. The rate conversion and
 * price bound tables call PricingRules directly and need no window. Closing a dialog and refusing
 * a save are waited for, because they finish through the event loop.
 */
#include "widgets/MonitoringTestBed.h"

#include "fixtures/Screenshot.h"
#include "fixtures/TabHost.h"
#include "screens/dashboard/tabs/pricing/PricingFormDialog.h"
#include "screens/dashboard/tabs/pricing/PricingRules.h"
#include "screens/dashboard/tabs/pricing/PricingRulesTab.h"
#include "widgets/AppDropdown.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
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

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table for the slot with the same stem, which then runs once per row, with init() and cleanup()
// around each row.
class TestPricingRulesTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Declared after the bed on purpose: members are destroyed in reverse order, so the window
    // goes before the store that its tab was built on.
    std::unique_ptr<QWidget> window;
    PricingRulesTab *tab = nullptr;

    // Shows the tab at the given size and returns once its rows are loaded. Rules must be in the
    // store before this call for the first load to pick them up. The default width gives the
    // desktop table; 800 gives the mobile list.
    void openTab(QSize size = {1440, 900})
    {
        // The spy has to exist before the window is shown, or the signals of the first load could
        // be missed. Waiting on isLoading() alone would not do, as it can be false before that
        // load has begun; the signal count proves that it ran.
        tab = placeInWindow<PricingRulesTab>(window, size, bed->pricelists.get());
        QSignalSpy loads(bed->pricelists.get(), &CatalogueProvider::changed);
        QVERIFY(showWindow(window.get()));
        // The first load runs right after the first frame.
        QTRY_VERIFY(loads.count() >= 2 && !bed->pricelists->isLoading());
        // Keeps the event loop turning a little longer, so work queued by the last change is done
        // before the test presses anything.
        QTest::qWait(20);
    }

    // Presses an action button in a row of the list for the current layout. Action 0 opens the
    // edit form and action 1 the delete confirmation. The leading :: is needed because this method
    // hides the free function of the same name.
    void pressRowButton(int row, int action) { ::pressRowButton(tab->currentList(), row, action, 2); }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { bed = std::make_unique<MonitoringTestBed>(); }
    void cleanup()
    {
        // The tab was given a pointer to the bed's price list store, so it has to be closed before
        // the bed is destroyed.
        closeTab(window, tab);
        bed.reset();
    }

    // The billing type's two forms, both ways.
    void rateTypes_data()
    {
        // Only the exact text "per_minute" maps to "Per Minute". Other text, another letter case
        // or a null string falls back to the fixed rate, so the trip is lossy: "hourly" is shown
        // as "Fixed (Full Game)" and comes back as "fixed".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("storedBack");
        QTest::newRow("per minute") << u"per_minute"_s << u"Per Minute"_s << u"per_minute"_s;
        QTest::newRow("fixed") << u"fixed"_s << u"Fixed (Full Game)"_s << u"fixed"_s;
        QTest::newRow("other text") << u"hourly"_s << u"Fixed (Full Game)"_s << u"fixed"_s;
        QTest::newRow("upper case") << u"PER_MINUTE"_s << u"Fixed (Full Game)"_s << u"fixed"_s;
        QTest::newRow("none") << QString() << u"Fixed (Full Game)"_s << u"fixed"_s;
    }
    void rateTypes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, display);
        QFETCH(QString, storedBack);
        QCOMPARE(PricingRules::toDisplayRate(stored), display);
        // Converts the label back, not the stored text, since the label is what the form's
        // dropdown holds when it is saved.
        QCOMPARE(PricingRules::toApiRateType(display), storedBack);
    }

    // What the price field lets through, and how a price is read.
    void priceInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<double>("price");
        // The third decimal is dropped as it is typed, not rounded: "12.345" leaves "12.34".
        QTest::newRow("two decimals") << u"12.345"_s << u"12.34"_s << 12.34;
        QTest::newRow("whole") << u"150"_s << u"150"_s << 150.0;
        QTest::newRow("letters dropped") << u"1a2b"_s << u"12"_s << 12.0;
        // Only the extra point is lost. The 3 after it still counts as the second decimal, so
        // "1.2.3" becomes "1.23".
        QTest::newRow("second point dropped") << u"1.2.3"_s << u"1.23"_s << 1.23;
        QTest::newRow("minus dropped") << u"-5"_s << u"5"_s << 5.0;
        // A lone point and an empty field both read as the price 0, not as a missing value, unlike
        // the refused texts in priceOutOfBounds().
        QTest::newRow("lone point") << u"."_s << u"."_s << 0.0;
        QTest::newRow("empty") << QString() << QString() << 0.0;
    }
    void priceInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(double, price);
        QWidget host;
        host.resize(800, 600);
        auto *dialog = new PricingFormDialog(&host, {}, std::nullopt, {});
        QLineEdit *edit = dialog->priceField()->lineEdit();
        // A new form starts with "0.00" in the price field, so it is emptied first; otherwise the
        // typed characters would join that text. Sending real key events puts each character
        // through the field's own filter.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
        QCOMPARE(PricingRules::parsePrice(edit->text()), std::optional<double>(price));
    }

    // A price no bill can carry, or none at all, is refused with a message and the
    // dialog stays open with what was typed; nothing is stored as 0.
    void priceOutOfBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("saved"); // -1: refused
        QTest::newRow("twenty nines") << u"99999999999999999999"_s << u"Price cannot exceed 10,000,000"_s << -1.0;
        // Four hundred digits go beyond what a double can hold, about 1.8e308. The row makes sure
        // that such a number still gets the upper limit message and not the one for unreadable
        // text.
        QTest::newRow("four hundred nines") << QString(400, u'9') << u"Price cannot exceed 10,000,000"_s << -1.0;
        QTest::newRow("just above") << u"10000000.01"_s << u"Price cannot exceed 10,000,000"_s << -1.0;
        // The limit itself is allowed: 10000000 is read as a price, while one hundredth more is
        // refused.
        QTest::newRow("the bound") << u"10000000"_s << QString() << 10'000'000.0;
        QTest::newRow("text") << u"abc"_s << u"Enter a valid price."_s << -1.0;
        // This text goes straight to PricingRules, past the field's filter. Typed into the form,
        // "-5" would lose its minus and become 5, as priceInput() shows; here the sign survives
        // and the price is refused.
        QTest::newRow("negative") << u"-5"_s << u"Enter a valid price."_s << -1.0;
    }
    void priceOutOfBounds()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(double, saved);
        QCOMPARE(PricingRules::priceError(text), error);
        // A negative expected value stands for no price at all, so a refused text must give an
        // empty optional and not 0.
        QCOMPARE(PricingRules::parsePrice(text), saved < 0 ? std::nullopt : std::optional<double>(saved));
    }

    // Takes the limit from priceOutOfBounds() through the real form, to show that Save asks for
    // the check and stores nothing when it fails.
    void tooHighAPriceKeepsTheDialogOpen()
    {
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<PricingFormDialog>();
        QVERIFY(dialog);
        // A type is chosen so that the price is the only thing left for Save to refuse.
        choose(dialog->gameTypeField(), u"Century"_s);
        dialog->priceField()->lineEdit()->clear();
        QTest::keyClicks(dialog->priceField()->lineEdit(), u"99999999999999999999"_s);
        click(dialog->saveButton());
        QCOMPARE(dialog->errorText(), u"Price cannot exceed 10,000,000"_s);
        QVERIFY(dialog->isVisible());
        QVERIFY(bed->pricelists->pricelists().isEmpty());
        saveShot(window.get(), u"pricing/form_price_too_high_1440.png"_s);
    }

    // A new rule: no type chosen gives the message; used types are listed
    // " (Already Added)" and cannot be chosen; Save adds with the stored rate type.
    void addRule()
    {
        bed->addRule(u"8 Ball"_s, 300);
        openTab();
        QCOMPARE(tab->countText(), u"1 ACTIVE RATES"_s);
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<PricingFormDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Define New Pricing"_s);
        QCOMPARE(dialog->priceField()->text(), u"0.00"_s);
        QCOMPARE(dialog->rateField()->value().toString(), u"Fixed (Full Game)"_s);
        QCOMPARE(dialog->saveButton()->text(), u"Save"_s);
        // Saving the untouched form stops at the missing game type, even though the price and rate
        // already have starting values.
        click(dialog->saveButton());
        QCOMPARE(dialog->errorText(), u"Please select a game type."_s);
        QVERIFY(dialog->isVisible());
        saveShot(window.get(), u"pricing/form_error_1440.png"_s);

        // The list's entries are found by object name in its popup, so the list must be open
        // before they are read.
        click(dialog->gameTypeField());
        QTRY_VERIFY(dialog->gameTypeField()->isOpen());
        QStringList shown;
        for (auto *item : dialog->gameTypeField()->listPopup()->findChildren<QAbstractButton *>(u"dropdownItem"_s))
            shown << item->text();
        saveShot(window.get(), u"pricing/form_types_1440.png"_s);
        QVERIFY(shown.contains(u"8 Ball (Already Added)"_s));
        QVERIFY(shown.contains(u"Century"_s));
        // One entry for each of the seven game types: used ones are marked, not left out.
        QCOMPARE(shown.size(), 7);
        // The used type does nothing when pressed.
        for (auto *item : dialog->gameTypeField()->listPopup()->findChildren<QAbstractButton *>(u"dropdownItem"_s))
            if (item->text() == u"8 Ball (Already Added)"_s)
                click(item);
        // An invalid value means that nothing is chosen yet, so the press on the marked entry had
        // no effect. The list is then hidden by hand before another choice is made.
        QVERIFY(!dialog->gameTypeField()->value().isValid());
        dialog->gameTypeField()->hideList();

        choose(dialog->gameTypeField(), u"Century"_s);
        QCOMPARE(dialog->gameTypeField()->value().toString(), u"Century"_s);
        // Choosing a type also clears the earlier message without another press of Save.
        QVERIFY(dialog->errorText().isEmpty());
        dialog->priceField()->lineEdit()->clear();
        QTest::keyClicks(dialog->priceField()->lineEdit(), u"12.345"_s);
        choose(dialog->rateField(), u"Per Minute"_s);
        click(dialog->saveButton());
        QTRY_VERIFY(!shownDialog<PricingFormDialog>());
        QCOMPARE(bed->pricelists->pricelists().size(), 2);
        // The new rule comes after the seeded one, so it is the last in the store. Its price is
        // 12.34 because the field dropped the third decimal.
        const PriceListModel added = bed->pricelists->pricelists().last();
        QCOMPARE(added.gameType(), u"Century"_s);
        QCOMPARE(added.cost(), 12.34);
        QCOMPARE(added.rateType(), u"per_minute"_s);
        QCOMPARE(tab->countText(), u"2 ACTIVE RATES"_s);
        QCOMPARE(tab->desktopTable()->footer(), u"Showing 1 to 2 of 2 plans"_s);
    }

    // Editing the "8 Ball" rule offers "8 Ball" while the others stay disabled;
    // a rate type other than "per_minute" comes back as "fixed".
    void editRule()
    {
        // Seeded first so that "8 Ball" lands in row 1, which is the row pressed below and the
        // position read back from the store.
        bed->addRule(u"1 Ball"_s, 100);
        // Added through the store itself because the bed's addRule() takes no rate type, and this
        // test needs one that the form does not offer.
        const PriceListModel eight = *bed->pricelists->addPricelist(u"8 Ball"_s, u"hourly"_s, 150);
        openTab();
        pressRowButton(1, 0);
        auto *dialog = waitForDialog<PricingFormDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Edit Pricing Rule"_s);
        QCOMPARE(dialog->saveButton()->text(), u"Update"_s);
        QCOMPARE(dialog->gameTypeField()->value().toString(), u"8 Ball"_s);
        QCOMPARE(dialog->priceField()->text(), u"150.00"_s);
        QCOMPARE(dialog->rateField()->value().toString(), u"Fixed (Full Game)"_s);
        click(dialog->gameTypeField());
        QTRY_VERIFY(dialog->gameTypeField()->isOpen());
        QStringList shown;
        for (auto *item : dialog->gameTypeField()->listPopup()->findChildren<QAbstractButton *>(u"dropdownItem"_s))
            shown << item->text();
        // The rule being edited does not count as a use of its own type, so "8 Ball" is listed
        // without the mark that "1 Ball" carries.
        QVERIFY(shown.contains(u"8 Ball"_s));
        QVERIFY(shown.contains(u"1 Ball (Already Added)"_s));
        dialog->gameTypeField()->hideList();
        saveShot(window.get(), u"pricing/form_edit_1440.png"_s);
        dialog->priceField()->lineEdit()->clear();
        QTest::keyClicks(dialog->priceField()->lineEdit(), u"175.5"_s);
        click(dialog->saveButton());
        QTRY_VERIFY(!shownDialog<PricingFormDialog>());
        const PriceListModel stored = bed->pricelists->pricelists().at(1);
        // The same id shows that the rule was updated in place and not replaced by a new one.
        QCOMPARE(stored.id(), eight.id());
        QCOMPARE(stored.cost(), 175.5);
        QCOMPARE(stored.rateType(), u"fixed"_s);
        QCOMPARE(stored.gameType(), u"8 Ball"_s);
    }

    // A rule the store did not take keeps the dialog open with what was chosen
    // and the reason; once the store takes it, the same dialog saves and closes.
    void aSaveNotStoredKeepsTheDialog_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    void aSaveNotStoredKeepsTheDialog()
    {
        QFETCH(bool, edit);
        // The edit run starts from a stored "Century" rule at 100, so its form opens with the type
        // filled in. The add run starts from an empty store and has to choose the type itself.
        if (edit)
            bed->addRule(u"Century"_s, 100);
        openTab();
        if (edit)
            pressRowButton(0, 0);
        else
            click(tab->header()->addButton());
        // A QPointer turns null if the dialog is deleted, so a form that closed too early fails
        // the checks instead of leaving a dangling pointer.
        QPointer<PricingFormDialog> dialog = waitForDialog<PricingFormDialog>();
        QVERIFY(dialog);
        if (!edit)
            choose(dialog->gameTypeField(), u"Century"_s);
        retype(dialog->priceField(), u"250"_s);
        choose(dialog->rateField(), u"Per Minute"_s);

        // Set up only after the form is filled in, so the seeding and the first load still reach a
        // working store.
        StoreRefusal refusal(u"pricelists"_s);
        click(dialog->saveButton());
        QTRY_COMPARE(shownSaveFailure(dialog), u"Not saved: this computer's database refused it (disk full)"_s);
        // It must be the very same dialog, not a new one opened with the old values. The price
        // still reads "250" as typed, not reformatted to "250.00".
        QCOMPARE(shownDialog<PricingFormDialog>(), dialog.data());
        QCOMPARE(dialog->gameTypeField()->value().toString(), u"Century"_s);
        QCOMPARE(dialog->priceField()->text(), u"250"_s);
        QCOMPARE(dialog->rateField()->value().toString(), u"Per Minute"_s);
        // Both buttons have to be usable again after the failure, so the user can retry or leave.
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(dialog->cancelButton()->isEnabled());
        // The refused save must leave no trace: no rule in the add run, and the old price of 100
        // in the edit run.
        QCOMPARE(bed->pricelists->pricelists().size(), edit ? 1 : 0);
        if (edit)
            QCOMPARE(bed->pricelists->pricelists().first().cost(), 100.0);
        saveShot(window.get(),
                 edit ? u"pricing/form_edit_not_saved_1440.png"_s : u"pricing/form_add_not_saved_1440.png"_s);

        refusal.lift();
        click(dialog->saveButton());
        QTRY_VERIFY(!shownDialog<PricingFormDialog>());
        // One rule in both runs: the retry after a refused add does not store it twice, and the
        // edit changes the existing rule.
        QCOMPARE(bed->pricelists->pricelists().size(), 1);
        QCOMPARE(bed->pricelists->pricelists().first().cost(), 250.0);
        QCOMPARE(bed->pricelists->pricelists().first().rateType(), u"per_minute"_s);
    }

    // All seven used: a new rule cannot be saved.
    void allTypesUsed()
    {
        // With each type in use there is nothing left to choose, so Save stops at the type check
        // and the store stays at seven rules.
        for (const QString &type : PricingRules::gameTypes())
            bed->addRule(type, 100);
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<PricingFormDialog>();
        QVERIFY(dialog);
        click(dialog->saveButton());
        QCOMPARE(dialog->errorText(), u"Please select a game type."_s);
        QCOMPARE(bed->pricelists->pricelists().size(), 7);
    }

    // Only "YES, DELETE" removes the rule.
    void deleteRule()
    {
        bed->addRule(u"8 Ball"_s, 300);
        openTab();
        QCOMPARE(DeletePricingDialog::message(u"8 Ball"_s),
                 u"Are you sure you want to delete\n\"8 Ball\" pricing rule?\nThis action cannot be undone."_s);
        pressRowButton(0, 1);
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(u"confirmTitle"_s)->text(), u"Delete Pricelist?"_s);
        QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(), DeletePricingDialog::message(u"8 Ball"_s));
        saveShot(window.get(), u"pricing/delete_1440.png"_s);
        // Three ways out are tried in turn: dismissing, the cancel button and the accept button.
        // After each of the first two the test waits for the dialog to go, so that the next wait
        // cannot pick up the old one.
        confirm->reject(); // dismissed
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(bed->pricelists->pricelists().size(), 1);
        pressRowButton(0, 1);
        confirm = waitForDialog<ConfirmDialog>();
        click(confirm->findChild<QAbstractButton *>(u"confirmCancel"_s));
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(bed->pricelists->pricelists().size(), 1);
        pressRowButton(0, 1);
        confirm = waitForDialog<ConfirmDialog>();
        auto *yes = confirm->findChild<QAbstractButton *>(u"confirmAccept"_s);
        QCOMPARE(yes->text(), u"YES, DELETE"_s);
        click(yes);
        QTRY_COMPARE(bed->pricelists->pricelists().size(), 0);
        QVERIFY(tab->desktopTable()->isShowingEmptyState());
        QCOMPARE(tab->desktopTable()->footer(), u"Showing 1 to 0 of 0 plans"_s);
        QCOMPARE(tab->countText(), u"0 ACTIVE RATES"_s);
    }

    // Search by game type; both layouts; the count line on mobile only with rules.
    void searchAndLayouts()
    {
        bed->addRule(u"8 Ball"_s, 150);
        bed->addRule(u"Century"_s, 500);
        bed->addRule(u"15 Ball"_s, 220);
        QSqlQuery q(DatabaseHelper::instance().database());
        // Marks one of the three rules as synced directly in the database, before the tab loads.
        // The sync button then counts the other two, hence "SYNC (2)".
        QVERIFY(q.exec(u"UPDATE pricelists SET is_synced = 1, server_id = 4 WHERE game_type = '8 Ball'"_s));
        openTab();
        QCOMPARE(tab->reloadTimer()->interval(), 30000);
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNC (2)"_s);
        // The search ignores letter case and matches part of the name: "ball" finds "8 Ball" and
        // "15 Ball", and "CENT" finds "Century". Clearing the field brings back all three.
        QTest::keyClicks(tab->header()->searchField(), u"ball"_s);
        QCOMPARE(tab->shownRules().size(), 2);
        tab->header()->searchField()->clear();
        QTest::keyClicks(tab->header()->searchField(), u"CENT"_s);
        QCOMPARE(tab->shownRules().size(), 1);
        tab->header()->searchField()->clear();
        QCOMPARE(tab->shownRules().size(), 3);
        QTest::qWait(30);
        saveShot(window.get(), u"pricing/tab_1440.png"_s);
        // Narrowing the open window swaps the desktop table for the mobile list. The resize takes
        // effect through the event loop, so the swap is waited for. The rules stay loaded, and the
        // footer still counts three.
        window->resize(800, 900);
        QTRY_COMPARE(tab->currentList(), tab->mobileList());
        QTRY_VERIFY(tab->mobileList()->isVisible());
        QCOMPARE(tab->header()->addButton()->text(), u"Add Rate"_s);
        QCOMPARE(tab->header()->searchField()->placeholderText(), u"Search pricing..."_s);
        QCOMPARE(tab->mobileList()->footer(), u"Showing 1 to 3 of 3 plans"_s);
        QTest::qWait(30);
        saveShot(window.get(), u"pricing/tab_800.png"_s);
        click(tab->header()->addButton());
        QVERIFY(waitForDialog<PricingFormDialog>());
        saveShot(window.get(), u"pricing/form_800.png"_s);
    }

    // Opens at the narrow width from the start, so the mobile list is reached without a resize.
    // With no rules its footer is blank and the empty state text takes the place of the rows.
    void emptyMobile()
    {
        openTab({800, 900});
        QVERIFY(tab->mobileList()->isShowingEmptyState());
        QCOMPARE(tab->mobileList()->footer(), QString());
        QCOMPARE(tab->mobileList()->emptyState()->text(), u"No pricing rules added yet"_s);
    }
};

// The test class is declared in a .cpp file, so its generated .moc has to be included here, after
// the class. Without it the meta-object that Qt Test uses to find the slots would not be linked
// in.
QTEST_MAIN(TestPricingRulesTab)
#include "tst_pricing_rules_tab.moc"
