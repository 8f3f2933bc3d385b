// Every text a person sees goes through a translation. The screens are built
// under a translation that marks every text it is asked for; a shown text without
// the mark would stay English in any other language. What counts as data (names,
// amounts, dates) and may show unmarked is written down at unmarkedPart().

#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/Clock.h"
#include "core/Resources.h"
#include "core/network/ConnectivityService.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/DashboardTab.h"
#include "core/routes/Navigator.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/PseudoTranslation.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "providers/ExpenseProvider.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "screens/dashboard/DashboardTabs.h"
#include "screens/dashboard/tabs/settings/SecurityDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QCoroTask>
#include <QTest>

#include <memory>

// Most tests follow one path: startRoot() builds the application, fillClub() adds data where a
// screen needs it, the navigator or a button press opens the screen, and expectAllMarked() scans
// the visible windows. rule() stands apart and feeds strings straight to unmarkedPart(), so a
// failure there points at the rule and not at a screen.
class TestTranslations : public QObject
{
    Q_OBJECT

    MarkingTranslator translator;
    // Declared in the order they are built. Should cleanup() not run, destruction in reverse still
    // takes the root before its window and the environment last.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeHttpServer> fake;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MyApp> root;

    // Must run before nav(), fillClub() or any provider is used, since they all go through `root`.
    // The session is settled before MyApp is built, so the application starts out signed in or
    // signed out and doesn't change under the test.
    void startRoot(bool signedIn, int width)
    {
        QCoro::waitFor(SessionManager::instance().init());
        // The user's name is Greek and the address is an e-mail, both of which rule_data() lists
        // as data that may show unmarked.
        if (signedIn)
            QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"),
                                                                  QStringLiteral("admin"), QStringLiteral("tok"), 9,
                                                                  QStringLiteral("Ιδιοκτήτης")));
        window = std::make_unique<MainWindow>();
        window->resize(width, 900);
        root = std::make_unique<MyApp>(window.get());
        root->build();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // A club with something on every screen; every name in Greek (see unmarkedPart()).
    void fillClub()
    {
        root->tableProvider()->addTable(QStringLiteral("Τραπέζι"), 25);
        root->tableProvider()->addTable(QStringLiteral("Γωνία"), 30);
        root->pricelistProvider()->addPricelist(QStringLiteral("Σνούκερ"), QStringLiteral("fixed"), 300);
        root->memberProvider()->addMember(QStringLiteral("Αλέξης"), QStringLiteral("03001234567"));
        root->productProvider()->addProduct(QStringLiteral("Ποτά"), QStringLiteral("Νερό"), 12, 60);
        // The date is the day the clock is set to in init(), so the expense counts as today's.
        root->expenseProvider()->addExpense(QStringLiteral("2025-03-07"), QStringLiteral("Ρεύμα"), 1500);
    }

    Navigator *nav() { return root->rootNavigator(); }

    // The first table card shown on the live screen.
    QWidget *firstCard() const
    {
        // The pattern is anchored at both ends: tableCard_3 matches, a child named
        // tableCard_3_title would not. The result is null when no card is visible, so callers
        // check it.
        const auto cards = window->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^tableCard_\\d+$")));
        for (QWidget *card : cards)
            if (card->isVisible())
                return card;
        return nullptr;
    }

    // The visible button of that name under `place` (the first, in creation order).
    static void pressButton(QWidget *place, const QString &name)
    {
        // Hidden buttons of the same name are passed over. A failure in here ends only this
        // function, so a caller that must not go on asks QTest::currentTestFailed() afterwards.
        for (auto *b : place->findChildren<QAbstractButton *>(name))
            if (b->isVisible()) {
                // A disabled button would ignore the click, and the test would fail later with a
                // less telling message.
                QVERIFY2(b->isEnabled(), qPrintable(name + " is disabled"));
                // mouseClick() aims at the widget's centre, which means nothing until the button
                // has a size.
                QTRY_VERIFY(!b->size().isEmpty()); // laid out
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable("no visible button " + name));
    }

    // Rejects every open dialog and lets the code that awaits them run on, before
    // the window under them goes.
    static void closeDialogs()
    {
        // Rejecting one dialog can uncover or open another, so the list is read again each round.
        // The limit of five keeps a dialog that refuses to close from hanging the run.
        for (int round = 0; round < 5 && !shownDialogs().isEmpty(); ++round) {
            for (QDialog *d : shownDialogs())
                d->reject();
            QTest::qWait(50);
        }
        // One more turn of the event loop, for code that resumes only after the last dialog has
        // gone.
        QTest::qWait(50);
    }

    static bool hasVisibleButton(QWidget *place, const QString &name)
    {
        for (auto *b : place->findChildren<QAbstractButton *>(name))
            if (b->isVisible())
                return true;
        return false;
    }

    // A QDialog with a parent is still a top-level window, so dialogs opened over the main window
    // are found here too.
    static QList<QDialog *> shownDialogs()
    {
        QList<QDialog *> shown;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible())
                shown << d;
        return shown;
    }
    // A shown dialog that is not one of `before`.
    static QDialog *newDialog(const QList<QDialog *> &before)
    {
        // With an empty list this returns any shown dialog; with {dialog} it returns only one
        // opened besides it. Null means none yet, which lets callers poll it.
        for (QDialog *d : shownDialogs())
            if (!before.contains(d))
                return d;
        return nullptr;
    }

    // Takes in every visible top-level widget, so a dialog and the screen beneath it are checked
    // together.
    QList<QWidget *> shownWindows() const
    {
        QList<QWidget *> windows;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                windows << top;
        return windows;
    }

    void expectAllMarked(const QString &shot)
    {
        // Gives the screen time to settle. The picture is then saved ahead of the check, so it
        // exists for a failing screen as well.
        QTest::qWait(50);
        saveShot(window.get(), QStringLiteral("translations/%1.png").arg(shot));
        // The failure message lists all unmarked texts at once, one to a line, not just the first.
        const QStringList unmarked = unmarkedTexts(shownWindows());
        if (!unmarked.isEmpty())
            QFAIL(qPrintable(QStringLiteral("texts shown without a translation:\n  ") + unmarked.join("\n  ")));
    }

private slots:
    void initTestCase()
    {
        resources::init();
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        qApp->setQuitOnLastWindowClosed(false);
        // Installed before any screen is built, because a text is translated at the moment tr() is
        // called.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Proves that the marks really arrive. Without them each screen test would report its
        // texts as untranslated.
        QVERIFY(tr("Save").startsWith(MarkingTranslator::open));
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        // The database file lies inside the environment's folder, so `env` has to exist first, and
        // cleanup() resets the database before it drops `env`.
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        fake = std::make_unique<FakeHttpServer>();
        fake->useAsService();
        ConnectivityService::instance().setOverrideForTesting(false);
        // A fixed moment, 7 March 2025 at 21:05, keeps dates and times in the pictures the same
        // from run to run.
        Clock::set(QDateTime(QDate(2025, 3, 7), QTime(21, 5, 0)));
    }
    void cleanup()
    {
        // The root holds a pointer to the window, so it goes first.
        root.reset();
        window.reset();
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        fake.reset();
        Clock::reset();
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    // The rule itself: marked texts and data pass, a program's own word does not.
    void rule_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("passes");
        const QString o = MarkingTranslator::open, c = MarkingTranslator::close;
        QTest::newRow("marked") << o + "Save" + c << true;
        QTest::newRow("marked with data") << o + "Total: Rs 300" + c << true;
        // Marks nest when one translated text is filled into another. The inner close mark must
        // not end the outer text, or the last mark would be left over.
        QTest::newRow("marked inside marked") << o + "Paid " + o + "Cash" + c + c << true;
        // Eliding cuts off the close mark, so an open mark alone covers the text up to its end.
        QTest::newRow("elided mark") << o + "A long te…" << true;
        QTest::newRow("amount") << "Rs 1,500" << true;
        QTest::newRow("clock and date") << "07 Mar 2025 | 09:05 PM" << true;
        QTest::newRow("duration") << "2h 5m" << true;
        QTest::newRow("typed name") << "Τραπέζι 1" << true;
        QTest::newRow("e-mail") << "owner@club.pk" << true;
        QTest::newRow("plain word") << "Save" << false;
        QTest::newRow("word beside a mark") << o + "Paid" + c + " by cash" << false;
        // Contrast with "2h 5m" above: single unit letters pass, but "min" is a word and needs a
        // translation.
        QTest::newRow("unit word") << "25 min" << false;
    }
    void rule()
    {
        QFETCH(QString, shown);
        QFETCH(bool, passes);
        QCOMPARE(unmarkedPart(shown).isEmpty(), passes);
    }

    void signInScreens_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("width");
        // Four routes at two widths make eight rows. The width is part of the row name, which
        // keeps the names distinct.
        for (int width : {1400, 800}) {
            const QByteArray w = QByteArray::number(width);
            QTest::newRow("welcome " + w) << AppRoutes::welcome << width;
            QTest::newRow("login " + w) << AppRoutes::login << width;
            QTest::newRow("signup " + w) << AppRoutes::signup << width;
            QTest::newRow("forgot password " + w) << AppRoutes::forgotPassword << width;
        }
    }
    void signInScreens()
    {
        QFETCH(QString, route);
        QFETCH(int, width);
        startRoot(false, width);
        // The welcome row is checked as startRoot() leaves it, without a push.
        if (route != AppRoutes::welcome)
            QVERIFY(nav()->pushNamed(route));
        // mid(1) drops the route's first character, since a leading slash would end up inside the
        // file name.
        expectAllMarked(QStringLiteral("%1-%2").arg(route.mid(1), QString::number(width)));
    }

    void dashboardTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("width");
        // The rows follow dashboardTabCount(), so a tab added there is tested without a change
        // here. The leading :: is needed because this class has a slot called dashboardTabs() that
        // hides the global function.
        for (int width : {1400, 800})
            for (int tab = 0; tab < dashboardTabCount(); ++tab)
                QTest::newRow(
                    QStringLiteral("%1 %2").arg(::dashboardTabs().at(tab).label).arg(width).toUtf8().constData())
                    << tab << width;
    }
    void dashboardTabs()
    {
        QFETCH(int, tab);
        QFETCH(int, width);
        startRoot(true, width);
        fillClub();
        // The tab index travels as a route argument, so the dashboard opens on that tab and no tab
        // button has to be pressed.
        QVERIFY(nav()->pushNamed(AppRoutes::dashboard, {{QStringLiteral("initialTab"), tab}}));
        expectAllMarked(QStringLiteral("tab%1-%2").arg(tab).arg(width));
    }

    void liveScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 800;
    }
    void liveScreen()
    {
        QFETCH(int, width);
        startRoot(true, width);
        fillClub();
        QVERIFY(nav()->pushNamed(AppRoutes::monitoring));
        // One table running beside an idle one.
        QWidget *card = firstCard();
        QVERIFY(card);
        pressButton(card, QStringLiteral("startButton"));
        // Polled, because the card may switch to its running content some time after the click.
        QTRY_VERIFY(card->findChild<QWidget *>(QStringLiteral("runningContent"))->isVisible());
        expectAllMarked(QStringLiteral("monitoring-%1").arg(width));
    }

    // The dialogs, each opened the way a user opens it: `button` on the live screen
    // (on the first table's card, after starting its game when `running`) or on a
    // dashboard tab; `then` pressed in that dialog opens the next one.
    void dialogs_data()
    {
        QTest::addColumn<int>("tab"); // -1: the live screen
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("buttons"); // the first on the card or tab, the rest anywhere on the window
        QTest::addColumn<QString>("then");
        // Fixes the tab at -1 for the live screen. An empty `then` means that the first dialog is
        // the one to check.
        const auto live = [](const char *name, bool running, QStringList buttons, const char *then = "") {
            QTest::newRow(name) << -1 << running << buttons << QString::fromLatin1(then);
        };
        live("create table", false, {"registerChip"});
        live("shortcuts", false, {"shortcutsChip"});
        live("table history", false, {"historyButton"});
        live("session games", true, {"sessionGamesPill"});
        live("add game", true, {"addGamePill"});
        live("canteen", true, {"inventoryButton"});
        live("members", true, {"membersButton"});
        live("confirm amount", true, {"stopButton", "printButton"});
        // The longest path: start the game, press stopButton on the card, printButton on the
        // window, then proceedButton in the dialog that opens. The row above stops at that first
        // dialog.
        live("receipt", true, {"stopButton", "printButton"}, "proceedButton");
        // These rows share the name addButton. dialogs() looks for it under the current screen
        // only, so the opened tab decides which one is pressed.
        const auto tab = [](const char *name, DashboardTab tab, const char *button) {
            QTest::newRow(name) << int(tab) << false << QStringList{QString::fromLatin1(button)} << QString();
        };
        tab("new table", DashboardTab::TableControl, "addButton");
        tab("new member", DashboardTab::Members, "addButton");
        tab("new product", DashboardTab::CanteenInventory, "addButton");
        tab("new expense", DashboardTab::ExpenseTracker, "addButton");
        tab("new pricing rule", DashboardTab::PricingRules, "addButton");
    }
    void dialogs()
    {
        QFETCH(int, tab);
        QFETCH(bool, running);
        QFETCH(QStringList, buttons);
        QFETCH(QString, then);
        startRoot(true, 1400);
        fillClub();
        QWidget *place = nullptr;
        if (tab < 0) {
            QVERIFY(nav()->pushNamed(AppRoutes::monitoring));
            place = firstCard();
            QVERIFY(place);
            if (running) {
                pressButton(place, QStringLiteral("startButton"));
                // pressButton() can only return from itself on failure, so the test has to stop
                // here on its own.
                if (QTest::currentTestFailed())
                    return;
                QTRY_VERIFY(place->findChild<QWidget *>(QStringLiteral("runningContent"))->isVisible());
            }
            // The chips are looked for on the whole window, not on a table card. The name's ending
            // decides this, so a new button outside the cards needs that ending or a case of its
            // own.
            if (buttons.first().endsWith(QLatin1String("Chip")))
                place = window.get();
        } else {
            QVERIFY(nav()->pushNamed(AppRoutes::dashboard, {{QStringLiteral("initialTab"), tab}}));
            place = nav()->currentScreen();
        }
        QVERIFY(place);
        for (const QString &button : buttons) {
            // Later buttons may appear only once the one before has been pressed, so they are
            // waited for. The first is recognised by name, so a list must not repeat its first
            // entry.
            if (button != buttons.first())
                QTRY_VERIFY(hasVisibleButton(window.get(), button));
            pressButton(button == buttons.first() ? place : window.get(), button);
            if (QTest::currentTestFailed())
                return;
        }
        QDialog *dialog = nullptr;
        // The assignment runs again on each poll, so `dialog` ends up holding the first one found.
        QTRY_VERIFY((dialog = newDialog({})));
        if (!then.isEmpty()) {
            pressButton(dialog, then);
            if (QTest::currentTestFailed())
                return;
            // The first dialog is excluded, so if it stays open it can't pass for the one that
            // `then` should bring up.
            QTRY_VERIFY(newDialog({dialog}));
        }
        // The row's name becomes the file name: "create table" is saved as
        // dialog-create-table.png.
        expectAllMarked(
            QStringLiteral("dialog-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        // Reached even when the check above fails, since QFAIL returns only from
        // expectAllMarked().
        closeDialogs();
    }

    // The security dialogs open over a loaded settings page; they are opened here
    // the way the page opens them.
    void securityDialogs_data()
    {
        QTest::addColumn<bool>("pin");
        QTest::newRow("password") << false;
        QTest::newRow("pin") << true;
    }
    void securityDialogs()
    {
        QFETCH(bool, pin);
        startRoot(true, 1400);
        // No route is pushed: the dialog opens over whatever screen a signed-in start shows.
        QWidget *parent = nav()->currentScreen();
        if (pin)
            UpdatePinDialog::present(parent, root->settingsProvider());
        else
            UpdatePasswordDialog::present(parent, root->settingsProvider());
        QTRY_VERIFY(newDialog({}));
        expectAllMarked(pin ? QStringLiteral("dialog-pin") : QStringLiteral("dialog-password"));
        closeDialogs();
    }

    void pinScreen()
    {
        // Signed in first, so the PIN screen is built with a session in place.
        startRoot(true, 1400);
        QVERIFY(nav()->pushNamed(AppRoutes::pinVerification));
        expectAllMarked(QStringLiteral("pin"));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
