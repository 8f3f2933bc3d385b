/*
 * Exercises the members list and its dialogs from the widgets down to the local database, with a
 * scripted server in place of the service. A test usually seeds members through bed, calls
 * openTab(), presses row or header buttons, and then compares the widgets, the provider's list and
 * the stored rows. Several tests write to the store behind the provider's back to show when the
 * tab reads it again. Replies are scripted before the action that needs them, and some are delayed
 * so that the busy state can be observed.
 */
#include "widgets/MonitoringTestBed.h"
#include "database/repositories/MemberRepository.h"

#include "database/sync/SyncService.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TabHost.h"
#include "screens/dashboard/tabs/members/EditMemberDialog.h"
#include "screens/dashboard/tabs/members/LedgerDialog.h"
#include "screens/dashboard/tabs/members/MemberForm.h"
#include "screens/dashboard/tabs/members/MembersTab.h"
#include "screens/dashboard/tabs/members/PendingKhataDialog.h"
#include "screens/dashboard/tabs/members/RegisterMemberDialog.h"
#include "widgets/AppPhoneField.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTabPage.h"
#include "widgets/records/RecordTable.h"
#include "widgets/records/SyncButton.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a member as the service sends it. The id is the service's own, stored here as server_id,
// and not the local row id. The phone number is fixed, so a test that cares about the number must
// not take it from here.
QJsonObject serviceMember(qint64 id, const QString &name, double balance, QJsonArray history = {})
{
    return {
        {"id", id}, {"name", name}, {"number", "+923001234567"}, {"current_balance", balance}, {"history_log", history}};
}

// One line of a ledger. The balance after it is given by the caller and not computed, so the
// caller keeps the figures consistent: a payment of -500 on 1500 is passed with 1000.
QJsonObject entry(const QString &date, const QString &type, double amount, const QString &text, double after)
{
    return {{"date", date}, {"type", type}, {"amount", amount}, {"description", text}, {"balance_after", after}};
}

// Whether the whole of `w` lies inside the dialog's visible content: an error
// line the card did not grow to is cut off at the card's bottom edge.
bool wholeInView(QWidget *dialog, QWidget *w)
{
    // Looked up by object name. A dialog without that area, or a label that is hidden, counts as
    // not in view, so the caller gets a plain failure instead of a null access.
    auto *area = dialog->findChild<QScrollArea *>(u"dialogContentArea"_s);
    if (!area || !w || !w->isVisible())
        return false;
    // Position is taken relative to the viewport, so the current scroll offset counts: a label
    // that has to be scrolled to lies outside this rectangle. The widget must be a descendant of
    // the viewport for the mapping to hold.
    const QRect inViewport(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    if (!area->viewport()->rect().contains(inViewport))
        return false;
    // and laid out: no field between it and the card squeezed below its layout's minimum
    for (QWidget *up = w; up && up != area->viewport(); up = up->parentWidget()) {
        // Walks from the widget up to the viewport. A field squeezed to 40 pixels with a minimum
        // of 60 fails here, even though the label itself lies inside the visible rectangle.
        if (up->height() < up->minimumSizeHint().height())
            return false;
    }
    return true;
}

// The card shows its whole content without a scroll.
bool fitsWithoutScroll(QWidget *dialog)
{
    auto *area = dialog->findChild<QScrollArea *>(u"dialogContentArea"_s);
    QWidget *content = area ? area->widget() : nullptr;
    // Both bounds are needed. With a minimum of 500 and a viewport of 480, content squeezed to 480
    // fails the first test and content left at 500 fails the last one.
    return content && content->height() >= content->minimumSizeHint().height()
           && content->height() <= area->viewport()->height();
}

// True only while both error lines are showing, as a hidden label counts as out of view. Callers
// retry it because the card grows after the errors are set.
bool errorsInView(QWidget *dialog, AppFormField *name, AppPhoneField *phone)
{
    return wholeInView(dialog, name->findChild<QLabel *>(u"formFieldError"_s))
           && wholeInView(dialog, phone->findChild<QLabel *>(u"phoneError"_s)) && fitsWithoutScroll(dialog);
}

} // namespace

// The members tab with its dialogs, on a temporary club and a scripted service.
class TestMembersTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<QWidget> window;
    // Not owned: the tab lives inside window, so cleanup() clears this pointer once the window has
    // been destroyed.
    MembersTab *tab = nullptr;

    // Waits until the first load is over, so that row counts can be compared at once. Members have
    // to be seeded before this call to be part of that load; later ones appear only after a
    // refresh or a reload.
    void openTab(QSize size = {1440, 900})
    {
        tab = placeInWindow<MembersTab>(window, size, bed->members.get());
        QVERIFY(showWindow(window.get()));
        QTRY_VERIFY(bed->members->hasLoaded());
        QTRY_VERIFY(!bed->members->isLoading());
    }

    // Presses row `row`'s button `action` (0 ledger, 1 edit, 2 delete) in the list on screen.
    void pressRowButton(int row, int action) { ::pressRowButton(tab->currentList(), row, action, 3); }

    // Makes a stored member look as if the service already knew it. The row is written with plain
    // SQL, past the provider, so tests that need the list to carry the server id call
    // loadMembers(true) afterwards. The member must already be stored, because its id is
    // dereferenced.
    void setSynced(const MemberModel &member, qint64 serverId)
    {
        QSqlQuery query(DatabaseHelper::instance().database());
        query.prepare(u"UPDATE members SET server_id = ?, is_synced = 1 WHERE id = ?"_s);
        query.addBindValue(serverId);
        query.addBindValue(*member.id());
        QVERIFY(query.exec());
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        // A club with no members here asks the service for its list first.
        bed->fake->on("GET", "/api/allmembers", FakeResponse::json(200, {{"data", QJsonArray{}}}));
    }
    // The window is destroyed before bed because the tab works on the provider that bed owns.
    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        tab = nullptr;
        bed.reset();
    }

    // Rows, footer and the search rule on the desktop table; the mobile cards
    // show the same list.
    void listAndSearch()
    {
        // One member who owes, one in credit and one with neither balance nor phone number. None
        // has been sent yet, which is where the count of three in the sync caption comes from.
        bed->addMember(u"Ali Ahmed"_s, u"+923001234567"_s, 1499.6);
        bed->addMember(u"Sara Khan"_s, u"+923219876543"_s, -200);
        bed->addMember(u"Bilal"_s, QString());
        openTab();
        RecordTable *table = tab->desktopTable();
        QCOMPARE(tab->currentList(), table);
        QCOMPARE(table->view()->model()->rowCount(), 3);
        QCOMPARE(table->footer(), u"Showing 1 to 3 of 3 members"_s);
        QVERIFY(tab->header()->syncButton()->isVisible());
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNC (3)"_s);
        QCOMPARE(tab->header()->searchField()->placeholderText(), u"Search anything..."_s);
        QCOMPARE(tab->header()->addButton()->text(), u"REGISTER NEW MEMBER"_s);
        QTest::qWait(30);
        saveShot(window.get(), u"members/tab_1440.png"_s);

        // Case is ignored and any part of the name may match: "ALI" finds "Ali Ahmed", while
        // "Bilal" does not contain those letters in that order.
        QTest::keyClicks(tab->header()->searchField(), u"ALI"_s);
        QCOMPARE(table->view()->model()->rowCount(), 1);
        QCOMPARE(table->footer(), u"Showing 1 to 1 of 1 members"_s);
        tab->header()->searchField()->clear();
        QTest::keyClicks(tab->header()->searchField(), u"0300"_s); // not as stored: matches nobody
        QCOMPARE(table->footer(), u"Showing 1 to 3 of 3 members"_s);
        tab->header()->searchField()->clear();
        // Matches inside the stored number: +923219876543 contains 321, and Ali's +923001234567
        // does not.
        QTest::keyClicks(tab->header()->searchField(), u"321"_s);
        QCOMPARE(table->view()->model()->rowCount(), 1);

        window->resize(800, 900);
        // The switch of layouts follows the resize through the event loop, hence the retry. After
        // it, currentList() must return the mobile list, which is what the row helpers press on.
        QTRY_COMPARE(tab->currentList(), tab->mobileList());
        QTRY_VERIFY(tab->mobileList()->isVisible());
        QVERIFY(!tab->header()->syncButton()->isVisible());
        QCOMPARE(tab->header()->addButton()->text(), u"Add Member"_s);
        QCOMPARE(tab->header()->searchField()->placeholderText(), u"Search members..."_s);
        QCOMPARE(tab->header()->searchText(), u"321"_s); // the search survives the switch
        tab->header()->searchField()->clear();
        QTest::qWait(30);
        saveShot(window.get(), u"members/tab_800.png"_s);
    }

    // With no member stored the tab asks the service, and the empty reply scripted in init()
    // leaves the list empty. Nothing is waiting to be sent, so the caption is the finished one
    // without a count.
    void emptyDirectory()
    {
        openTab();
        QVERIFY(tab->desktopTable()->isShowingEmptyState());
        QCOMPARE(tab->desktopTable()->emptyState()->text(), u"No members found"_s);
        QCOMPARE(tab->header()->syncButton()->look().caption, u"SYNCED"_s);
        QCOMPARE(tab->header()->syncButton()->look().color, QColor(0x22C55E));
        saveShot(window.get(), u"members/tab_empty_1440.png"_s);
    }

    // The sync button follows the provider: amber with the count, grey while
    // syncing (a press then does nothing), green when all is sent.
    void syncButton()
    {
        const MemberModel ali = bed->addMember(u"Ali"_s, QString());
        openTab();
        SyncButton *sync = tab->header()->syncButton();
        QCOMPARE(sync->look().caption, u"SYNC (1)"_s);
        QCOMPARE(sync->look().color, QColor(0xF59E0B));

        // Going online only now lets the unsent state be checked first.
        ConnectivityService::instance().setOverrideForTesting(true);
        // The service gives the new member the id 31, and both the creation and an update of that
        // id have an answer, so sending does not fail on an unscripted path.
        bed->fake->on("POST", "/api/memcreate", FakeResponse::json(201, {{"data", serviceMember(31, "Ali", 0)}}));
        bed->fake->on("PUT", "/api/updatemem/31", FakeResponse::json(200, {{"data", serviceMember(31, "Ali", 0)}}));
        // The 300 ms delay keeps the synchronisation running long enough for its caption to be
        // seen and for the second press to fall inside it.
        bed->fake->on("GET", "/api/allmembers",
                      FakeResponse::json(200, {{"data", QJsonArray{serviceMember(31, "Ali", 0)}}}).after(300));
        click(sync);
        QTRY_COMPARE(sync->look().caption, u"SYNCING..."_s);
        QCOMPARE(sync->look().color, QColor(0x94A3B8));
        const qsizetype sent = bed->fake->requests().size();
        click(sync); // ignored while syncing
        QTRY_COMPARE(sync->look().caption, u"SYNCED"_s);
        // Counts fetches of the list alone, with any query string cut off. A second
        // synchronisation would have fetched it again, so exactly one proves that the press during
        // the first was dropped.
        int lists = 0;
        for (const FakeRequest &r : bed->fake->requests())
            lists += r.path.split('?').first() == "/api/allmembers" ? 1 : 0;
        QCOMPARE(lists, 1);
        QVERIFY(bed->fake->requests().size() >= sent);
        Q_UNUSED(ali);
    }

    // Owing 0.5: "Khata Pending" instead of the delete question; "Clear Khata"
    // opens the ledger; the member stays.
    void deleteAMemberWhoOwes()
    {
        // The name holds quotes and a tag to check that it is shown as text. The balance of 0.5 is
        // a small debt that must still block the deletion.
        bed->addMember(u"Ali \"<b>\" Ahmed"_s, QString(), 0.5);
        openTab();
        pressRowButton(0, 2);
        auto *pending = waitForDialog<PendingKhataDialog>();
        QVERIFY(pending);
        QVERIFY(!shownDialog<ConfirmDialog>());
        // The amount is shown in whole rupees, and a half is rounded up: 0.5 reads as 1 and not as
        // 0.
        QCOMPARE(pending->findChild<QLabel *>(u"outstandingAmount"_s)->text(), u"PKR 1"_s);
        const QString message = pending->findChild<QLabel *>(u"pendingMessage"_s)->text();
        // The quotes may appear escaped or plain, but the angle brackets must be escaped in either
        // case, or the name would be read as markup.
        QVERIFY2(message.contains(u"&quot;&lt;b&gt;&quot;"_s) || message.contains(u"\"&lt;b&gt;\""_s),
                 qPrintable(message));
        QVERIFY(message.contains(u" still has a pending balance."_s));
        saveShot(window.get(), u"members/dialog_khata_pending.png"_s);
        click(pending->findChild<QAbstractButton *>(u"clearKhataButton"_s));
        auto *ledger = waitForDialog<LedgerDialog>();
        QVERIFY(ledger);
        // Escaping belongs to the message only: the member handed on to the ledger keeps the name
        // exactly as stored.
        QCOMPARE(ledger->member().name(), u"Ali \"<b>\" Ahmed"_s);
        click(ledger->closeButton());
        QTRY_VERIFY(!shownDialog<LedgerDialog>());
        QCOMPARE(bed->members->members().size(), 1);

        // Cancel: nothing opens.
        pressRowButton(0, 2);
        pending = waitForDialog<PendingKhataDialog>();
        click(pending->findChild<QAbstractButton *>(u"pendingCancel"_s));
        QTRY_VERIFY(!shownDialog<PendingKhataDialog>());
        // Time for a ledger that would open late; without it the check that none is shown could
        // pass too soon.
        QTest::qWait(50);
        QVERIFY(!shownDialog<LedgerDialog>());
    }

    // The list can be older than the store (a debit or a payment booked behind
    // its back, a synchronisation): the delete guard goes by the stored balance.
    void deleteGuardReadsTheStoredMember_data()
    {
        QTest::addColumn<double>("listed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("pending");
        // The first number is what the list read, the second what the store holds afterwards.
        // Going from 0 to 500 must bring up the pending dialog, and going from 300 to 0 must allow
        // the deletion.
        QTest::newRow("owes since the list was read") << 0.0 << 500.0 << true;
        QTest::newRow("paid since the list was read") << 300.0 << 0.0 << false;
    }
    void deleteGuardReadsTheStoredMember()
    {
        QFETCH(double, listed);
        QFETCH(double, stored);
        QFETCH(bool, pending);
        const MemberModel ali = bed->addMember(u"Ali"_s, QString(), listed);
        openTab();
        // Written through the DAO, which leaves the provider's list as it was. The next line
        // confirms that the list is out of date, since otherwise the test would prove nothing.
        MemberDao::instance().update(ali.copyWith({.currentBalance = stored}));
        QCOMPARE(bed->members->members().first().currentBalance(), listed);

        if (pending) {
            pressRowButton(0, 2);
            auto *dialog = waitForDialog<PendingKhataDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>(u"outstandingAmount"_s)->text(), u"PKR 500"_s);
            click(dialog->findChild<QAbstractButton *>(u"clearKhataButton"_s));
            auto *ledger = waitForDialog<LedgerDialog>();
            QVERIFY(ledger);
            // The ledger has to open with the balance from the store, 500, and not with the 0 of
            // the list row that was pressed.
            QCOMPARE(ledger->member().currentBalance(), stored);
            click(ledger->closeButton());
            QTRY_VERIFY(!shownDialog<LedgerDialog>());
        } else {
            // The press and the member count are passed as callables, so both are evaluated while
            // the helper runs and not when it is called.
            checkDeleteQuestion(
                window.get(), [this] { pressRowButton(0, 2); },
                {u"Delete Member?"_s, u"Remove \"Ali\" from the directory?\nThis action cannot be undone."_s,
                 u"Delete"_s},
                u"members/dialog_delete_stored.png"_s, [this] { return bed->members->members().size(); });
        }
        // A member who owes is still among the live rows; one who had paid was deleted by the
        // confirmed question.
        QCOMPARE(MemberDao::instance().getLiveById(*ali.id()).has_value(), pending);
        // The row shows the stored balance now.
        if (pending)
            QCOMPARE(bed->members->members().first().currentBalance(), stored);
    }

    // Refresh and F5 read the store every time, not only the first time: a member
    // stored behind the list's back (a pull, another window) appears.
    void refreshReadsTheStoreAgain_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("F5") << true;
        QTest::newRow("refresh button") << false;
    }
    void refreshReadsTheStoreAgain()
    {
        QFETCH(bool, byKey);
        bed->addMember(u"Ali"_s, QString());
        openTab();
        QCOMPARE(tab->desktopTable()->view()->model()->rowCount(), 1);
        // Two rounds are needed: the rows go from 1 to 2 and then to 3, and a refresh that worked
        // only the first time would fail on the second.
        for (const QString &name : {u"Sara"_s, u"Bilal"_s}) {
            // Goes straight into the store, so the provider learns nothing of it until the list is
            // read again.
            MemberDao::instance().insert(
                MemberModel({.snookerClubId = 1, .name = name, .currentBalance = 0, .isSynced = 1, .isDeleted = 0}));
            const int before = int(tab->desktopTable()->view()->model()->rowCount());
            if (byKey)
                QTest::keyClick(window.get(), Qt::Key_F5);
            else
                click(tab->header()->refreshButton());
            QTRY_COMPARE(tab->desktopTable()->view()->model()->rowCount(), before + 1);
        }
        QCOMPARE(tab->desktopTable()->footer(), u"Showing 1 to 3 of 3 members"_s);
    }

    // A full synchronisation that stored members shows them on the tab, with no
    // refresh by hand.
    void aFullSyncRefreshesTheList()
    {
        bed->addMember(u"Ali"_s, QString());
        openTab();
        // Replaces the steps of a full synchronisation with a single one that only stores a
        // member, so the test depends on what happens after the run and not on any request.
        SyncService::instance().setRunsForTesting(std::vector<SyncService::Run>{[]() -> QCoro::Task<> {
            // What a pull stores: a member made at another counter.
            MemberDao::instance().insert(MemberModel({.serverId = 44,
                                                      .snookerClubId = 1,
                                                      .name = u"Sara"_s,
                                                      .currentBalance = 250,
                                                      .isSynced = 1,
                                                      .isDeleted = 0}));
            co_return;
        }});
        QVERIFY(QCoro::waitFor(SyncService::instance().syncAll()));
        // The service is a singleton, so the real steps have to be put back for the tests that
        // follow.
        SyncService::instance().setRunsForTesting(std::nullopt);
        // The list is reread in reaction to the finished run, so the row may appear a little after
        // syncAll() has returned.
        QTRY_COMPARE(tab->desktopTable()->view()->model()->rowCount(), 2);
        QCOMPARE(bed->members->members().last().name(), u"Sara"_s);
        QCOMPARE(bed->members->members().last().currentBalance(), 250.0);
    }

    // In credit: deleting would lose the money the club holds for the member; the
    // tab says so and keeps the member. Cleared: the plain question; "Cancel" keeps,
    // "Delete" removes.
    void deleteAMemberInCredit()
    {
        // A negative balance is money held for the member. This case is answered with a toast and
        // not with the pending dialog, which is for those who owe.
        bed->addMember(u"Sara"_s, QString(), -200);
        openTab();
        pressRowButton(0, 2);
        QTRY_COMPARE(Toast::currentText(), u"This member has khata pending."_s);
        // A question that came late would be missed without this pause.
        QTest::qWait(50);
        QVERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(bed->members->members().size(), 1);
        Toast::dismiss();

        const MemberModel sara = bed->members->members().first();
        // Brings the balance to exactly zero behind the provider, then forces a reload so that the
        // list agrees with the store before the delete button is pressed again.
        MemberDao::instance().update(sara.copyWith({.currentBalance = 0.0}));
        QCoro::waitFor(bed->members->loadMembers(true));
        checkDeleteQuestion(
            window.get(), [this] { pressRowButton(0, 2); },
            {u"Delete Member?"_s, u"Remove \"Sara\" from the directory?\nThis action cannot be undone."_s, u"Delete"_s},
            u"members/dialog_delete.png"_s, [this] { return bed->members->members().size(); });
        QVERIFY(bed->members->members().isEmpty());
        QTRY_VERIFY(tab->desktopTable()->isShowingEmptyState());
    }

    // Walks one dialog from empty to saved. Each failed attempt must leave it open with its
    // errors, and only the last press stores a member.
    void registerValidation()
    {
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<RegisterMemberDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Register New Member"_s);

        // Nothing typed: both errors.
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Full name is required"_s);
        QCOMPARE(dialog->phoneField()->errorText(), u"Phone number is required"_s);
        // Seven digits: too short; typing clears each error at once.
        QTest::keyClicks(dialog->phoneField()->numberEdit(), u"3001234"_s);
        // Typing in the phone field clears the error of that field alone; the next press reports
        // both again, this time with the reason for a number that is too short.
        QCOMPARE(dialog->phoneField()->errorText(), QString());
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Full name is required"_s);
        QCOMPARE(dialog->phoneField()->errorText(), u"Phone number is too short (10 digits required)"_s);
        // The card grows to both error lines: nothing needs a scroll.
        QTRY_VERIFY(errorsInView(dialog, dialog->nameField(), dialog->phoneField()));
        saveShot(window.get(), u"members/dialog_register_errors.png"_s);
        // The spaces around the name are typed on purpose: the saved name must come out trimmed.
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"  Ali Ahmed "_s);
        QCOMPARE(dialog->nameField()->errorText(), QString());
        // Completes the number to ten digits: 3001234 and 567 give 3001234567. The letters that
        // follow are dropped, and the saved form carries the prefix +92 of the region the field
        // starts with.
        QTest::keyClicks(dialog->phoneField()->numberEdit(), u"567"_s);
        QTest::keyClicks(dialog->phoneField()->numberEdit(), u"abc"_s); // not admitted
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<RegisterMemberDialog>());
        QCOMPARE(bed->members->members().size(), 1);
        QCOMPARE(bed->members->members().first().name(), u"Ali Ahmed"_s);
        QCOMPARE(bed->members->members().first().number(), u"+923001234567"_s);
        QTRY_COMPARE(tab->desktopTable()->footer(), u"Showing 1 to 1 of 1 members"_s);
    }

    // A member the store did not take keeps the dialog open with what was typed
    // and the reason; once the store takes it, the same dialog saves and closes.
    void registerNotStoredKeepsTheDialog()
    {
        openTab();
        click(tab->header()->addButton());
        // Becomes null if the dialog is destroyed, so the check below that the same dialog is
        // still shown does not compare against a stale address.
        QPointer<RegisterMemberDialog> dialog = waitForDialog<RegisterMemberDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"Sara Khan"_s);
        QTest::keyClicks(dialog->phoneField()->numberEdit(), u"3219876543"_s);

        // From here until lift() the database refuses writes to the members table.
        StoreRefusal refusal(u"members"_s);
        click(dialog->submitButton());
        QTRY_COMPARE(shownSaveFailure(dialog), u"Not saved: this computer's database refused it (disk full)"_s);
        QCOMPARE(shownDialog<RegisterMemberDialog>(), dialog.data());
        QCOMPARE(dialog->nameField()->text(), u"Sara Khan"_s);
        QCOMPARE(dialog->phoneField()->nationalNumber(), u"3219876543"_s);
        // The button has to be usable again after the failure, since the retry below presses it in
        // this same dialog.
        QVERIFY(dialog->submitButton()->isEnabled());
        QVERIFY(bed->members->members().isEmpty());
        saveShot(window.get(), u"members/dialog_register_not_saved.png"_s);

        refusal.lift();
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<RegisterMemberDialog>());
        QCOMPARE(bed->members->members().size(), 1);
        QCOMPARE(bed->members->members().first().number(), u"+923219876543"_s);
    }

    // Both the name and the balance are changed, so that a save which went through only in part
    // would be noticed.
    void editNotStoredKeepsTheDialog()
    {
        const MemberModel ali = bed->addMember(u"Ali"_s, u"+923001234567"_s, 500);
        openTab();
        pressRowButton(0, 1);
        QPointer<EditMemberDialog> dialog = waitForDialog<EditMemberDialog>();
        QVERIFY(dialog);
        // Typed after the existing text, so the field then reads "Ali Raza"; the balance, by
        // contrast, is replaced as a whole.
        QTest::keyClicks(dialog->nameField()->lineEdit(), u" Raza"_s);
        retype(dialog->balanceField(), u"350"_s);

        StoreRefusal refusal(u"members"_s);
        click(dialog->submitButton());
        QTRY_COMPARE(shownSaveFailure(dialog), u"Not saved: this computer's database refused it (disk full)"_s);
        QCOMPARE(shownDialog<EditMemberDialog>(), dialog.data());
        QCOMPARE(dialog->nameField()->text(), u"Ali Raza"_s);
        QCOMPARE(dialog->balanceField()->text(), u"350"_s);
        // The dialog keeps the new values while the stored row still has the old name and 500: the
        // refused save left nothing behind.
        QCOMPARE(MemberDao::instance().getLiveById(*ali.id())->name(), u"Ali"_s);
        QCOMPARE(MemberDao::instance().getLiveById(*ali.id())->currentBalance(), 500.0);
        saveShot(window.get(), u"members/dialog_edit_not_saved.png"_s);

        refusal.lift();
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<EditMemberDialog>());
        const MemberModel saved = *bed->members->getById(*ali.id());
        QCOMPARE(saved.name(), u"Ali Raza"_s);
        QCOMPARE(saved.currentBalance(), 350.0);
    }

    // The stored number is read as what it is and saved back in one form: a
    // German number stays German, a Pakistani one written with its trunk 0 loses it.
    void editKeepsThePhoneItsCountry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("national");
        QTest::addColumn<QString>("saved");
        QTest::newRow("german") << u"+4915112345678"_s << u"DE"_s << u"15112345678"_s << u"+4915112345678"_s;
        // This number has no country prefix. It is read as Pakistani, the leading 0 is dropped to
        // give 3001234567, and saving writes it with +92, the same result as the row below.
        QTest::newRow("pakistani with trunk 0") << u"03001234567"_s << u"PK"_s << u"3001234567"_s << u"+923001234567"_s;
        QTest::newRow("pakistani") << u"+923001234567"_s << u"PK"_s << u"3001234567"_s << u"+923001234567"_s;
        QTest::newRow("british") << u"+442079460018"_s << u"GB"_s << u"2079460018"_s << u"+442079460018"_s;
    }
    void editKeepsThePhoneItsCountry()
    {
        QFETCH(QString, stored);
        QFETCH(QString, region);
        QFETCH(QString, national);
        QFETCH(QString, saved);
        const MemberModel ali = bed->addMember(u"Ali"_s, stored, 0);
        openTab();
        pressRowButton(0, 1);
        auto *dialog = waitForDialog<EditMemberDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->phoneField()->regionCode(), region);
        QCOMPARE(dialog->phoneField()->nationalNumber(), national);
        saveShot(window.get(), u"members/dialog_edit_phone_%1.png"_s.arg(region));
        // Only the name is edited. Any change in the stored number therefore comes from how the
        // dialog reads and writes it back, not from typing.
        QTest::keyClicks(dialog->nameField()->lineEdit(), u" Khan"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<EditMemberDialog>());
        QCOMPARE(bed->members->getById(*ali.id())->number().value_or(QString()), saved);
    }

    // A number no country has is refused on register and edit alike.
    void phoneNumbersAreChecked_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("national");
        QTest::addColumn<QString>("error");
        // A Pakistani number is checked against a fixed length that the message names; for the
        // other regions the message says only too long or too short.
        QTest::newRow("pakistani, twenty digits")
            << u"PK"_s << u"30012345678901234567"_s << u"Phone number is too long (10 digits required)"_s;
        QTest::newRow("german, twenty digits") << u"DE"_s << u"15112345678901234567"_s << u"Phone number is too long"_s;
        QTest::newRow("british, two digits") << u"GB"_s << u"79"_s << u"Phone number is too short"_s;
        QTest::newRow("german") << u"DE"_s << u"15112345678"_s << QString();
        // Empty is no problem to this check. Whether a number is required is decided by each
        // dialog: registering demands one, editing does not.
        QTest::newRow("empty") << u"DE"_s << QString() << QString();
    }
    // An empty result means that the number is accepted. The rule is called directly here, without
    // a dialog, so each row tests it alone.
    void phoneNumbersAreChecked()
    {
        QFETCH(QString, region);
        QFETCH(QString, national);
        QFETCH(QString, error);
        QCOMPARE(memberForm::phoneProblem(region, national), error);
    }

    void registerRefusesANumberTooLong()
    {
        openTab();
        click(tab->header()->addButton());
        auto *dialog = waitForDialog<RegisterMemberDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"Hans"_s);
        // The region is set before the number, so the same digits are judged by German rules: the
        // refusal has the message without a required length.
        dialog->phoneField()->setRegionCode(u"DE"_s);
        dialog->phoneField()->setNationalNumber(u"15112345678901234567"_s);
        click(dialog->submitButton());
        QCOMPARE(dialog->phoneField()->errorText(), u"Phone number is too long"_s);
        QVERIFY(dialog->isVisible());
        QVERIFY(bed->members->members().isEmpty());
        dialog->phoneField()->setNationalNumber(u"15112345678"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<RegisterMemberDialog>());
        // After the correction the same dialog saves, putting the prefix +49 of the chosen region
        // before the national digits.
        QCOMPARE(bed->members->members().first().number(), u"+4915112345678"_s);
    }

    // Takes pictures only and compares nothing beyond the dialog having opened. The pauses let it
    // paint, and the second picture shows how the open dialog adapts when the window narrows to
    // 800.
    void registerDialogPicture()
    {
        openTab();
        click(tab->header()->addButton());
        QVERIFY(waitForDialog<RegisterMemberDialog>());
        QTest::qWait(30);
        saveShot(window.get(), u"members/dialog_register.png"_s);
        window->resize(800, 900);
        QTest::qWait(60);
        saveShot(window.get(), u"members/dialog_register_800.png"_s);
    }

    // Opens an edit dialog on a stored member, breaks every field in turn, and then saves with a
    // negative balance and no phone number, both of which are valid here.
    void editValidationAndBalance()
    {
        const MemberModel ali = bed->addMember(u"Ali"_s, u"+923001234567"_s, 500);
        openTab();
        pressRowButton(0, 1);
        auto *dialog = waitForDialog<EditMemberDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->nameField()->text(), u"Ali"_s);
        QCOMPARE(dialog->phoneField()->nationalNumber(), u"3001234567"_s);
        // The balance is filled in with two decimals, unlike the whole amounts shown in the
        // ledger.
        QCOMPARE(dialog->balanceField()->text(), u"500.00"_s);
        saveShot(window.get(), u"members/dialog_edit.png"_s);

        // Letters and a second minus are not admitted in the balance.
        dialog->balanceField()->lineEdit()->clear();
        // Of the six typed characters the letter and the second minus are dropped, which leaves
        // -150, a balance in credit.
        QTest::keyClicks(dialog->balanceField()->lineEdit(), u"-1a5-0"_s);
        QCOMPARE(dialog->balanceField()->text(), u"-150"_s);

        dialog->nameField()->lineEdit()->clear();
        dialog->phoneField()->numberEdit()->clear();
        QTest::keyClicks(dialog->phoneField()->numberEdit(), u"300"_s);
        click(dialog->submitButton());
        QCOMPARE(dialog->nameField()->errorText(), u"Full name is required"_s);
        QCOMPARE(dialog->phoneField()->errorText(), u"Phone number is too short (10 digits required)"_s);
        // The wait gives the card time to grow to both error lines before the picture is taken.
        QTRY_VERIFY(errorsInView(dialog, dialog->nameField(), dialog->phoneField()));
        saveShot(window.get(), u"members/dialog_edit_errors.png"_s);
        // An empty phone is fine when editing.
        dialog->phoneField()->numberEdit()->clear();
        QCOMPARE(dialog->phoneField()->errorText(), QString());
        QTest::keyClicks(dialog->nameField()->lineEdit(), u"Ali Raza"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<EditMemberDialog>());
        const MemberModel saved = *bed->members->getById(*ali.id());
        QCOMPARE(saved.name(), u"Ali Raza"_s);
        QCOMPARE(saved.currentBalance(), -150.0);
        // A number that was removed may be stored as null or as empty text; both compare equal to
        // an empty string here.
        QCOMPARE(saved.number().value_or(QString()), QString());
        // An edit has to mark the row as unsent, or a later synchronisation would have no sign
        // that it changed.
        QCOMPARE(saved.isSynced(), 0);
    }

    // The balance field left alone: a debit added while the dialog was open stays.
    void editKeepsADebitAddedWhileOpen()
    {
        const MemberModel ali = bed->addMember(u"Ali"_s, QString(), 500);
        openTab();
        pressRowButton(0, 1);
        auto *dialog = waitForDialog<EditMemberDialog>();
        QVERIFY(dialog);
        // Added while the dialog still shows 500. Saving that shown value would lose the debit;
        // because the field was not touched, the result must be 500 + 300 = 800, together with the
        // new name.
        MemberRepository::instance().addKhataDebit(*ali.id(), 300);
        QTest::keyClicks(dialog->nameField()->lineEdit(), u" Khan"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(!shownDialog<EditMemberDialog>());
        const MemberModel saved = *bed->members->getById(*ali.id());
        QCOMPARE(saved.name(), u"Ali Khan"_s);
        QCOMPARE(saved.currentBalance(), 800.0);
    }

    // A stored history that is not JSON reads as none.
    void ledgerShowsTheHistory()
    {
        const MemberModel ali = bed->addMember(u"Ali Ahmed"_s, u"+923001234567"_s, 1500);
        QSqlQuery query(DatabaseHelper::instance().database());
        // Plants broken text straight into the column with SQL. The reload that follows must read
        // the member in spite of it.
        QVERIFY(query.exec(u"UPDATE members SET history_log = '[{\"date\": broken' WHERE id = %1"_s.arg(*ali.id())));
        QCoro::waitFor(bed->members->loadMembers(true));
        openTab();
        // The ledger runs asynchronously, so the test keeps the returned task and goes on to wait
        // for the dialog itself.
        auto future = tab->openLedger(bed->members->members().first());
        auto *ledger = waitForDialog<LedgerDialog>();
        QVERIFY(ledger);
        QCOMPARE(ledger->title(), u"Member Ledger: Ali Ahmed"_s);
        QCOMPARE(ledger->findChild<QLabel *>(u"currentBalance"_s)->text(), u"Current Balance: PKR 1500"_s);
        QVERIFY(ledger->findChild<QLabel *>(u"noTransactions"_s)->isVisible());
        click(ledger->closeButton());
        QTRY_VERIFY(!shownDialog<LedgerDialog>());
    }

    // A payment recorded by the service replaces the dialog's balance and
    // history; the field empties.
    void ledgerPaymentRecorded()
    {
        const MemberModel ali = bed->addMember(u"Ali Ahmed"_s, u"+923001234567"_s, 1500);
        // Adding a member can start work in the background. Waiting for it here keeps that work
        // from touching the row after setSynced() has written it.
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        setSynced(ali, 11);
        QCoro::waitFor(bed->members->loadMembers(true));
        ConnectivityService::instance().setOverrideForTesting(true);
        // The dates come in two formats, and the third is not a date at all. All three entries
        // must still appear as rows.
        const QJsonArray history{entry("2025-03-05 14:30:00", "game", 1500, "Snooker, Table 2", 1500),
                                 entry("2025-03-07T18:30:00", "payment", -500, "Cash received", 1000),
                                 entry("yesterday", "game", 12.5, "Tea", 1012.5)};
        // The delay of 150 ms leaves a window in which the dialog is seen recording and a second
        // press can be tried.
        bed->fake->on("POST", "/api/members/11/changes",
                      FakeResponse::json(200, {{"new_balance", 1000}, {"data", serviceMember(11, "Ali Ahmed", 1000, history)}})
                          .after(150));
        bed->fake->on("GET", "/api/singlemember/11",
                      FakeResponse::json(200, {{"data", serviceMember(11, "Ali Ahmed", 1000, history)}}));
        openTab();
        pressRowButton(0, 0);
        auto *ledger = waitForDialog<LedgerDialog>();
        QVERIFY(ledger);
        // Opened, it reads the member's ledger from the service (the lists carry none).
        QTRY_COMPARE(ledger->history()->view()->model()->rowCount(), 3);
        // Opening the ledger costs exactly one request, which is also the baseline for the checks
        // that nothing more is sent.
        QCOMPARE(bed->fake->requests().size(), 1);
        QCOMPARE(bed->fake->requests().first().path, QByteArray("/api/singlemember/11"));

        // Nothing or zero: nothing sent.
        click(ledger->receiveButton());
        QTest::keyClicks(ledger->amountField()->lineEdit(), u"0"_s);
        click(ledger->receiveButton());
        QTest::qWait(50);
        QCOMPARE(bed->fake->requests().size(), 1);

        ledger->amountField()->lineEdit()->clear();
        // The letter and the point are dropped and the digits join up: "5x0.0" becomes 500, not 5
        // or 50.
        QTest::keyClicks(ledger->amountField()->lineEdit(), u"5x0.0"_s); // digits only
        QCOMPARE(ledger->amountField()->text(), u"500"_s);
        click(ledger->receiveButton());
        QTRY_VERIFY(ledger->isProcessing());
        QVERIFY(!ledger->receiveButton()->isEnabled());
        click(ledger->receiveButton()); // ignored while recording
        QTRY_VERIFY(!ledger->isProcessing());
        // Only POST requests are counted, so reads of the ledger do not matter. One of them proves
        // that the press during recording was ignored.
        int posts = 0;
        for (const FakeRequest &r : bed->fake->requests())
            posts += r.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
        QCOMPARE(ledger->amountField()->text(), QString());
        // 1500 less the payment of 500. The dialog, its label and the provider's list all have to
        // show the new balance without being reopened.
        QCOMPARE(ledger->member().currentBalance(), 1000.0);
        QCOMPARE(ledger->findChild<QLabel *>(u"currentBalance"_s)->text(), u"Current Balance: PKR 1000"_s);
        QCOMPARE(ledger->history()->view()->model()->rowCount(), 3);
        QVERIFY(ledger->history()->isVisible());
        QCOMPARE(bed->members->members().first().currentBalance(), 1000.0);
        QTest::qWait(30);
        saveShot(window.get(), u"members/dialog_ledger.png"_s);
        window->resize(800, 900);
        QTest::qWait(60);
        saveShot(window.get(), u"members/dialog_ledger_800.png"_s);
    }

    // Offline, for a member the service has never seen, or with the service down:
    // the cash is taken here at once (and sent when it can be). Only a store that
    // refuses the payment leaves it untaken, with the one message.
    void ledgerPaymentWhateverTheLine_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("onService");
        QTest::addColumn<bool>("storeRefuses");
        QTest::newRow("offline") << false << true << false;
        QTest::newRow("no server id") << true << false << false;
        QTest::newRow("service error") << true << true << false;
        QTest::newRow("store refuses") << true << true << true;
    }
    // One payment of 300 is taken under four conditions. Only the refusing store may stop it; in
    // the other cases the balance falls at once and the change waits to be sent.
    void ledgerPaymentWhateverTheLine()
    {
        QFETCH(bool, online);
        QFETCH(bool, onService);
        QFETCH(bool, storeRefuses);
        const MemberModel ali = bed->addMember(u"Ali"_s, QString(), 1500);
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        if (onService)
            setSynced(ali, 11);
        QCoro::waitFor(bed->members->loadMembers(true));
        ConnectivityService::instance().setOverrideForTesting(online);
        // The service answers the payment with an error while reads of the member still work, and
        // creating a member fails as well, so no row of the table can get its change accepted.
        bed->fake->on("POST", "/api/members/11/changes", FakeResponse::json(500, {{"message", "Down"}}));
        bed->fake->on("GET", "/api/singlemember/11",
                      FakeResponse::json(200, {{"data", serviceMember(11, "Ali", 1500)}}));
        bed->fake->on("POST", "/api/memcreate", FakeResponse::json(500, {{"message", "Down"}}));
        if (storeRefuses) {
            QSqlQuery query(DatabaseHelper::instance().database());
            // The trigger aborts each insert into member_changes, the table that records payments,
            // and leaves the members table itself writable.
            QVERIFY(query.exec(
                u"CREATE TRIGGER refuse BEFORE INSERT ON member_changes BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
        }
        openTab();
        pressRowButton(0, 0);
        auto *ledger = waitForDialog<LedgerDialog>();
        QVERIFY(ledger);
        QTest::keyClicks(ledger->amountField()->lineEdit(), u"300"_s);
        click(ledger->receiveButton());
        QTRY_VERIFY(!ledger->isProcessing());
        if (storeRefuses) {
            // The refused payment keeps the amount in the field, so it can be tried again, and the
            // balance stays at 1500.
            QTRY_COMPARE(Toast::currentText(), u"Payment requires internet connection"_s);
            QCOMPARE(ledger->amountField()->text(), u"300"_s);
            QCOMPARE(ledger->member().currentBalance(), 1500.0);
        } else {
            QTRY_COMPARE(ledger->amountField()->text(), QString());
            // 1500 less 300 is 1200, taken from the local store. One change stays pending because
            // the service has not accepted it.
            QCOMPARE(ledger->member().currentBalance(), 1200.0);
            QCOMPARE(ledger->findChild<QLabel *>(u"currentBalance"_s)->text(), u"Current Balance: PKR 1200"_s);
            QCOMPARE(MemberRepository::instance().pendingChangeCount(), 1);
        }
        QVERIFY(ledger->receiveButton()->isEnabled());
        int posts = 0;
        for (const FakeRequest &r : bed->fake->requests())
            posts += r.path == "/api/members/11/changes" ? 1 : 0;
        // The condition holds for the "service error" row alone: offline nothing is sent, without
        // a server id there is no address to send to, and a refused payment never gets that far.
        QCOMPARE(posts, online && onService && !storeRefuses ? 1 : 0);
    }

    // A second ledger on the same member cannot send while the first records.
    void secondLedgerWaitsForTheFirst()
    {
        const MemberModel ali = bed->addMember(u"Ali"_s, QString(), 1500);
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        setSynced(ali, 11);
        QCoro::waitFor(bed->members->loadMembers(true));
        ConnectivityService::instance().setOverrideForTesting(true);
        // The long delay keeps the first payment in progress while the second dialog tries to send
        // its own.
        bed->fake->on("POST", "/api/members/11/changes",
                      FakeResponse::json(200, {{"new_balance", 1000}, {"data", serviceMember(11, "Ali", 1000)}}).after(300));
        bed->fake->on("GET", "/api/singlemember/11",
                      FakeResponse::json(200, {{"data", serviceMember(11, "Ali", 1000)}}));
        openTab();
        // Both dialogs are created by hand from the same member, so that two are open at once.
        auto *first = new LedgerDialog(window.get(), bed->members.get(), bed->members->members().first());
        auto *second = new LedgerDialog(window.get(), bed->members.get(), bed->members->members().first());
        first->open();
        second->open();
        QTest::keyClicks(first->amountField()->lineEdit(), u"500"_s);
        QTest::keyClicks(second->amountField()->lineEdit(), u"500"_s);
        click(first->receiveButton());
        QTRY_VERIFY(first->isProcessing());
        click(second->receiveButton());
        QTRY_VERIFY(Toast::currentText().contains(u"already being recorded"_s));
        QTRY_VERIFY(!first->isProcessing());
        int posts = 0;
        for (const FakeRequest &r : bed->fake->requests())
            posts += r.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
        // The refused dialog keeps its amount, and a single POST was sent, so the member was
        // charged once.
        QCOMPARE(second->amountField()->text(), u"500"_s);
        // Deleted here, while the window and the provider they were given still exist.
        delete second;
        delete first;
    }

    // F5 reaches the tab only while it is on screen; the header's button too.
    void refreshKeyAndButton()
    {
        // Uses a bare page in a plain window instead of the members tab, so that only the refresh
        // signals of the page are tested.
        QWidget host;
        host.resize(1300, 700);
        auto *layout = new QVBoxLayout(&host);
        auto *page = new RecordTabPage(new RecordHeader({.title = u"T"_s, .breadcrumb = u"B"_s}), &host);
        layout->addWidget(page);
        QSignalSpy refresh(page, &RecordTabPage::refreshRequested);
        QSignalSpy first(page, &RecordTabPage::firstShown);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE(first.count(), 1);
        // The key goes to the window and not to the page, as it would when some other widget has
        // the focus.
        QTest::keyClick(&host, Qt::Key_F5);
        QCOMPARE(refresh.count(), 1);
        click(page->header()->refreshButton());
        QCOMPARE(refresh.count(), 2);
        page->hide();
        // With the page hidden the same key must not count, so the total stays at two.
        QTest::keyClick(&host, Qt::Key_F5);
        QCOMPARE(refresh.count(), 2);
        page->show();
        // Showing the page again must not repeat the first-show signal: it fires once in the
        // page's life.
        QCOMPARE(first.count(), 1);
    }
};

// Supplies main() with a QApplication. The include after it brings in the generated meta-object
// code, which is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMembersTab)
#include "tst_members_tab.moc"
