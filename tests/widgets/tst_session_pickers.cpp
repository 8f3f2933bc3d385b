/*
 * Clicks through the pickers for canteen items, members and tables and checks what each one
 * answers. A picker is a coroutine that ends when its dialog closes, so start() lets it run by
 * itself and hands back a shared slot that the tests poll while the event loop turns. An empty
 * slot means no answer yet; a filled slot holding an empty optional means the picker was closed
 * without a choice. The test bed owns the products, members and tables that the pickers show, and
 * the tests read the stock there again to see that picking alone changes none of it. Row widgets
 * are found by a name that ends in the record's id.
 */
#include "widgets/MonitoringTestBed.h"

#include "fixtures/Screenshot.h"
#include "widgets/DialogPrimaryButton.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/MembersDialog.h"
#include "screens/monitoring/SelectTableDialog.h"

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kShots = QStringLiteral("monitoring/");

// Both parameters live in the coroutine's frame, so the slot stays valid until the answer is
// written, even if the test has already returned and dropped its own pointer.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await std::move(task);
}

// The task returned by keep() is dropped on purpose: a QCoro task starts at once and runs on
// without its handle. As pick() may itself answer an empty optional, tests ask has_value() twice,
// first for "answered" and then for "chosen".
template <typename T>
std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    keep(std::move(task), out);
    return out;
}

// Null when there is no such button, which press() uses to wait for one to appear.
QAbstractButton *button(QWidget *root, const QString &name)
{
    return root->findChild<QAbstractButton *>(name);
}

// Null when there is no such label; several tests take that as proof that a tag or a total is not
// shown.
QLabel *label(QWidget *root, const QString &name)
{
    return root->findChild<QLabel *>(name);
}

} // namespace

class TestSessionPickers : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<QWidget> window;

    // Presses a button of a picker that rebuilds its rows after every press.
    void press(const QString &name)
    {
        // Dialog and button are looked up on each call, because a row's button from before the
        // last press may be gone. A failed check leaves only this helper, not the test that called
        // it.
        QWidget *dialog = shownDialog<QDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(button(dialog, name));
        QTest::mouseClick(button(dialog, name), Qt::LeftButton);
        // Gives the rebuilding of the rows a chance to run, so the caller can read the new state
        // straight away.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The window goes first, since pickers opened on it were given raw pointers into the test
        // bed.
        window.reset();
        bed.reset();
    }

    void stepperStaysWithinTheStock()
    {
        // The three stocks cover the three looks of a row: 2 is low and amber, 0 is out of stock,
        // 12 is plain grey.
        const ProductModel chips = bed->addProduct(QStringLiteral("Chips"), 40, 2);
        const ProductModel tea = bed->addProduct(QStringLiteral("Tea"), 30, 0);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 12);
        auto answer = start(InventoryDialog::pick(window.get(), bed->products.get()));
        InventoryDialog *dialog = nullptr;
        // The inner parentheses make the assignment a value the macro can test; it is repeated
        // until the picker is on screen.
        QTRY_VERIFY((dialog = shownDialog<InventoryDialog>()));
        QCOMPARE(dialog->title(), QStringLiteral("Canteen Inventory"));
        const QString c = QString::number(chips.id().value());
        const QString t = QString::number(tea.id().value());
        const QString k = QString::number(cola.id().value());

        // Stock 2: amber, plus disabled after two taps; minus back to none.
        QVERIFY(label(dialog, "stock_" + c)->styleSheet().contains(QStringLiteral("#F59E0B"), Qt::CaseInsensitive));
        QCOMPARE(label(dialog, "stock_" + c)->text(), QStringLiteral("Stock: 2"));
        // Nothing is chosen yet, so there is nothing to take away.
        QVERIFY(!button(dialog, "minus_" + c)->isEnabled());
        press("plus_" + c);
        press("plus_" + c);
        // Two chosen of a stock of 2 reaches the limit, which is what disables the plus button.
        QCOMPARE(dialog->countOf(chips.id().value()), 2);
        QVERIFY(!button(dialog, "plus_" + c)->isEnabled());
        press("minus_" + c);
        press("minus_" + c);
        QCOMPARE(dialog->countOf(chips.id().value()), 0);
        // At a count of 0 the row's total is removed, not shown as zero.
        QVERIFY(!label(dialog, "lineTotal_" + c));

        // Stock 0: out of stock, faded, no plus.
        QCOMPARE(label(dialog, "stock_" + t)->text(), QStringLiteral("OUT OF STOCK"));
        QVERIFY(!button(dialog, "plus_" + t)->isEnabled());
        // The fading is done with a graphics effect, so having one at all is what tells this row
        // apart.
        QVERIFY(dialog->findChild<QWidget *>("productRow_" + t)->graphicsEffect());
        QVERIFY(label(dialog, "stock_" + k)->styleSheet().contains(QStringLiteral("#94A3B8"), Qt::CaseInsensitive));

        // Two of a 50: Rs 100 on the row, PKR 100 as the total and on the button.
        auto *add = button(dialog, QStringLiteral("addToBillButton"));
        // This pointer is kept across presses, unlike those of the row buttons: the rows are
        // rebuilt, the button below them stays.
        QCOMPARE(add->text(), QStringLiteral("Add to Bill"));
        press("plus_" + k);
        press("plus_" + k);
        QCOMPARE(label(dialog, "lineTotal_" + k)->text(), QStringLiteral("Rs 100"));
        QCOMPARE(label(dialog, QStringLiteral("canteenTotal"))->text(), QStringLiteral("PKR 100"));
        QCOMPARE(add->text(), QStringLiteral("Add to Bill  •  PKR 100"));
        QTest::qWait(50); // rows added to a shown dialog appear on the next pass
        saveShot(window.get(), kShots + QStringLiteral("dialog_canteen_inventory.png"));

        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        // Only the cola is answered. The chips were tapped up to 2 and back to 0, and a product
        // with a count of 0 leaves no entry.
        QCOMPARE(answer->value()->size(), 1);
        QCOMPARE(answer->value()->first().quantity, 2);
        // The picker answers the choice; the card sells it into its game, the stock
        // and the game's lines in one write.
        QCOMPARE(bed->products->getById(cola.id().value())->quantity(), 12);
        QCOMPARE(bed->products->getById(chips.id().value())->quantity(), 2);
    }

    // The first "+" must not move the picker under the pointer: the frame keeps
    // its place and size, so the next click lands on the same button.
    void firstPlusLeavesThePickerWhereItWas()
    {
        const ProductModel water = bed->addProduct(QStringLiteral("Water"), 60, 10);
        bed->addProduct(QStringLiteral("Cola"), 50, 10);
        auto answer = start(InventoryDialog::pick(window.get(), bed->products.get()));
        InventoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<InventoryDialog>()));
        const QString w = QString::number(water.id().value());
        QTRY_VERIFY(button(dialog, "plus_" + w));
        QTest::qWait(50);
        // Taken after the short wait, so that the first layout has settled and a later change can
        // only come from the press.
        const QRect before = dialog->frame()->geometry();
        // A point just inside the button, in the dialog's coordinates. After the press it is
        // measured again on a button looked up anew, because the row may have been rebuilt.
        const QPoint plusAt = button(dialog, "plus_" + w)->mapTo(dialog, QPoint(5, 5));
        press("plus_" + w);
        QTest::qWait(50);
        QCOMPARE(dialog->frame()->geometry(), before);
        QCOMPARE(button(dialog, "plus_" + w)->mapTo(dialog, QPoint(5, 5)), plusAt);
        QCOMPARE(label(dialog, QStringLiteral("canteenTotal"))->text(), QStringLiteral("PKR 60"));
        // Ends the picker so that its coroutine finishes within this test.
        dialog->reject();
        QTRY_VERIFY(answer->has_value());
    }

    void addToBillWithNothingChosenChangesNoStock()
    {
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 12);
        auto answer = start(InventoryDialog::pick(window.get(), bed->products.get()));
        QTRY_VERIFY(shownDialog<InventoryDialog>());
        press(QStringLiteral("addToBillButton"));
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        // Confirming with nothing chosen answers an empty list, which differs from the empty
        // optional of a cancelled picker.
        QVERIFY(answer->value()->isEmpty());
        QCOMPARE(bed->products->getById(cola.id().value())->quantity(), 12);
    }

    void closingThePickerAnswersNothing()
    {
        bed->addProduct(QStringLiteral("Cola"), 50, 12);
        auto answer = start(InventoryDialog::pick(window.get(), bed->products.get()));
        InventoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<InventoryDialog>()));
        // Something is chosen first, so that cancelling has a choice to throw away.
        press("plus_" + QString::number(bed->products->products().first().id().value()));
        press(QStringLiteral("cancelButton"));
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
        QCOMPARE(bed->products->products().first().quantity(), 12);
    }

    void whatIsChosenFollowsTheStock()
    {
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 3);
        // Built directly and never shown, so press(), which looks for a dialog on screen, cannot
        // be used here.
        InventoryDialog dialog(window.get(), bed->products.get());
        QTest::mouseClick(button(&dialog, "plus_" + QString::number(cola.id().value())), Qt::LeftButton);
        QCoreApplication::processEvents();
        QTest::mouseClick(button(&dialog, "plus_" + QString::number(cola.id().value())), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Another table sells the last three meanwhile.
        bed->products->editProduct(bed->products->getById(cola.id().value())->copyWith({.quantity = 1}));
        QCOMPARE(dialog.countOf(cola.id().value()), 1); // what is chosen follows the stock
        // Runs the event loop until the coroutine is done, so the answer can be read on the next
        // line.
        QCoro::waitFor(dialog.addToBill());
        QCOMPARE(dialog.answer().size(), 1);
        QCOMPARE(dialog.answer().first().quantity, 1);
        QCOMPARE(bed->products->getById(cola.id().value())->quantity(), 1);
    }

    void emptyCatalogueSaysWhereToAddItems()
    {
        // The bed starts without products or members. The hints are there as soon as the dialogs
        // are built, with no need to show them.
        InventoryDialog products(window.get(), bed->products.get());
        QCOMPARE(label(&products, QStringLiteral("noProducts"))->text(),
                 QStringLiteral("No canteen items found.\nAdd items from Dashboard → Canteen Inventory."));
        MembersDialog members(window.get(), bed->members.get());
        QCOMPARE(label(&members, QStringLiteral("noMembers"))->text(),
                 QStringLiteral("No members found.\nAdd members from Dashboard → Members & Khata."));
    }

    void assignWaitsForAMemberAndWarnsOfUdhar()
    {
        // One member owes 300 and the other nothing, so only the first may carry a tag with the
        // amount.
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"), 300);
        const MemberModel sara = bed->addMember(QStringLiteral("sara"), QString());
        auto answer = start(MembersDialog::pick(window.get(), bed->members.get()));
        MembersDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<MembersDialog>()));
        auto *assign = button(dialog, QStringLiteral("assignButton"));
        QVERIFY(!assign->isEnabled());
        QCOMPARE(label(dialog, "udharTag_" + QString::number(ali.id().value()))->text(), QStringLiteral("Udhar: 300"));
        QVERIFY(!label(dialog, "udharTag_" + QString::number(sara.id().value())));
        // The warning belongs to the chosen member, so it must be missing until a tile is clicked,
        // although the tag is there from the start.
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("udharNotice")));

        auto *tile = dialog->findChild<QWidget *>("memberTile_" + QString::number(ali.id().value()));
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("udharNotice")));
        QCOMPARE(label(dialog, QStringLiteral("udharNoticeText"))->text(),
                 QStringLiteral("Ali Raza has existing udhar of PKR 300"));
        QVERIFY(assign->isEnabled());
        QTest::qWait(50); // rows added to a shown dialog appear on the next pass
        saveShot(window.get(), kShots + QStringLiteral("dialog_assign_member.png"));
        QTest::mouseClick(assign, Qt::LeftButton);
        QTRY_VERIFY(answer->has_value());
        // Compared by id, which names the member whatever else the answered record holds.
        QCOMPARE(answer->value()->id(), ali.id());
    }

    void tablePickerAnswersTheTappedTable()
    {
        const TableModel t1 = bed->addTable(QStringLiteral("Table 01"));
        const TableModel t2 = bed->addTable(QStringLiteral("Snooker A"));
        // The ids passed in are the tables on offer; the second call below offers just one.
        auto answer = start(SelectTableDialog::pick(window.get(), bed->tables.get(), QStringLiteral("Start Game"),
                                                    QStringLiteral("Select table to start game"),
                                                    {t2.id().value(), t1.id().value()}));
        SelectTableDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<SelectTableDialog>()));
        QCOMPARE(button(dialog, "tableTile_" + QString::number(t2.id().value()))->text(), QStringLiteral("Snooker A"));
        QTest::qWait(50); // rows added to a shown dialog appear on the next pass
        saveShot(window.get(), kShots + QStringLiteral("dialog_select_table.png"));
        QTest::mouseClick(button(dialog, "tableTile_" + QString::number(t2.id().value())), Qt::LeftButton);
        QTRY_VERIFY(answer->has_value());
        // The tile clicked is that of the table added second, so an answer that merely took the
        // first table would fail here.
        QCOMPARE(answer->value(), std::optional<qint64>(t2.id().value()));

        auto cancelled = start(SelectTableDialog::pick(window.get(), bed->tables.get(), QStringLiteral("End Game"),
                                                       QStringLiteral("Select table to stop session"),
                                                       {t1.id().value()}));
        QTRY_VERIFY((dialog = shownDialog<SelectTableDialog>()));
        // The dialog reaches beyond its visible frame, so a point near its corner lies outside the
        // picker. Clicking there closes it like a cancel and answers an empty optional.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // outside
        QTRY_VERIFY(cancelled->has_value());
        QVERIFY(!cancelled->value().has_value());
    }
};

QTEST_MAIN(TestSessionPickers)
#include "tst_session_pickers.moc"
