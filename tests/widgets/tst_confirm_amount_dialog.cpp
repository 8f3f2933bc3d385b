/*
 * Opens the amount dialog on a fresh window, drives it with simulated clicks and key presses, and
 * checks both what it shows and the answer it hands back. A helper starts the dialog's
 * asynchronous question and returns the dialog once it is on screen; a small coroutine waits for
 * the result and stores it in a slot shared with the test. Tests then either poll until that slot
 * fills or check that it stays empty while the dialog remains open. The cases cover the prefilled
 * amount and payment mode, accepted and refused input, and the upper bound.
 */
#include "MonitoringTestBed.h"

#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/Toast.h"
#include "screens/monitoring/ConfirmAmountDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// Lets std::optional<double> serve as a column type in the data tables, so that a row can say "no
// amount is charged" with an empty value.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The outer optional tells whether the task has finished, the inner one whether it produced an
// answer: still open is empty outside, cancelled is full outside and empty inside. The shared
// pointer is taken by value, so the coroutine keeps the slot alive even if a failed check makes
// the test return early.
QCoro::Task<> answerInto(QCoro::Task<std::optional<ConfirmAmountDialog::Answer>> task,
                         std::shared_ptr<std::optional<std::optional<ConfirmAmountDialog::Answer>>> out)
{
    *out = co_await std::move(task);
}

// Builds a member with just an id and a name; the remaining fields keep their defaults.
MemberModel member(const QString &name)
{
    return MemberModel(MemberModel::Fields{.id = 3, .name = name});
}

} // namespace

class TestConfirmAmountDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // Starts the question and waits until its dialog can be found. Returns null if it never
    // appears, so each caller checks the pointer before using it. The answer arrives later through
    // out, not through the return value.
    ConfirmAmountDialog *open(double total, bool hasMember, std::optional<MemberModel> m,
                              std::shared_ptr<std::optional<std::optional<ConfirmAmountDialog::Answer>>> out)
    {
        answerInto(ConfirmAmountDialog::ask(window.get(), total, hasMember, std::move(m)), out);
        ConfirmAmountDialog *dialog = nullptr;
        // On failure QTRY_VERIFY executes a bare return, which would not compile in a function
        // that returns a pointer. The lambda confines that return, and the null pointer then
        // reaches the caller.
        [&] { QTRY_VERIFY((dialog = shownDialog<ConfirmAmountDialog>()) != nullptr); }();
        return dialog;
    }

private slots:
    void initTestCase() { prepareApplication(); }

    // Runs before every data row. A toast left over from an earlier row could satisfy the check on
    // Toast::currentText() without the dialog having raised one.
    void init()
    {
        Toast::dismiss();
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        Toast::dismiss();
        window.reset();
    }

    // The shown column is the whole-rupee text expected in both the bill label and the field:
    // 799.6 gives 800 and 1234.4 gives 1234. The khataFirst column says whether khata is the
    // preselected mode, which goes with having a member.
    void startsFromTheRoundedBill_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("withMember");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("khataFirst");
        QTest::newRow("member, fraction up") << 799.6 << true << u"800"_s << true;
        QTest::newRow("walk-in, fraction down") << 1234.4 << false << u"1234"_s << false;
        // A bill of 0.01 + 2.01 + 0.48 added in doubles is 2.4999999999999996: 2.50, so Rs 3.
        QTest::newRow("a drifted half rounds up") << (0.01 + 2.01 + 0.48) << false << u"3"_s << false;
    }

    void startsFromTheRoundedBill()
    {
        QFETCH(double, total);
        QFETCH(bool, withMember);
        QFETCH(QString, shown);
        QFETCH(bool, khataFirst);
        auto out = std::make_shared<std::optional<std::optional<ConfirmAmountDialog::Answer>>>();
        auto *dialog = open(total, withMember, withMember ? std::optional(member(u"Ali Raza"_s)) : std::nullopt, out);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Confirm Amount"_s);
        QVERIFY(!dialog->isDismissible());
        QVERIFY(!dialog->closeButton()->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(u"systemBill"_s)->text(), u"PKR "_s + shown);
        QCOMPARE(dialog->amountField()->text(), shown);
        QCOMPARE(dialog->mode() == LocalPaymentMode::khata, khataFirst);
        QCOMPARE(dialog->khataButton()->isEnabled(), withMember);
        // The notice and the payer label are expected to be absent without a member, not merely
        // hidden, so the test looks at whether the child exists.
        QCOMPARE(dialog->findChild<QWidget *>(u"memberNotice"_s) != nullptr, withMember);
        auto *payer = dialog->findChild<QLabel *>(u"paymentFor"_s);
        QCOMPARE(payer != nullptr, withMember);
        if (payer)
            QCOMPARE(payer->text(), u"Payment for <b>Ali Raza</b>"_s);

        // Without a member the khata toggle is inert.
        QTest::mouseClick(dialog->khataButton(), Qt::LeftButton);
        // With a member this click hits the mode that is already selected, and the mode must stay
        // khata rather than toggle off.
        QCOMPARE(dialog->mode(), withMember ? LocalPaymentMode::khata : LocalPaymentMode::cash);
        QTest::mouseClick(dialog->cashButton(), Qt::LeftButton);
        QCOMPARE(dialog->mode(), LocalPaymentMode::cash);
        QVERIFY(dialog->cashButton()->isChecked());
        QVERIFY(!dialog->khataButton()->isChecked());

        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Cancelling still completes the task: the outer optional fills while the inner one stays
        // empty.
        QTRY_VERIFY(out->has_value());
        QVERIFY(!out->value().has_value());
    }

    // An empty charged value marks input that must be refused. An emptied field is not refused: it
    // charges the unrounded 799.6, although the field started out showing 800.
    void proceedsWithTheTypedAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("charged");
        QTest::newRow("discount") << u"500"_s << std::optional<double>(500);
        QTest::newRow("emptied field is the exact bill") << QString() << std::optional<double>(799.6);
        QTest::newRow("zero refused") << u"0"_s << std::optional<double>();
        QTest::newRow("zeros refused") << u"000"_s << std::optional<double>();
        QTest::newRow("letters cannot be typed") << u"5a0b"_s << std::optional<double>(50);
    }

    void proceedsWithTheTypedAmount()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, charged);
        auto out = std::make_shared<std::optional<std::optional<ConfirmAmountDialog::Answer>>>();
        auto *dialog = open(799.6, true, member(u"Ali Raza"_s), out);
        QVERIFY(dialog);
        // The field opens with the rounded bill in it, so without clearing, the typed keys would
        // be mixed with those digits.
        dialog->amountField()->clear();
        QTest::keyClicks(dialog->amountField(), typed);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        // A refusal must leave the dialog usable. After the toast, the same dialog is given 700
        // and submitted with Return, which also covers the keyboard route to the proceed action.
        if (!charged) {
            QCOMPARE(Toast::currentText(), u"Amount must be greater than 0 to print receipt."_s);
            QVERIFY(dialog->isVisible());
            QVERIFY(!out->has_value());
            dialog->amountField()->setText(u"700"_s);
            QTest::keyClick(dialog->amountField(), Qt::Key_Return);
            QTRY_VERIFY(out->has_value());
            QCOMPARE(out->value()->amount, 700.0);
            return;
        }
        QTRY_VERIFY(out->has_value());
        QVERIFY(out->value().has_value());
        // QCOMPARE allows a tiny relative tolerance for doubles, far too small to let 800 pass for
        // 799.6.
        QCOMPARE(out->value()->amount, *charged);
        QCOMPARE(out->value()->mode, LocalPaymentMode::khata);
        // The dialog may outlast its answer for a moment, hence the polling.
        QTRY_VERIFY(!shownDialog<ConfirmAmountDialog>());
    }

    // A slip of the finger must not reach a khata account: an amount above ten
    // million or finer than a paisa is refused with a word under the field.
    void amountsHaveABound_data()
    {
        // An empty problem means the message must stay hidden; an empty charged value means
        // proceeding must do nothing. The bound is inclusive: 10000000 is charged, while
        // 10000000.01 is refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<std::optional<double>>("charged");
        QTest::newRow("25 digits") << u"1234567890123456789012345"_s << u"Amount cannot exceed PKR 10,000,000"_s
                                   << std::optional<double>();
        QTest::newRow("just above the bound")
            << u"10000000.01"_s << u"Amount cannot exceed PKR 10,000,000"_s << std::optional<double>();
        QTest::newRow("the bound itself") << u"10000000"_s << QString() << std::optional<double>(10000000);
        QTest::newRow("three decimals") << u"500.125"_s << u"Use at most two decimals"_s << std::optional<double>();
        QTest::newRow("two decimals") << u"500.25"_s << QString() << std::optional<double>(500.25);
    }
    void amountsHaveABound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(std::optional<double>, charged);
        auto out = std::make_shared<std::optional<std::optional<ConfirmAmountDialog::Answer>>>();
        auto *dialog = open(800, false, std::nullopt, out);
        QVERIFY(dialog);
        dialog->amountField()->clear();
        QTest::keyClicks(dialog->amountField(), typed);
        // Excess digits and decimals stay in the field exactly as typed. The limit is reported by
        // the message and not by cutting the input, so 500.125 must not turn into 500.12.
        QCOMPARE(dialog->amountField()->text(), typed);
        auto *message = dialog->findChild<QLabel *>(u"amountError"_s);
        QVERIFY(message);
        // The label exists in either case; its visibility alone signals a problem.
        QCOMPARE(message->isVisible(), !problem.isEmpty());
        if (!problem.isEmpty())
            QCOMPARE(message->text(), problem);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        if (!charged) {
            // That nothing happens cannot be polled for, so a short wait gives a wrongly accepted
            // answer time to arrive before the checks.
            QTest::qWait(50);
            QVERIFY(dialog->isVisible());
            QVERIFY(!out->has_value());
            // Ends the pending question, so that the task has finished before cleanup() destroys
            // the window.
            dialog->reject();
            QTRY_VERIFY(out->has_value());
            return;
        }
        QTRY_VERIFY(out->has_value());
        QCOMPARE(out->value()->amount, *charged);
    }
};

QTEST_MAIN(TestConfirmAmountDialog)
#include "tst_confirm_amount_dialog.moc"
