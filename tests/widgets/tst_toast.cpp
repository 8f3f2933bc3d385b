/*
 * Runs Toast against a real, shown window that is built afresh for each test. A test hands
 * Toast::show() some widget, then checks the returned toast or asks the static Toast::current()
 * and Toast::currentText() what is up. Since that state outlives a single window, cleanup()
 * dismisses the toast before it destroys the window. The checks cover position, replacement,
 * expiry and display over a dialog, and end with pictures in both themes.
 */
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "widgets/AppDialog.h"
#include "widgets/Toast.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

class TestToast : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Owned by the window through its panel, so it dangles from cleanup() until the next init().
    QLineEdit *deepWidget = nullptr;

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        // cleanup() closes the only window after each test, which would otherwise ask the
        // application to quit.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto *layout = new QVBoxLayout(window.get());
        auto *panel = new QWidget;
        // Two levels below the window, so a toast parented to the window proves that show()
        // climbed up from the widget it got.
        deepWidget = new QLineEdit(panel);
        layout->addWidget(panel);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        Toast::dismiss();
        window.reset();
    }

    void showsAtTheBottomCentreOfTheWindow()
    {
        QWidget *toast = Toast::show(deepWidget, QStringLiteral("Password updated successfully"));
        QCOMPARE(toast->parentWidget(), window.get());
        QVERIFY(toast->isVisible());
        QCOMPARE(Toast::currentText(), QStringLiteral("Password updated successfully"));
        // QRect::bottom() is top + height - 1, hence the + 1: in the 600 high window the toast's
        // lower edge must lie at 584.
        QCOMPARE(toast->geometry().bottom() + 1, window->height() - 16);
        QVERIFY(qAbs(toast->geometry().center().x() - window->width() / 2) <= 1);

        window->resize(700, 500); // follows the window
        QTRY_COMPARE(toast->geometry().bottom() + 1, 500 - 16);
    }

    void aNewMessageReplacesTheOldOne()
    {
        // The QPointer turns null once the toast is deleted. With 4000 ms neither toast can expire
        // during the checks.
        QPointer<QWidget> first = Toast::show(deepWidget, QStringLiteral("Syncing..."), Toast::Kind::Info, 4000);
        QWidget *second = Toast::show(window.get(), QStringLiteral("Delete failed"), Toast::Kind::Error, 4000);
        // The old toast may still await deletion here, but it must be hidden already.
        QVERIFY(!first || !first->isVisible());
        QTRY_VERIFY(!first);
        QCOMPARE(Toast::current(), second);
        QCOMPARE(Toast::currentText(), QStringLiteral("Delete failed"));
        int shown = 0;
        for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
            shown += w->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);
    }

    void goesAwayAfterItsTime()
    {
        QPointer<QWidget> toast = Toast::show(deepWidget, QStringLiteral("Saved"), Toast::Kind::Success, 150);
        QTest::qWait(60);
        QVERIFY(Toast::current());
        QTRY_VERIFY_WITH_TIMEOUT(!Toast::current(), 2000);
        QTRY_VERIFY(!toast);
        QCOMPARE(Toast::currentText(), QString());
    }

    void replacedMessageDoesNotCutTheNewOneShort()
    {
        Toast::show(deepWidget, QStringLiteral("first"), Toast::Kind::Info, 100);
        Toast::show(deepWidget, QStringLiteral("second"), Toast::Kind::Info, 1000);
        // 300 ms lies between the two times, 100 and 1000, so a timer left over from the first
        // toast would have fired by now.
        QTest::qWait(300); // past the first one's time
        QCOMPARE(Toast::currentText(), QStringLiteral("second"));
    }

    void overAnOpenDialogItShowsAboveIt()
    {
        auto *dialog = new AppDialog(window.get());
        dialog->setTitle(QStringLiteral("Confirm Amount"));
        auto *field = new QLineEdit;
        dialog->setContent(field);
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        QWidget *toast = Toast::show(field, QStringLiteral("Amount must be greater than 0 to print receipt."),
                                     Toast::Kind::Error);
        // The field's top-level window is the dialog, so the toast belongs there and its position
        // is measured against the dialog's height.
        QCOMPARE(toast->window(), dialog);
        QCOMPARE(toast->geometry().bottom() + 1, dialog->height() - 16);
        QTest::qWait(50);
        QVERIFY(saveShot(window.get(), QStringLiteral("theme/toast-over-dialog.png")));
        dialog->reject();
        delete dialog;
    }

    void screenshots()
    {
        const QList<std::pair<Toast::Kind, QString>> kinds = {
            {Toast::Kind::Info, QStringLiteral("info")},
            {Toast::Kind::Success, QStringLiteral("success")},
            {Toast::Kind::Error, QStringLiteral("error")},
            {Toast::Kind::Warning, QStringLiteral("warning")},
        };
        // Two themes by four kinds give eight pictures, such as toast-info-light.png.
        for (const bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark);
            window->setAutoFillBackground(true);
            for (const auto &[kind, name] : kinds) {
                Toast::show(deepWidget,
                            QStringLiteral("Active game running.\nPlease end all sessions before closing app."), kind);
                QVERIFY(
                    saveShot(window.get(), QStringLiteral("theme/toast-%1-%2.png")
                                               .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
        // The theme is application-wide, so the light one is put back for whatever runs next.
        AppTheme::apply(*qApp, false);
    }
};

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
