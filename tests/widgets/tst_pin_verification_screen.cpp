/*
 * Tests the PIN lock screen inside a MainWindow with a Navigator, along with the gate,
 * checkAndShow(), that decides whether the lock is shown and reports its answer. init() gives each
 * test its own database file, a saved session and fresh settings; a test then stores a PIN or
 * changes a setting before it opens the window. Input goes in as mouse clicks on the keypad
 * through press(), and results are read from the slots, the error label, the route stack and the
 * finished signal. Some tests replace the check with setPinCheck(), while others go through the
 * stored hash.
 */
#include "app/AppRouteTable.h"
#include "app/MainWindow.h"
#include "core/Clock.h"
#include "core/Resources.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "core/theme/AppTheme.h"
#include "database/dao/UserPinDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/db/PinHash.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "providers/SettingsProvider.h"
#include "screens/pin_lock/PinSlot.h"
#include "screens/pin_lock/PinVerificationScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Waits for the task and stores its answer. Both parameters are taken by value so that they live
// in the coroutine's frame; the caller has moved on by the time the answer comes, and a reference
// could point to nothing.
QCoro::Task<> keep(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> out)
{
    *out = co_await std::move(task);
}

// Starts a task without blocking and returns the place where its answer will appear. An empty
// optional means no answer yet, which is different from an answer of false. In **answer the first
// star opens the shared pointer and the second the optional.
std::shared_ptr<std::optional<bool>> start(QCoro::Task<bool> task)
{
    auto out = std::make_shared<std::optional<bool>>();
    // The task runs at once up to its first wait, so the lock screen can already be on the route
    // stack when start() returns.
    keep(std::move(task), out);
    return out;
}

// Four digits, to fit the four slots the screen shows when no other PIN length is stored.
const QString kPin = QStringLiteral("4821");

} // namespace

// The PIN lock and its gate: typing on the keypad, the check, its messages, and
// the answers the gate gives the monitoring screen.
class TestPinVerificationScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Screens keep a pointer to it, so it must outlive the window.
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<MainWindow> window;
    // Owned by the window as its central widget; cleared in cleanup() together with the caller.
    Navigator *nav = nullptr;
    QWidget *caller = nullptr; // the screen that asks the gate

    // Puts an empty widget on the monitoring route in place of the real screen. That is enough for
    // the gate, which needs a caller inside the navigator and a route to return to.
    void openWindow(int width = 1440)
    {
        window = std::make_unique<MainWindow>();
        window->resize(width, 900);
        nav = new Navigator(AppRouteTable(StateObjects{}).builder());
        window->setCentralWidget(nav);
        caller = new QWidget;
        nav->push(AppRoutes::monitoring, caller);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Saves the hash, not the PIN, under user 9, the same id the session in init() is saved with.
    void storePin(const QString &pin)
    {
        UserPinDao::instance().savePinHash(9, PinHash::hash(pin), QStringLiteral("Owner"),
                                           QStringLiteral("owner@club.pk"), QStringLiteral("admin"));
    }

    // Pushes the lock screen directly, without the gate, so it appears whether or not the lock
    // setting is on. The PIN, its length and the clock are set before this call. The pointer is
    // valid until the window is reset.
    PinVerificationScreen *openScreen(int width = 1440)
    {
        openWindow(width);
        auto *screen = new PinVerificationScreen(settings.get());
        nav->push(AppRoutes::pinVerification, screen);
        return screen;
    }

    // Clicks one keypad button per character: "4" is the button "pinKey4" and "<" is the delete
    // key. An empty string clicks nothing. It does not wait for the check, so callers poll
    // isVerifying() after the last digit.
    static void press(PinVerificationScreen *screen, const QString &keys)
    {
        for (const QChar key : keys) {
            const QString name = key == QLatin1Char('<') ? QStringLiteral("pinKeyDelete")
                                                         : QStringLiteral("pinKey") + key;
            auto *button = screen->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Lists one state per slot in object tree order; the tests read index 0 as the first digit.
    static QList<PinSlot::State> slotStates(PinVerificationScreen *screen)
    {
        QList<PinSlot::State> states;
        for (const PinSlot *slot : screen->findChildren<PinSlot *>())
            states << slot->state();
        return states;
    }

    // A missing or hidden label gives an empty string, so comparing with QString() means that no
    // message is shown.
    static QString shownError(PinVerificationScreen *screen)
    {
        auto *label = screen->findChild<QLabel *>(QStringLiteral("pinError"));
        return label && label->isVisible() ? label->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // The font and theme are set once for the whole run, so the saved pictures share one look.
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        // The helper is shared by all tests, so it is pointed at this test's own file before the
        // session below is loaded or saved.
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        // waitFor() blocks until the coroutine has finished, so the next step finds the session
        // ready.
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok"), 9, QStringLiteral("Owner")));
        settings = std::make_unique<SettingsProvider>();
    }

    // The window goes first because its screens use the settings. The database is let go before
    // the environment that holds its file.
    void cleanup()
    {
        window.reset();
        nav = nullptr;
        caller = nullptr;
        settings.reset();
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    // ── The gate ──

    void gateLetsThroughWithoutAScreen_data()
    {
        QTest::addColumn<bool>("lockOn");
        QTest::addColumn<QString>("storedPin");
        QTest::newRow("lock off, PIN known") << false << kPin;
        QTest::newRow("lock on, no PIN") << true << QString();
        QTest::newRow("lock on, PIN of spaces") << true << QStringLiteral("    ");
    }
    // In each of these cases the gate must say yes without showing a lock: when the lock is off,
    // and when it is on but there is no usable PIN to ask for.
    void gateLetsThroughWithoutAScreen()
    {
        QFETCH(bool, lockOn);
        QFETCH(QString, storedPin);
        // A null string means that nothing is stored. Spaces are saved as they are, because
        // hashing them would give a text that is not blank and the case would no longer test a
        // blank entry.
        if (!storedPin.isNull())
            UserPinDao::instance().savePinHash(9, storedPin.trimmed().isEmpty() ? storedPin : PinHash::hash(storedPin),
                                               QStringLiteral("Owner"), QString(), QStringLiteral("admin"));
        settings->setPinLockEnabled(lockOn);
        openWindow();
        auto answer = start(PinVerificationScreen::checkAndShow(caller, settings.get()));
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
        // The stack still holds just the monitoring route, so no lock screen was left behind.
        QCOMPARE(nav->routeStack(), QStringList{AppRoutes::monitoring});
    }

    void gateAnswersWhatTheLockScreenSays_data()
    {
        QTest::addColumn<QString>("keys"); // "back" leaves by the button
        QTest::addColumn<bool>("answer");
        QTest::newRow("right PIN") << kPin << true;
        QTest::newRow("back to monitoring") << QStringLiteral("back") << false;
    }
    // Goes through the whole gate: the lock is pushed at once, the answer stays open while it is
    // shown, and either way of leaving removes it again. The answer is true for the right PIN and
    // false for the back button.
    void gateAnswersWhatTheLockScreenSays()
    {
        QFETCH(QString, keys);
        QFETCH(bool, answer);
        storePin(kPin);
        settings->setPinLockEnabled(true);
        openWindow();
        auto result = start(PinVerificationScreen::checkAndShow(caller, settings.get()));
        // No answer may exist before the user has done something.
        QVERIFY(!result->has_value());
        QCOMPARE(nav->routeStack(), (QStringList{AppRoutes::monitoring, AppRoutes::pinVerification}));
        auto *screen = qobject_cast<PinVerificationScreen *>(nav->currentScreen());
        QVERIFY(screen);
        if (keys == QLatin1String("back"))
            QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("pinBackButton")), Qt::LeftButton);
        else
            press(screen, keys);
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, answer);
        QCOMPARE(nav->routeStack(), QStringList{AppRoutes::monitoring});
    }

    // Here the lock screen is removed without a PIN or the back button. The waiting gate must
    // still end, and end with a no; otherwise its caller would wait forever.
    void gateSaysNoWhenTheLockScreenIsSweptAway()
    {
        storePin(kPin);
        settings->setPinLockEnabled(true);
        openWindow();
        auto result = start(PinVerificationScreen::checkAndShow(caller, settings.get()));
        nav->pushNamedAndRemoveAll(AppRoutes::welcome); // as session expiry does
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
    }

    // ── Typing and checking ──

    void fourthDigitChecksAtOnceAndKeysWaitMeanwhile()
    {
        // The replaced check notes each PIN it is given and refuses it, so the test can see how
        // often it was called and with what.
        PinVerificationScreen *screen = openScreen();
        QStringList checked;
        screen->setPinCheck([&checked](const QString &pin) {
            checked << pin;
            return false;
        });
        press(screen, QStringLiteral("123"));
        QCOMPARE(screen->enteredDigits(), QStringLiteral("123"));
        // Three typed digits fill three slots, and the fourth is marked as the next to fill.
        QCOMPARE(slotStates(screen), (QList<PinSlot::State>{PinSlot::State::Filled, PinSlot::State::Filled,
                                                            PinSlot::State::Filled, PinSlot::State::Next}));
        press(screen, QStringLiteral("4"));
        // The fourth click alone starts the check, with no confirm key, and the check is still
        // open when the click returns.
        QVERIFY(screen->isVerifying());
        QCOMPARE(slotStates(screen), QList<PinSlot::State>(4, PinSlot::State::Verifying));
        press(screen, QStringLiteral("9<")); // ignored while the check runs
        QTRY_VERIFY(!screen->isVerifying());
        // One call with "1234" shows that the 9 and the delete pressed meanwhile were dropped, not
        // kept for later.
        QCOMPARE(checked, QStringList{QStringLiteral("1234")});
        QCOMPARE(screen->enteredDigits(), QString());
    }

    // With an 8-digit PIN the fourth digit must not start the check; the eighth does.
    void longerPinsGetASlotPerDigit()
    {
        // The PIN dialog allows 4 to 8 digits; the lock asks for as many as the PIN has.
        storePin(QStringLiteral("20481024"));
        // The length is kept in the preferences because the stored hash does not reveal it.
        Preferences::instance().setInt(QStringLiteral("pin_length"), 8);
        PinVerificationScreen *screen = openScreen();
        QCOMPARE(slotStates(screen).size(), 8);
        press(screen, QStringLiteral("2048"));
        QVERIFY(!screen->isVerifying());
        QCOMPARE(screen->enteredDigits(), QStringLiteral("2048"));
        // Completes 20481023, which differs from the PIN in the last digit alone, so a check of
        // the first digits would not be enough.
        press(screen, QStringLiteral("1023"));
        QTRY_VERIFY(!screen->isVerifying());
        QCOMPARE(shownError(screen), QStringLiteral("Incorrect PIN. Try again."));
        // The spy is set up after the wrong try, so it counts only what the right PIN sends.
        QSignalSpy finished(screen, &PinVerificationScreen::finished);
        press(screen, QStringLiteral("20481024"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
    }

    // A refused PIN leaves the screen open and ready for a new try, with the first slot next and
    // the others empty.
    void wrongPinEmptiesTheSlotsAndTheMessageStaysUntilTheNextKey()
    {
        storePin(kPin);
        PinVerificationScreen *screen = openScreen();
        press(screen, QStringLiteral("1111"));
        QTRY_VERIFY(!screen->isVerifying());
        QCOMPARE(shownError(screen), QStringLiteral("Incorrect PIN. Try again."));
        QCOMPARE(screen->enteredDigits(), QString());
        QCOMPARE(slotStates(screen)[0], PinSlot::State::Next);
        QCOMPARE(slotStates(screen)[1], PinSlot::State::Empty);
        QVERIFY(!screen->isClosed());

        press(screen, QStringLiteral("<")); // delete with nothing typed changes nothing
        QCOMPARE(shownError(screen), QStringLiteral("Incorrect PIN. Try again."));
        press(screen, QStringLiteral("4"));
        QCOMPARE(shownError(screen), QString());

        // One wrong PIN costs no wait: the right PIN opens at once.
        QSignalSpy finished(screen, &PinVerificationScreen::finished);
        // The 4 typed above is still in the first slot, so these three digits complete 4821.
        press(screen, QStringLiteral("821"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
    }

    // After five wrong PINs in a row the keypad is shut and a countdown says how
    // long; the wait holds on the next opening and after a restart (a new state
    // object over the same preferences); when it has run out the right PIN opens.
    void fiveWrongPinsMakeTheLockWait()
    {
        storePin(kPin);
        // The clock is set by hand, so the countdown moves only when the test advances it.
        Clock::set(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        PinVerificationScreen *screen = openScreen();
        // The first four wrong tries show the usual message; the fifth brings the 30-second wait.
        for (int i = 0; i < 4; ++i) {
            press(screen, QStringLiteral("1111"));
            QTRY_VERIFY(!screen->isVerifying());
            QCOMPARE(shownError(screen), QStringLiteral("Incorrect PIN. Try again."));
        }
        press(screen, QStringLiteral("1111"));
        QTRY_COMPARE(shownError(screen), QStringLiteral("Too many wrong PINs. Try again in 30s."));
        QTRY_VERIFY(!screen->isVerifying());
        press(screen, kPin); // the keypad is shut
        // Even the right PIN is not taken while the wait lasts, and no slot is marked as next.
        QCOMPARE(screen->enteredDigits(), QString());
        QVERIFY(!slotStates(screen).contains(PinSlot::State::Next));
        QVERIFY(saveShot(window.get(), QStringLiteral("shell/pin_waiting_1440.png")));
        // Ten of the 30 seconds pass, which leaves 20.
        Clock::advance(10'000);
        QTRY_COMPARE(shownError(screen), QStringLiteral("Too many wrong PINs. Try again in 20s."));

        // The old screen uses the old settings, so the window is closed before they are replaced.
        // The new pair must find the wait in the stored preferences; the clock has not moved, so
        // it still reads 20s.
        window.reset();
        settings = std::make_unique<SettingsProvider>();
        screen = openScreen(800);
        QCOMPARE(shownError(screen), QStringLiteral("Too many wrong PINs. Try again in 20s."));
        QVERIFY(saveShot(window.get(), QStringLiteral("shell/pin_waiting_800.png")));
        press(screen, kPin);
        QCOMPARE(screen->enteredDigits(), QString());

        // 10 + 20 seconds make exactly 30, so the wait must be over at that moment and not a tick
        // later.
        Clock::advance(20'000);
        QTRY_COMPARE(shownError(screen), QString());
        QCOMPARE(slotStates(screen)[0], PinSlot::State::Next);
        QSignalSpy finished(screen, &PinVerificationScreen::finished);
        press(screen, kPin);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
    }

    // The refused 5555 is there to bring up a message. The next digit clears it, and typing 1, 2
    // and delete leaves the 1.
    void deleteRemovesTheLastDigitAndClearsTheMessage()
    {
        PinVerificationScreen *screen = openScreen();
        screen->setPinCheck([](const QString &) { return false; });
        press(screen, QStringLiteral("5555"));
        QTRY_VERIFY(!screen->isVerifying());
        press(screen, QStringLiteral("12<"));
        QCOMPARE(screen->enteredDigits(), QStringLiteral("1"));
        QCOMPARE(shownError(screen), QString());
    }

    // A check that throws is reported differently from a wrong PIN, yet it leaves the screen in
    // the same state: open, empty and no longer checking.
    void failingCheckSaysSomethingWentWrong()
    {
        PinVerificationScreen *screen = openScreen();
        screen->setPinCheck([](const QString &) -> bool { throw std::runtime_error("database is locked"); });
        // Has to equal the logged warning exactly, including the text of the exception.
        QTest::ignoreMessage(QtWarningMsg, "[PIN] Check failed: database is locked");
        press(screen, QStringLiteral("1234"));
        QTRY_VERIFY(!screen->isVerifying());
        QCOMPARE(shownError(screen), QStringLiteral("Something went wrong. Try again."));
        QCOMPARE(screen->enteredDigits(), QString());
        QVERIFY(!screen->isClosed());
    }

    // The keypad is the only way in: digits from the keyboard are ignored, and Escape does not
    // close the lock.
    void typingAndEscapeOnTheKeyboardDoNothing()
    {
        PinVerificationScreen *screen = openScreen();
        QTest::keyClicks(screen, QStringLiteral("12"));
        QTest::keyClick(screen, Qt::Key_Escape);
        QCOMPARE(screen->enteredDigits(), QString());
        QVERIFY(!screen->isClosed());
        QCOMPARE(nav->currentScreen(), screen);
    }

    // ── Looks ──

    void render_data()
    {
        // Makes three states at two widths, six rows in all. The name column becomes the picture's
        // file name, so "pin_empty_1440" is saved as shell/pin_empty_1440.png.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("name");
        for (const int width : {1440, 800}) {
            QTest::addRow("empty %d", width) << width << QString() << QStringLiteral("pin_empty_%1").arg(width);
            QTest::addRow("typed %d", width)
                << width << QStringLiteral("48") << QStringLiteral("pin_typed_%1").arg(width);
            QTest::addRow("wrong %d", width)
                << width << QStringLiteral("1111") << QStringLiteral("pin_wrong_%1").arg(width);
        }
    }
    // Saves a picture of each state and fails if it cannot be saved; the text checks are left to
    // the other tests.
    void render()
    {
        QFETCH(int, width);
        QFETCH(QString, keys);
        QFETCH(QString, name);
        PinVerificationScreen *screen = openScreen(width);
        // Comparing with kPin directly means no PIN has to be stored: 1111 is refused, and 48 is
        // too short to be checked.
        screen->setPinCheck([](const QString &pin) { return pin == kPin; });
        press(screen, keys);
        // Passes at once for the empty and half-typed rows; for the wrong PIN it waits until the
        // message has replaced the checking state.
        QTRY_VERIFY(!screen->isVerifying());
        QVERIFY(saveShot(window.get(), QStringLiteral("shell/%1.png").arg(name)));
    }
};

// The moc output for the test class is included below, as the class is declared in this .cpp file.
QTEST_MAIN(TestPinVerificationScreen)
#include "tst_pin_verification_screen.moc"
