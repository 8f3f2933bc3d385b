/*
 * Tests the dialog by itself and then the way to it from the running shell. The dialog cases use
 * show(), which starts present() as a coroutine, hands back the visible dialog and reports through
 * a shared flag when the wait has ended. The shell cases run a fake HTTP server, the update
 * service, its provider and a MainShell together, and wait in real time because the dialog follows
 * the answer with a delay. A replaced URL opener collects addresses in a list that init() empties,
 * so a case can tell what a download click opened.
 */
#include "app/AppRouteTable.h"
#include "app/MainWindow.h"
#include "core/Resources.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "core/theme/AppTheme.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "screens/shell/MainShell.h"
#include "providers/UpdateProvider.h"
#include "screens/StateObjects.h"
#include "services/AppUpdateService.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/update/AppUpdateDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// The defaults describe a complete update without notes. Leaving out the address or version gives
// a usable one, while passing std::nullopt gives an answer that lacks it, as
// missingPartsOfTheAnswer() needs.
AppUpdateInfo update(bool required, std::optional<QString> notes = std::nullopt,
                     std::optional<QString> url = QStringLiteral("https://downloads.example/tavrel-1.2.0.exe"),
                     std::optional<QString> version = QStringLiteral("1.2.0"))
{
    return {.available = true, .version = version, .downloadUrl = url, .releaseNotes = notes, .forceUpdate = required};
}

// Gives null when no dialog is visible, which the cases use both to expect one and to expect none.
AppUpdateDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<AppUpdateDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

QString labelText(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// The update announcement: its two forms, what its buttons do, and the shell's
// once-per-run check that opens it.
class TestAppUpdateDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MainWindow> window;
    // Filled by the opener that init() installs, in the order of the clicks.
    QList<QUrl> opened;

    void openWindow(int width = 1440)
    {
        window = std::make_unique<MainWindow>();
        window->resize(width, 900);
        window->show();
        // When this check fails it returns from this helper only: the case is marked as failed but
        // still runs on.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Opens the dialog the way the shell does and leaves it on screen; `finished`
    // turns true once the wait for it is over. It may outlive the test case.
    AppUpdateDialog *show(const AppUpdateInfo &info, std::shared_ptr<bool> finished = std::make_shared<bool>(false))
    {
        // The lambda captures nothing and takes its values as parameters on purpose. A coroutine
        // keeps copies of its parameters, while captures would live in this temporary lambda and
        // be gone after the statement. The shared flag likewise stays valid if the wait ends after
        // the case has returned.
        [](QWidget *parent, AppUpdateInfo info, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await AppUpdateDialog::present(parent, info);
            *done = true;
        }(window.get(), info, finished);
        // A QCoro task starts at once and runs up to its first wait, so an open dialog can already
        // be found here. The result is null if present() showed nothing.
        return shownDialog();
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        // Windows come and go from case to case; by default Qt would ask the application to quit
        // when the last one closes.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        opened.clear();
        // Keeps the download button from starting a browser. The answer true reports the address
        // as opened. The lambda holds a pointer to this object, so cleanup() takes it out again.
        AppUpdateDialog::setUrlOpenerForTesting([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }

    void cleanup()
    {
        // A required update cannot be dismissed, so its case ends with the dialog still open. It
        // is deleted directly, before the window it was presented over.
        if (AppUpdateDialog *d = shownDialog())
            delete d;
        window.reset();
        AppUpdateDialog::setUrlOpenerForTesting(nullptr);
        env.reset();
    }

    void optionalUpdate()
    {
        openWindow();
        auto finished = std::make_shared<bool>(false);
        // The notes have blanks in front and a line break at the end; the label checked below must
        // show them trimmed.
        AppUpdateDialog *dialog = show(update(false, QStringLiteral("  Faster table cards.\n")), finished);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "updateTitle"), QStringLiteral("Update Available"));
        QCOMPARE(labelText(dialog, "updateSubtitle"), QStringLiteral("Tavrel 1.2.0"));
        // The installed version is not part of the information passed in but comes from the
        // program. When that version changes, this text and the rows of the shell's check change
        // with it.
        QCOMPARE(labelText(dialog, "installedVersion"), QStringLiteral("1.1.0"));
        QCOMPARE(labelText(dialog, "newVersion"), QStringLiteral("1.2.0"));
        QCOMPARE(labelText(dialog, "releaseNotes"), QStringLiteral("Faster table cards."));
        // The two marks of an optional update: no warning, and a way to put it off.
        QVERIFY(!dialog->findChild<QLabel *>("requiredWarning"));
        QVERIFY(dialog->laterButton());

        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl("https://downloads.example/tavrel-1.2.0.exe")});
        // For an optional update, opening the address also closes the dialog and ends the wait.
        QTRY_VERIFY(*finished);
        QVERIFY(!shownDialog());
    }

    void optionalUpdateIsDismissed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("later") << "later";
        QTest::newRow("backdrop") << "backdrop";
        QTest::newRow("escape") << "escape";
    }
    void optionalUpdateIsDismissed()
    {
        QFETCH(QString, how);
        openWindow();
        auto finished = std::make_shared<bool>(false);
        AppUpdateDialog *dialog = show(update(false), finished);
        QVERIFY(dialog);
        // Each way out must end the wait without opening an address. The dialog reaches beyond its
        // card, so a click at (5, 5) in its corner lands on the backdrop.
        if (how == "later")
            QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
        else if (how == "backdrop")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(*finished);
        QVERIFY(opened.isEmpty());
    }

    void requiredUpdateCannotBeDismissed()
    {
        openWindow();
        auto finished = std::make_shared<bool>(false);
        AppUpdateDialog *dialog = show(update(true), finished);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "updateTitle"), QStringLiteral("Required Update"));
        QCOMPARE(labelText(dialog, "requiredWarning"),
                 QStringLiteral("This update is required to continue using the app."));
        // laterButton() is null in this form. The search below also rules out a secondary button
        // under another name.
        QVERIFY(!dialog->laterButton());
        QVERIFY(!dialog->findChild<DialogSecondaryButton *>());

        // Tries the same ways out as the optional form, then the download. Only the download may
        // have an effect: it opens the address but leaves the dialog in place.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        // That something does not happen cannot be waited for, so the event loop gets 50 ms in
        // which a wrong close would show up.
        QTest::qWait(50);
        QCOMPARE(opened.size(), 1);
        QVERIFY(!*finished);
        QCOMPARE(shownDialog(), dialog);
    }

    void missingPartsOfTheAnswer()
    {
        openWindow();
        auto finished = std::make_shared<bool>(false);
        // Everything optional is missing: the notes are only blanks, and there is neither an
        // address nor a version. The version then shows as a dash, and the heading for the notes
        // is left out.
        AppUpdateDialog *dialog = show(update(false, QStringLiteral("   "), std::nullopt, std::nullopt), finished);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "newVersion"), QStringLiteral("—"));
        QVERIFY(!dialog->findChild<QLabel *>("whatsNewHeading"));
        // No address: nothing is opened, and the dialog simply closes.
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(*finished);
        QVERIFY(opened.isEmpty());
    }

    void nothingAvailableShowsNothing()
    {
        openWindow();
        auto finished = std::make_shared<bool>(false);
        show(AppUpdateInfo::none(), finished);
        // Checked without running the event loop: with nothing available, present() must finish
        // before its first wait.
        QVERIFY(*finished);
        QVERIFY(!shownDialog());
    }

    // ── The shell's check ──

    void shellShowsTheDialogOncePerRun_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("dialog");
        // Compared with the installed 1.1.0: 1.1.1 is newer and opens the dialog, while an equal
        // version does not.
        QTest::newRow("newer") << "1.1.1" << true;
        QTest::newRow("same") << "1.1.0" << false;
    }
    void shellShowsTheDialogOncePerRun()
    {
        QFETCH(QString, published);
        QFETCH(bool, dialog);
        FakeHttpServer fake;
        // Set up before the shell exists, so that its check reaches this server and finds the
        // answer ready.
        fake.useAsService();
        fake.on("GET", "/api/updates/latest",
                FakeResponse::json(200, {{"status", true}, {"data", QJsonObject{{"version", published}}}}));
        // The run's one: every shell of the run asks it.
        AppUpdateService service;
        UpdateProvider updates(service);
        // Both shells of this case receive the same provider, and that shared object is what can
        // remember that the check was made.
        const StateObjects state{.updates = &updates};

        openWindow();
        auto *nav = new Navigator(AppRouteTable(state).builder());
        window->setCentralWidget(nav);
        nav->push(AppRoutes::dashboard, new MainShell(MainShell::DashboardPage, state));
        QVERIFY(fake.waitForRequests(1));
        // Not at once: 800 ms after the answer.
        QTest::qWait(300);
        QVERIFY(!shownDialog());
        if (dialog) {
            // About 500 ms of the delay are still left; the waiting macro allows far more than
            // that.
            QTRY_VERIFY(shownDialog());
            QCOMPARE(labelText(shownDialog(), "updateTitle"), QStringLiteral("Update Available"));
            QTest::mouseClick(shownDialog()->laterButton(), Qt::LeftButton);
            QTRY_VERIFY(!shownDialog());
        } else {
            // Together with the 300 ms above this makes 1200 ms, well past the 800 ms after which
            // a dialog would have come.
            QTest::qWait(900);
            QVERIFY(!shownDialog());
        }
        // Another shell in the same run does not ask again.
        nav->push(AppRoutes::monitoring, new MainShell(MainShell::MonitoringPage, state));
        // Longer than the delay again, so a second dialog would have appeared by now. The request
        // count shows that the new shell did not even ask.
        QTest::qWait(1000);
        QCOMPARE(fake.requests().size(), 1);
        QVERIFY(!shownDialog());
    }

    void shellGoneBeforeTheAnswerShowsNothing()
    {
        FakeHttpServer fake;
        fake.useAsService();
        // 2.0.0 is newer than the installed version, so a shell that stayed would show the dialog.
        // Without that the case would prove nothing.
        fake.on("GET", "/api/updates/latest",
                FakeResponse::json(200, {{"status", true}, {"data", QJsonObject{{"version", "2.0.0"}}}}));
        AppUpdateService service;
        UpdateProvider updates(service);
        const StateObjects state{.updates = &updates};
        openWindow();
        auto *nav = new Navigator(AppRouteTable(state).builder());
        window->setCentralWidget(nav);
        nav->push(AppRoutes::dashboard, new MainShell(MainShell::DashboardPage, state));
        QVERIFY(fake.waitForRequests(1));
        // Takes the shell away once the request has reached the server, so whatever is still
        // pending must cope with its absence.
        nav->pushNamedAndRemoveAll(AppRoutes::welcome);
        QTest::qWait(1200);
        QVERIFY(!shownDialog());
    }

    // ── Looks ──

    void render_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("name");
        // Gives four rows, such as update_optional_1440 and update_required_800; the name is also
        // the picture's file name. 800 is the narrowest width the main window allows.
        for (const int width : {1440, 800}) {
            QTest::addRow("optional %d", width) << width << false << QStringLiteral("update_optional_%1").arg(width);
            QTest::addRow("required %d", width) << width << true << QStringLiteral("update_required_%1").arg(width);
        }
    }
    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, required);
        QFETCH(QString, name);
        openWindow(width);
        // Gives the window some content beneath the dialog. The window owns its central widget and
        // deletes it.
        window->setCentralWidget(new QLabel(QStringLiteral("The dashboard beneath")));
        AppUpdateDialog *dialog = show(update(
            required,
            QStringLiteral(
                "• Table cards show the running total\n• Receipts print the club's logo\n• Faster sync on slow lines")));
        QVERIFY(dialog);
        QTest::qWait(50);
        QVERIFY(saveShot(window.get(), QStringLiteral("shell/%1.png").arg(name)));
    }
};

QTEST_MAIN(TestAppUpdateDialog)
#include "tst_app_update_dialog.moc"
