/*
 * Drives the dialog base class and the confirm dialog with simulated clicks and keys, and checks
 * what their coroutines answer. start() sets a task running and returns a shared slot; the test
 * then works the dialog in plain code and polls the slot, which stays empty until the task has
 * answered. init() gives each test a fresh 1000 by 700 window to act as the dialogs' parent, and
 * cleanup() destroys it with whatever is still attached. The theme and the compositing override
 * belong to the whole process, so the tests that change them set them back.
 */
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTextField.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Runs an awaitable to its end in the background and keeps its answer, so the
// test can drive the event loop itself and look at the answer when it comes.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await std::move(task);
}

// The counterpart of keep() for a task without a value: there is nothing to put in an optional, so
// a flag tells that it ended.
QCoro::Task<> keepDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    // The flag is set after the await, so it stays false while the task is suspended.
    co_await std::move(task);
    *done = true;
}

// Returns at the task's first suspension, usually with an empty slot. A task that ends without
// suspending has filled it already.
template <typename T>
std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    // The returned task is dropped on purpose. A QCoro task starts at once and goes on after its
    // Task object is destroyed, and the coroutine holds its own reference to out, so the slot
    // lives until both the test and the coroutine have let go of it.
    keep(std::move(task), out);
    return out;
}

// Finds a dialog the test was given no pointer to, such as the one ConfirmDialog::ask() opens
// itself. It returns the first visible match or null, and the order of top-level widgets is not
// fixed, so keep a single dialog of type D open when calling it.
template <typename D = AppDialog>
D *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Answers a save when the test says so: an empty text is "stored".
class SaveGate : public QObject
{
    Q_OBJECT
signals:
    // Emitted by the test itself. The save has to be waiting already, as a signal sent before the
    // co_await reaches nobody and the save would then wait for the next one.
    void answer(QString failure);
};

// A form whose primary button saves through AppDialog::saveAndClose, the store
// answering through a SaveGate.
class SavingDialog : public AppDialog
{
    Q_OBJECT
public:
    // The gate is borrowed and must outlive any save still waiting on it.
    SavingDialog(QWidget *parent, SaveGate *gate)
        : AppDialog(parent)
    {
        setTitle(QStringLiteral("Log New Expense"));
        setCloseButtonVisible(true);
        m_field = new AppTextField;
        m_field->setLabel(QStringLiteral("Expense Detail"));
        setContent(m_field);
        auto *cancel = addSecondaryButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancelAction"));
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
        m_save = addPrimaryButton(QStringLiteral("SAVE RECORD"));
        connect(m_save, &QAbstractButton::clicked, this, [this, gate] {
            // Counted before saveAndClose() runs, so the number tells how many clicks got through
            // the button, whatever became of the save.
            ++saves;
            saveAndClose(m_save, [gate]() -> QCoro::Task<SaveOutcome> {
                // The captured gate is read before the coroutine first suspends. After the resume
                // only the local failure is used, so the body does not depend on the lambda object
                // still being there; keep it so when adding code below the co_await.
                const QString failure = co_await qCoro(gate, &SaveGate::answer);
                // A default SaveOutcome means stored; one built from a text is a refusal with that
                // text as its reason.
                co_return failure.isEmpty() ? SaveOutcome() : SaveOutcome(failure);
            });
        });
    }
    AppTextField *field() const { return m_field; }
    DialogPrimaryButton *saveButton() const { return m_save; }
    int saves = 0;

private:
    AppTextField *m_field;
    DialogPrimaryButton *m_save;
};

} // namespace

class TestAppDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // Builds a dialog that is not yet open, with one button for each result: closeAction rejects
    // and addAction accepts. The tests find the buttons by these object names. The dialog is a
    // child of window, and closing it does not delete it, so a test deletes it at its end or lets
    // the window take it along.
    AppDialog *makeDialog(const QString &title = QStringLiteral("Create New Table"))
    {
        auto *dialog = new AppDialog(window.get());
        dialog->setTitle(title);
        dialog->setContent(new QLabel(QStringLiteral("Body")));
        auto *close = dialog->addSecondaryButton(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("closeAction"));
        connect(close, &QAbstractButton::clicked, dialog, &QDialog::reject);
        auto *add = dialog->addPrimaryButton(QStringLiteral("Add Table"));
        add->setObjectName(QStringLiteral("addAction"));
        connect(add, &QAbstractButton::clicked, dialog, &QDialog::accept);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        // The tests close windows all the time; without this, closing the last one would ask the
        // application to quit in the middle of the run.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("The screen beneath")));
        window->show();
        // The window has to be on screen before a test compares geometry or sends clicks to a
        // dialog above it.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Also clears up after a failed check: QVERIFY and QCOMPARE return from the test at once,
    // skipping its delete, and the dialog left behind goes with its parent here.
    void cleanup() { window.reset(); }

    void openReturnsAtOnceAndResumesWithTheButtonsAnswer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("primary") << "addAction" << int(QDialog::Accepted);
        QTest::newRow("secondary") << "closeAction" << int(QDialog::Rejected);
    }
    void openReturnsAtOnceAndResumesWithTheButtonsAnswer()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QPointer<AppDialog> dialog = makeDialog();
        auto answer = start(dialog->openAndWait());
        // No nested loop: the call came back while the dialog is still open.
        QVERIFY(!answer->has_value());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);

        QTest::mouseClick(dialog->findChild<QAbstractButton *>(button), Qt::LeftButton);
        // The coroutine may resume on a later turn of the event loop, so the slot is polled while
        // events are processed.
        QTRY_VERIFY(answer->has_value());
        // The first star goes through the shared pointer, the second through the optional, which
        // is known to be filled by now.
        QCOMPARE(**answer, result);
        QVERIFY(!dialog->isVisible());
        delete dialog;
    }

    void coversTheWindowAndKeepsItsMargins()
    {
        AppDialog *dialog = makeDialog();
        dialog->setMaxWidth(420);
        auto answer = start(dialog->openAndWait());
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->geometry(), window->geometry());
        QCOMPARE(dialog->frame()->width(), 420);
        // The card is centred: (1000 - 420) / 2 puts its left edge at 290.
        QCOMPARE(dialog->frame()->x(), (window->width() - 420) / 2);

        // A narrow window keeps 24 px each side; a long content scrolls inside
        // the 32 px top and bottom gaps.
        auto *tall = new QWidget;
        // Far taller than any room the window leaves, so the card's height below is set by the
        // window and not by the content.
        tall->setMinimumHeight(2000);
        dialog->setContent(tall);
        window->resize(400, 600);
        QTRY_COMPARE(dialog->width(), 400);
        // 400 - 48 gives 352, less than the maximum of 420, so the margins decide the width now.
        // The height comes to 600 - 64 = 536 although the content asks for 2000.
        QTRY_COMPARE(dialog->frame()->width(), 400 - 2 * 24);
        QCOMPARE(dialog->frame()->height(), 600 - 2 * 32);
        dialog->reject();
        QTRY_VERIFY(answer->has_value());
        delete dialog;
    }

    // Where translucent windows show nothing behind them (X11 without a
    // compositing manager) the dialog paints a picture of the window under its
    // dim; elsewhere it paints the dim alone and the window shows through.
    void backdropDimsTheWindowEvenWithoutCompositing_data()
    {
        QTest::addColumn<bool>("composites");
        QTest::addColumn<QColor>("corner");
        // With compositing the grab holds the dim alone: black at alpha 138, with nothing of the
        // window mixed in.
        QTest::newRow("compositing") << true << QColor(0, 0, 0, 138);
        // Black at alpha 138 lets 255 - 138 = 117 parts of 255 through. Red 0xDD is 221, and 221 *
        // 117 / 255 gives 101; 0x22 is 34 and gives 15. The result is opaque.
        QTest::newRow("no compositing") << false << QColor(0xDD * 117 / 255, 0x22 * 117 / 255, 0x22 * 117 / 255);
    }
    void backdropDimsTheWindowEvenWithoutCompositing()
    {
        QFETCH(bool, composites);
        QFETCH(QColor, corner);
        QPalette palette = window->palette();
        // A strong red makes the window's share in the corner pixel easy to tell from plain black.
        palette.setColor(QPalette::Window, QColor(0xDD, 0x22, 0x22));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // Set before the dialog opens, so that it opens under the chosen mode whatever the machine
        // running the test can do.
        AppDialog::setCompositingForTesting(composites);
        AppDialog *dialog = makeDialog();
        auto answer = start(dialog->openAndWait());
        QTRY_VERIFY(dialog->isVisible());

        // The point (5, 5) lies in the margin outside the card, so the pixel is backdrop.
        const QColor seen = dialog->grab().toImage().pixelColor(5, 5);
        // The override is put back and the dialog closed before the colours are compared, so a
        // wrong colour fails this row without spoiling the next.
        AppDialog::setCompositingForTesting(std::nullopt);
        dialog->reject();
        QTRY_VERIFY(answer->has_value());
        delete dialog;
        // Each channel may be off by 2, which leaves room for rounding in the blend: an expected
        // red of 101 passes from 99 to 103.
        QVERIFY2(qAbs(seen.red() - corner.red()) <= 2 && qAbs(seen.green() - corner.green()) <= 2
                     && qAbs(seen.blue() - corner.blue()) <= 2 && qAbs(seen.alpha() - corner.alpha()) <= 2,
                 qPrintable(seen.name(QColor::HexArgb)));
    }

    void headerShowsTitleSubtitleAndOptionalCloseButton()
    {
        AppDialog *dialog = makeDialog(QStringLiteral("Canteen Inventory"));
        dialog->setSubtitle(QStringLiteral("Add items consumed during this session"));
        // Asks isHidden() and not isVisible(): before the dialog is shown every child counts as
        // not visible, so that check would pass even for a button that is switched on.
        QVERIFY(dialog->closeButton()->isHidden());
        dialog->setCloseButtonVisible(true);
        auto answer = start(dialog->openAndWait());
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Canteen Inventory"));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("dialogSubtitle"))->isVisible());
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // An empty slot reads as -1, which is neither Accepted (1) nor Rejected (0), so polling
        // before the answer compares unequal and does not touch an empty optional.
        QTRY_COMPARE(answer->value_or(-1), int(QDialog::Rejected));
        delete dialog;
    }

    // Crosses both ways out with both settings, as the tap and the Escape key reach the dialog by
    // different events.
    void tapOutsideAndEscapeFollowDismissible_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("escape");
        QTest::newRow("tap, dismissible") << true << false;
        QTest::newRow("tap, modal") << false << false;
        QTest::newRow("escape, dismissible") << true << true;
        QTest::newRow("escape, modal") << false << true;
    }
    void tapOutsideAndEscapeFollowDismissible()
    {
        QFETCH(bool, dismissible);
        QFETCH(bool, escape);
        AppDialog *dialog = makeDialog();
        dialog->setDismissible(dismissible);
        auto answer = start(dialog->openAndWait());
        QTRY_VERIFY(dialog->isVisible());
        // A tap on the card itself never closes.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->frame()->geometry().center());
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        // A fixed wait, because the modal rows expect that nothing happens and there is no
        // condition to poll for. It also gives the dismissible rows time to deliver their answer.
        QTest::qWait(50);
        QCOMPARE(answer->has_value(), dismissible);
        QCOMPARE(dialog->isVisible(), !dismissible);
        // A dialog that refused to be dismissed must still work: its own button closes it and its
        // answer arrives as usual.
        if (!dismissible) {
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("addAction")), Qt::LeftButton);
            QTRY_COMPARE(answer->value_or(-1), int(QDialog::Accepted));
        } else {
            QCOMPARE(**answer, int(QDialog::Rejected));
        }
        delete dialog;
    }

    void destroyedWhileOpenAnswersRejected()
    {
        AppDialog *dialog = makeDialog();
        auto answer = start(dialog->openAndWait());
        QTRY_VERIFY(dialog->isVisible());
        window.reset(); // takes the dialog with it
        // The dialog pointer dangles from here on, so only the slot is looked at. It is filled
        // even though the object whose answer was awaited is gone; without that, a caller would
        // wait forever.
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, int(QDialog::Rejected));
    }

    // While a save runs there is no way out of the dialog but its answer; a save
    // the store refused keeps the dialog open with what was typed and says why
    // over the buttons; the next save that is stored closes it.
    void aFailedSaveKeepsTheDialogOpenAndSaysWhy()
    {
        // On the stack and declared before the dialog, so it is there for both saves.
        SaveGate gate;
        QPointer<SavingDialog> dialog = new SavingDialog(window.get(), &gate);
        auto answer = start(dialog->openAndWait());
        QTRY_VERIFY(dialog->isVisible());
        dialog->field()->setText(QStringLiteral("Electricity Bill"));
        auto *cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("cancelAction"));

        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Checked without polling: the click handler runs straight through to the wait on the
        // gate, so the saving state has to be in place when mouseClick() returns. A gap here would
        // let a quick second click save twice.
        QVERIFY(dialog->isSaving());
        QVERIFY(dialog->saveButton()->isLoading());
        QVERIFY(!cancel->isEnabled());
        QVERIFY(!dialog->closeButton()->isEnabled());
        // Tries Escape, the backdrop and a second click on the save button in turn. The count
        // staying at 1 shows that the last of them did not reach the handler.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // the backdrop
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->saves, 1);
        QVERIFY(dialog->isVisible());
        QVERIFY(!answer->has_value());

        emit gate.answer(QStringLiteral("this computer's database refused it (disk full)"));
        // Emitting the signal lets the waiting save go on; the end of the saving state is polled,
        // as it may come on a later turn of the loop.
        QTRY_VERIFY(!dialog->isSaving());
        QVERIFY(dialog->isVisible());
        QVERIFY(!answer->has_value());
        // The store's reason is passed on word for word, with "Not saved: " put in front by the
        // dialog.
        QCOMPARE(dialog->saveFailure(), QStringLiteral("Not saved: this computer's database refused it (disk full)"));
        auto *shown = dialog->findChild<QLabel *>(QStringLiteral("dialogSaveFailureText"));
        QVERIFY(shown && shown->isVisible());
        // The card grew to the message: it is whole, over the buttons.
        const QRect inFrame(shown->mapTo(dialog->frame(), QPoint(0, 0)), shown->size());
        QVERIFY(dialog->frame()->rect().contains(inFrame));
        QCOMPARE(dialog->field()->text(), QStringLiteral("Electricity Bill"));
        // Everything the save had locked has to be free again, or the user would be stuck in a
        // dialog that can neither retry nor close.
        QVERIFY(!dialog->saveButton()->isLoading());
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(cancel->isEnabled());
        QVERIFY(dialog->closeButton()->isEnabled());
        QVERIFY(dialog->isDismissible());
        QTest::qWait(50);
        QVERIFY(saveShot(window.get(), QStringLiteral("theme/app-dialog-save-failed.png")));

        // Tried again: the message goes while it saves; stored, the dialog closes.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QCOMPARE(dialog->saveFailure(), QString());
        emit gate.answer(QString());
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, int(QDialog::Accepted));
        // One refused save and one stored save; the click made during the first is not among them.
        QCOMPARE(dialog->saves, 2);
        delete dialog;
    }

    // Loading must give back the enabled state it found, not simply enable the button. The first
    // round starts enabled and ends enabled; the second starts disabled and must end disabled,
    // which a plain setEnabled(true) on leaving would get wrong.
    void loadingPrimaryButtonIsDisabledThenRestored()
    {
        DialogPrimaryButton button(QStringLiteral("Add Table"));
        QVERIFY(button.isEnabled());
        button.setLoading(true);
        QVERIFY(!button.isEnabled());
        button.setLoading(false);
        QVERIFY(button.isEnabled());
        button.setEnabled(false);
        button.setLoading(true);
        button.setLoading(false);
        QVERIFY(!button.isEnabled()); // it was disabled before loading
        QVERIFY(button.minimumSizeHint().height() >= 42);
    }

    void confirmAnswersTrueFalseAndDismissed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirm") << "confirmAccept" << true;
        QTest::newRow("cancel") << "confirmCancel" << false;
        // Dismissing counts as a no: the caller gets false, just as from the cancel button, and
        // cannot tell the two apart.
        QTest::newRow("tap outside") << "" << false;
    }
    void confirmAnswersTrueFalseAndDismissed()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        auto result = start(
            ConfirmDialog::ask(window.get(), QStringLiteral("Delete Member?"),
                               QStringLiteral("Remove \"Ali\" from the directory?\nThis action cannot be undone."),
                               QStringLiteral("Delete"), QStringLiteral("Cancel"), true, AppIcons::Name::Trash));
        // ask() gives back a task and not the dialog, so the dialog is looked up among the visible
        // windows.
        QTRY_VERIFY(shownDialog<ConfirmDialog>());
        ConfirmDialog *dialog = shownDialog<ConfirmDialog>();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Delete Member?"));
        QCOMPARE(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmAccept"))->text(),
                 QStringLiteral("Delete"));
        // The row without a button name clicks at (5, 5), on the backdrop and outside the card.
        if (action.isEmpty())
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(action), Qt::LeftButton);
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, answer);
        // The answer alone is not enough: the dialog must also have left the screen, or the next
        // row's lookup could find this one.
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
    }

    void alertResumesWhenClosed()
    {
        auto done = std::make_shared<bool>(false);
        // An alert has no value to answer with, so the test can see no more than that the task has
        // ended.
        keepDone(ConfirmDialog::alert(window.get(), QStringLiteral("Invalid PIN"),
                                      QStringLiteral("PIN must be exactly 4 digits (0-9).")),
                 done);
        QTRY_VERIFY(shownDialog<ConfirmDialog>());
        ConfirmDialog *dialog = shownDialog<ConfirmDialog>();
        // An alert offers one way on, so the cancel button must not exist at all, not merely be
        // hidden. Its label falls back to "OK" when the caller gives none.
        QVERIFY(!dialog->findChild<QAbstractButton *>(QStringLiteral("confirmCancel")));
        QCOMPARE(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmAccept"))->text(), QStringLiteral("OK"));
        // Still false with the dialog on screen, which shows that the task waits for the user.
        QVERIFY(!*done);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("confirmAccept")), Qt::LeftButton);
        QTRY_VERIFY(*done);
    }

    // Writes pictures for a person to look at. It checks that they were saved and that the dialogs
    // open and answer, not what the pictures show.
    void screenshots()
    {
        for (const bool dark : {false, true}) {
            // Applied before the dialogs of this pass are built, so they are made under the scheme
            // their file names carry.
            AppTheme::apply(*qApp, dark);
            const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            window->setAutoFillBackground(true);

            auto *dialog = new AppDialog(window.get());
            dialog->setTitle(QStringLiteral("Create New Table"));
            dialog->setSubtitle(QStringLiteral("Register a new unit in the lounge"));
            dialog->setCloseButtonVisible(true);
            dialog->setMaxWidth(480);
            dialog->setDismissible(false);
            auto *form = new QWidget;
            auto *layout = new QVBoxLayout(form);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(14);
            auto *name = new AppTextField;
            name->setLabel(QStringLiteral("Unit Name"));
            name->setHint(QStringLiteral("e.g. Table 05"));
            layout->addWidget(name);
            auto *timer = new AppTextField;
            timer->setLabel(QStringLiteral("Default Timer (Minutes)"));
            timer->setText(QStringLiteral("25"));
            layout->addWidget(timer);
            dialog->setContent(form);
            dialog->addSecondaryButton(QStringLiteral("Close"));
            dialog->addPrimaryButton(QStringLiteral("Add Table"));
            auto answer = start(dialog->openAndWait());
            QTRY_VERIFY(dialog->isVisible());
            // Gives layout and painting time to settle before the picture is taken.
            QTest::qWait(50);
            QVERIFY(saveShot(window.get(), QStringLiteral("theme/app-dialog-%1.png").arg(scheme)));
            // The dialog has one primary button, so the first match is the right one.
            dialog->findChildren<DialogPrimaryButton *>().first()->setLoading(true);
            QTest::qWait(300);
            QVERIFY(saveShot(dialog->frame(), QStringLiteral("theme/app-dialog-loading-%1.png").arg(scheme)));
            // Being not dismissible stops taps outside and the Escape key; a direct reject() still
            // closes the dialog.
            dialog->reject();
            QTRY_VERIFY(answer->has_value());
            delete dialog;

            auto confirm = start(ConfirmDialog::ask(
                window.get(), QStringLiteral("Delete Expense?"), QStringLiteral("This action cannot be undone."),
                QStringLiteral("DELETE"), QStringLiteral("Cancel"), true, AppIcons::Name::Trash));
            QTRY_VERIFY(shownDialog<ConfirmDialog>());
            QTest::qWait(50);
            QVERIFY(saveShot(window.get(), QStringLiteral("theme/confirm-dialog-%1.png").arg(scheme)));
            // Closed before the alert opens, since shownDialog() would otherwise be free to return
            // either of the two.
            shownDialog<ConfirmDialog>()->reject();
            QTRY_VERIFY(confirm->has_value());

            auto done = std::make_shared<bool>(false);
            keepDone(ConfirmDialog::alert(window.get(), QStringLiteral("Cannot Delete Table"),
                                          QStringLiteral("At least one table must exist in the club. Add another table "
                                                         "before deleting this one."),
                                          QStringLiteral("Got it"), AppIcons::Name::Block),
                     done);
            QTRY_VERIFY(shownDialog<ConfirmDialog>());
            QTest::qWait(50);
            QVERIFY(saveShot(window.get(), QStringLiteral("theme/alert-dialog-%1.png").arg(scheme)));
            shownDialog<ConfirmDialog>()->accept();
            QTRY_VERIFY(*done);
        }
        // The last pass left the dark theme on the whole application.
        AppTheme::apply(*qApp, false);
    }
};

// Creates the QApplication before any test runs, which initTestCase() relies on when it uses qApp.
// The moc include below is needed because classes with Q_OBJECT are defined in this source file
// itself.
QTEST_MAIN(TestAppDialog)
#include "tst_app_dialog.moc"
