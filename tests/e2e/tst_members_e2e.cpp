// A member's khata from the members tab to the club service and back: the
// member is registered in the tab, a game is settled on khata for them, and
// cash is received in the ledger, which then lists the service's own lines.
#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "fixtures/Screenshot.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/TableProvider.h"
#include "screens/dashboard/tabs/members/LedgerDialog.h"
#include "screens/dashboard/tabs/members/MembersTab.h"
#include "screens/dashboard/tabs/members/RegisterMemberDialog.h"
#include "services/MemberService.h"
#include "widgets/AppPhoneField.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/MonitoringTestBed.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

class TestMembersE2e : public QObject
{
    Q_OBJECT
    LiveClub club;

private slots:
    void initTestCase() { prepareApplication(); }

    void init()
    {
        QVERIFY2(club.startService(), qPrintable(club.error()));
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
    }

    void cleanup()
    {
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        QCoro::waitFor(TableRepository::instance().waitForBackground());
        club.closeDevice();
        club.stopService();
    }

    void registerSettleOnKhataAndReceiveCash()
    {
        MemberProvider members;
        TableProvider tables;
        GameProvider games;
        QWidget window;
        window.resize(1440, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tab = new MembersTab(&members, &window);
        layout->addWidget(tab);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(members.hasLoaded() && !members.isLoading(), 10000);

        // Registered in the tab; the service gives it an id in the background.
        const qsizetype before = members.members().size(); // the demo club has some already
        QTest::mouseClick(tab->header()->addButton(), Qt::LeftButton);
        RegisterMemberDialog *form = nullptr;
        QTRY_VERIFY((form = shownDialog<RegisterMemberDialog>()));
        QTest::keyClicks(form->nameField()->lineEdit(), u"Kashif Iqbal"_s);
        QTest::keyClicks(form->phoneField()->numberEdit(), u"3001112222"_s);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog<RegisterMemberDialog>());
        QCOMPARE(members.members().size(), before + 1);
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        const qint64 memberId = *members.members().last().id();
        const auto registered = MemberDao::instance().getById(memberId);
        QVERIFY(registered && registered->serverId());
        QCOMPARE(registered->number(), u"+923001112222"_s);
        QCoro::waitFor(members.loadMembers(true));

        // A game on table 1, stopped and settled on the member's khata.
        const auto table = tables.addTable(u"T1"_s, 25);
        QVERIFY(table && table->id());
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        const auto game = games.createGame(GameModel({.tableId = *table->id(),
                                                      .gameType = u"Century"_s,
                                                      .playerMode = u"Single"_s,
                                                      .startTime = format::gameTime(start),
                                                      .pricePerMinute = 740}));
        QVERIFY(game && game->id());
        games.endGame(format::gameTime(start.addSecs(1800)), *game->id(), u"[%1]"_s.arg(memberId), u"[]"_s, 740);
        QVERIFY(QCoro::waitFor(games.settle({.gameIds = {*game->id()},
                                             .mode = LocalPaymentMode::khata,
                                             .member = members.getById(memberId),
                                             .amount = 740},
                                            &members))
                    .settled());
        // The debit travels with the settlement, which waits for its table and game to
        // reach the service.
        QCOMPARE(QCoro::waitFor(games.syncAllChanges()), GameProvider::SyncOutcome::Synced);
        QTest::keyClicks(tab->header()->searchField(), u"kashif"_s);
        QTRY_VERIFY(tab->desktopTable()->view()->model()->rowCount() == 1);

        // The ledger from the row's button: 300 in cash.
        RecordTable *list = tab->desktopTable();
        const QRect row = list->rowRect(0);
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                          list->delegate()->actionRects(row).first().center());
        LedgerDialog *ledger = nullptr;
        QTRY_VERIFY((ledger = shownDialog<LedgerDialog>()));
        QCOMPARE(ledger->findChild<QLabel *>(u"currentBalance"_s)->text(), u"Current Balance: PKR 740"_s);
        QTest::keyClicks(ledger->amountField()->lineEdit(), u"300"_s);
        // The payment is stored here at once and sent straight away; the service on
        // this machine answers before a poll could see the button busy.
        QTest::mouseClick(ledger->receiveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ledger->isProcessing(), 15000);
        QCOMPARE(ledger->amountField()->text(), QString());
        QCOMPARE(ledger->findChild<QLabel *>(u"currentBalance"_s)->text(), u"Current Balance: PKR 440"_s);

        // The lines are the service's: the khata debit and the payment.
        const auto there = runTask(MemberService::instance().fetchMember(*registered->serverId()));
        QVERIFY2(!there.threw, qPrintable(there.error));
        QCOMPARE(there.value->value(u"current_balance"_s).toString().toDouble(), 440.0);
        const QVariantList lines = there.value->value(u"history_log"_s).toList();
        double debits = 0, payments = 0;
        for (const QVariant &line : lines) {
            const QVariantMap entry = line.toMap();
            if (entry.value(u"type"_s).toString() == u"payment"_s)
                payments += entry.value(u"amount"_s).toDouble();
            else
                debits += entry.value(u"amount"_s).toDouble();
        }
        QCOMPARE(debits, 740.0);
        QCOMPARE(payments, 300.0);
        QCOMPARE(ledger->member().historyLog().size(), lines.size());
        QCOMPARE(ledger->history()->view()->model()->rowCount(), int(lines.size()));
        QTRY_COMPARE(members.getById(memberId)->currentBalance(), 440.0);
        QTest::qWait(50);
        saveShot(&window, u"members/e2e_ledger.png"_s);
        ledger->reject();
    }
};

QTEST_MAIN(TestMembersE2e)
#include "tst_members_e2e.moc"
