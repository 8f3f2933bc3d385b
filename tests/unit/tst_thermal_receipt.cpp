/*
 * Checks receipt text, its layout rules and the log-only print job with Qt Test. Fixture receipts
 * pass through inputOf into one ThermalPrinterService, and the text it returns is split at line
 * breaks and compared with two expected line lists. The print-job tests run the task inside logOf,
 * which swaps in a message handler that gathers log lines in a shared list. Because config and
 * clock are application-wide, init sets them before each test or data row and cleanup puts them
 * back, so a change made by one test does not reach the next.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ReceiptFixtures.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "services/printing/PrintJournal.h"
#include "services/printing/ThermalPrinterService.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// receiptText_data uses both types as column types, and Qt Test stores column values through the
// meta-type system.
Q_DECLARE_METATYPE(SessionReceipt)
Q_DECLARE_METATYPE(ClubSettingsModel)

namespace {

// Session Total is the charge minus the canteen, 600.00 - 130.00 = 470.00, and not the sum of the
// games, which would be 500.50. emptyAddressOrPhoneLeavesOutOnlyItsLine picks entries 2, 3, 4 and
// 6 by position, so adding or removing a line near the top means changing those indexes too.
const QStringList kCashWithCanteen = {
    u"               We're here to help"_s,
    u""_s,
    u"                GREEN BAIZE CLUB"_s,
    u"              12 Mall Road, Lahore"_s,
    u"              Phone: 0300 1234567"_s,
    u""_s,
    u"      We proudly support local businesses"_s,
    u"────────────────────────────────────────────────"_s,
    u"             Tax Invoice / Receipt"_s,
    u"                 7/3/2025 19:05"_s,
    u"               Customer: Ali Raza"_s,
    u"────────────────────────────────────────────────"_s,
    u"Table 3"_s,
    u"------------------------------------------------"_s,
    u"Century (Single)                      200.00 PKR"_s,
    u"Frame (Double)                        300.50 PKR"_s,
    u"------------------------------------------------"_s,
    u"Session Total                         470.00 PKR"_s,
    u""_s,
    u"  Games: 2"_s,
    u""_s,
    u"------------------------------------------------"_s,
    u"CANTEEN ITEMS"_s,
    u"------------------------------------------------"_s,
    u"  Cola x2                             100.00 PKR"_s,
    u"  Chips x1                             30.00 PKR"_s,
    u"Canteen Total                         130.00 PKR"_s,
    u"------------------------------------------------"_s,
    u"────────────────────────────────────────────────"_s,
    u"Sub Total                             600.00 PKR"_s,
    u"Total                                 600.00 PKR"_s,
    u""_s,
    u"CASH RECEIVED                                   "_s,
    u"────────────────────────────────────────────────"_s,
    u"Started At                              05:00 PM"_s,
    u"Finished At                             07:05 PM"_s,
    u"Duration                                   2h 5m"_s,
    u"────────────────────────────────────────────────"_s,
    u""_s,
    u"         A receipt or proof of purchase"_s,
    u"            must accompany returns."_s,
    u"        Thank you for shopping with us!"_s,
    u""_s,
    u"────────────────────────────────────────────────"_s,
    u""_s,
    u"               Powered by KESTRAN"_s,
    u"                +92 300 0000000"_s,
    u"        Email us: support@tavrel.example"_s,
};

// The club here has no settings: a fallback name takes the place of the club's, and the address
// and phone lines are missing. With no canteen items that whole block disappears, and Session
// Total equals the charge of 800.00 although the games list 1500.00. The long game line shows that
// text is not cut: 52 characters, one blank and 11 characters make 64, well past the 48 columns.
const QStringList kKhataWalkIn = {
    u"               We're here to help"_s,
    u""_s,
    u"                     TAVREL"_s,
    u""_s,
    u"      We proudly support local businesses"_s,
    u"────────────────────────────────────────────────"_s,
    u"             Tax Invoice / Receipt"_s,
    u"                 7/3/2025 19:05"_s,
    u"           Customer: Walk-in Customer"_s,
    u"────────────────────────────────────────────────"_s,
    u"Table 1"_s,
    u"------------------------------------------------"_s,
    u"Snooker Championship Frame Extended Session (Double) 1500.00 PKR"_s,
    u"- (Single)                              0.00 PKR"_s,
    u"------------------------------------------------"_s,
    u"Session Total                         800.00 PKR"_s,
    u""_s,
    u"  Games: 2"_s,
    u""_s,
    u"────────────────────────────────────────────────"_s,
    u"Sub Total                             800.00 PKR"_s,
    u"Total                                 800.00 PKR"_s,
    u""_s,
    u"ADDED TO KHATA                                  "_s,
    u"────────────────────────────────────────────────"_s,
    u"Started At                              09:00 AM"_s,
    u"Finished At                             09:00 AM"_s,
    u"Duration                                     59s"_s,
    u"────────────────────────────────────────────────"_s,
    u""_s,
    u"         A receipt or proof of purchase"_s,
    u"            must accompany returns."_s,
    u"        Thank you for shopping with us!"_s,
    u""_s,
    u"────────────────────────────────────────────────"_s,
    u""_s,
    u"               Powered by KESTRAN"_s,
    u"                +92 300 0000000"_s,
    u"        Email us: support@tavrel.example"_s,
};

// A Qt message handler is a plain function with no user pointer, so the lines it gathers need
// static storage that both capture and logOf can reach.
QStringList &captured()
{
    static QStringList lines;
    return lines;
}

// Type and context are ignored, so a debug line and a warning are recorded alike, in order of
// arrival. A stray message from elsewhere during the run would therefore also show up in the exact
// log comparison.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured() << message;
}

// Log lines written while `run` runs.
template <typename F>
QStringList logOf(F run)
{
    // Cleared first, since the list still holds the lines of the previous call. The result is
    // returned by value, so a later call does not change a log that a test already holds.
    captured().clear();
    // The earlier handler is kept and put back after the run, so that Qt Test's own output,
    // including failures reported by the checks that follow, goes where it normally does.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    run();
    qInstallMessageHandler(previous);
    return captured();
}

// Going through printInput rather than filling the input by hand means the expected texts also
// cover the step from stored receipt and club settings to printable input.
SessionReceiptInput inputOf(const SessionReceipt &receipt, const ClubSettingsModel &club)
{
    return receipt.printInput(club);
}

} // namespace

class TestThermalReceipt : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Declared before the service because members are constructed in order of declaration and the
    // service takes the journal in its constructor. Both live as long as the test object, across
    // the tests, unlike env, which init creates anew.
    PrintJournal journal;
    ThermalPrinterService receipts{journal};

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        AppConfig config = AppConfig::defaults();
        // Both expected receipts end with these two support contacts, so changing either value
        // here means changing the footers in both lists.
        config.supportPhone = u"+92 300 0000000"_s;
        config.supportEmail = u"support@tavrel.example"_s;
        AppConfig::setCurrent(config);
        // Both expected receipts are headed 19:05, although one session finished at 09:00 AM.
        // Pinning the clock keeps text that depends on the current time the same on each run.
        Clock::set(ReceiptFixtures::kPrintedAt);
    }

    // Qt Test calls this even after a failed check, so the pinned clock and changed config are
    // undone in that case too.
    void cleanup()
    {
        Clock::reset();
        AppConfig::setCurrent(AppConfig::defaults());
        env.reset();
    }

    // The expected indent is half of what 48 columns leave, rounded down: 19 characters leave 29
    // and give 14, and 47 leave 1 and give 0. Text of 48 or more gets no indent and is not cut,
    // while empty text still yields 24 blanks.
    void centring_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blanks");
        QTest::newRow("20 characters") << QString(20, u'x') << 14;
        QTest::newRow("odd remainder rounds down") << QString(19, u'x') << 14;
        QTest::newRow("47 characters") << QString(47, u'x') << 0;
        QTest::newRow("48 characters unchanged") << QString(48, u'x') << 0;
        QTest::newRow("longer stays longer") << QString(60, u'x') << 0;
        QTest::newRow("empty") << QString() << 24;
    }
    // Qt Test pairs this with centring_data by name and runs it once per row. QFETCH looks a
    // column up by the variable's name, so the two must be spelled the same and have the same
    // type.
    void centring()
    {
        QFETCH(QString, text);
        QFETCH(int, blanks);
        const QString centred = ThermalPrinterService::c(text);
        // Comparing the whole string also shows that no blanks are added on the right.
        QCOMPARE(centred, QString(blanks, u' ') + text);
    }

    void leftRight_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("line");
        // The gap is 48 minus both lengths: "Total" has 5 characters and the amount 10, which
        // leaves 33 blanks.
        QTest::newRow("fills to 48") << u"Total"_s << u"800.00 PKR"_s
                                     << u"Total"_s + QString(33, u' ') + u"800.00 PKR"_s;
        // The gap never shrinks below one blank, so 38 + 10 characters give a line of 49, one past
        // the paper width. The next row, 37 + 10, is the longest pair that still fits in 48.
        QTest::newRow("exactly 48 together: one blank")
            << QString(38, u'a') << u"800.00 PKR"_s << QString(38, u'a') + u" 800.00 PKR"_s;
        QTest::newRow("47 together: one blank")
            << QString(37, u'a') << u"800.00 PKR"_s << QString(37, u'a') + u" 800.00 PKR"_s;
        QTest::newRow("longer: one blank") << QString(45, u'a') << u"1.00 PKR"_s << QString(45, u'a') + u" 1.00 PKR"_s;
        // An empty right side still pads to the full width, 13 + 35 = 48, which is why the payment
        // line in the expected receipts ends in blanks.
        QTest::newRow("empty right") << u"CASH RECEIVED"_s << QString() << u"CASH RECEIVED"_s + QString(35, u' ');
    }
    void leftRight()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, line);
        QCOMPARE(ThermalPrinterService::lr(left, right), line);
    }

    void dividers()
    {
        // The default divider is the box-drawing character U+2500, the other a plain ASCII hyphen.
        // Both are 48 characters long and appear in the expected receipts.
        QCOMPARE(ThermalPrinterService::div(), QString(48, QChar(0x2500)));
        QCOMPARE(ThermalPrinterService::div(u'-'), QString(48, u'-'));
    }

    // The two largest units are shown: 7542 seconds print as "2h 5m" and the remaining 42 are
    // dropped. A zero in the smaller unit stays, as in "1m 0s", and a negative span is treated as
    // zero.
    void duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << u"59s"_s;
        QTest::newRow("5 m 3 s") << qint64(5 * 60 + 3) << u"5m 3s"_s;
        QTest::newRow("2 h 5 m, seconds dropped") << qint64(2 * 3600 + 5 * 60 + 42) << u"2h 5m"_s;
        QTest::newRow("exactly a minute") << qint64(60) << u"1m 0s"_s;
        QTest::newRow("exactly an hour") << qint64(3600) << u"1h 0m"_s;
        QTest::newRow("nothing") << qint64(0) << u"0s"_s;
        QTest::newRow("end before start counts as none") << qint64(-90) << u"0s"_s;
    }
    void duration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The rows are written in seconds for easy reading, but fmtDuration takes milliseconds.
        QCOMPARE(ThermalPrinterService::fmtDuration(seconds * 1000), text);
    }

    void receiptText_data()
    {
        QTest::addColumn<SessionReceipt>("receipt");
        QTest::addColumn<ClubSettingsModel>("club");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("cash, member, canteen, address and phone")
            << ReceiptFixtures::cashWithCanteen() << ReceiptFixtures::club() << kCashWithCanteen;
        QTest::newRow("khata, walk-in, no canteen, club without settings")
            << ReceiptFixtures::khataWalkIn() << ClubSettingsModel::empty() << kKhataWalkIn;
    }
    void receiptText()
    {
        QFETCH(SessionReceipt, receipt);
        QFETCH(ClubSettingsModel, club);
        QFETCH(QStringList, lines);
        // The expected lists have no empty last entry, so a line break at the end of the receipt
        // would give one line too many and fail the size check.
        const QStringList got = receipts.receiptText(inputOf(receipt, club)).split(u'\n');
        // Lines are compared before the count, so a failure shows the first line that differs
        // instead of just two unequal sizes. Stopping at the shorter list keeps at() within range.
        for (int i = 0; i < qMin(got.size(), lines.size()); ++i)
            QCOMPARE(got.at(i), lines.at(i));
        QCOMPARE(got.size(), lines.size());
    }

    void emptyAddressOrPhoneLeavesOutOnlyItsLine()
    {
        const SessionReceipt receipt = ReceiptFixtures::cashWithCanteen();
        ClubSettingsModel noPhone({.clubName = u"Green Baize Club"_s, .address = u"12 Mall Road, Lahore"_s});
        QStringList lines = receipts.receiptText(inputOf(receipt, noPhone)).split(u'\n');
        // Four lines from the club name on: with the phone gone, the blank line and the slogan
        // each move up by one, which proves that no empty line is left in its place.
        QCOMPARE(lines.mid(2, 4),
                 QStringList({kCashWithCanteen.at(2), kCashWithCanteen.at(3), QString(), kCashWithCanteen.at(6)}));
        ClubSettingsModel noAddress({.clubName = u"Green Baize Club"_s, .phone = u"0300 1234567"_s});
        lines = receipts.receiptText(inputOf(receipt, noAddress)).split(u'\n');
        QCOMPARE(lines.mid(2, 4),
                 QStringList({kCashWithCanteen.at(2), kCashWithCanteen.at(4), QString(), kCashWithCanteen.at(6)}));
    }

    void discountBelowTheCanteenTotalPrintsANegativeSessionTotal()
    {
        SessionReceipt receipt = ReceiptFixtures::cashWithCanteen();
        // The charge covers games and canteen together, so the session part is 100 - 130 = -30.00.
        // The line break in the expected text pins the amount to the end of its line.
        receipt.chargedAmount = 100; // the canteen alone was 130
        const QString text = receipts.receiptText(inputOf(receipt, ReceiptFixtures::club()));
        QVERIFY(text.contains(u"Session Total                         -30.00 PKR\n"_s));
        // A charge equal to the canteen total leaves exactly nothing, never "-0.00".
        receipt.chargedAmount = 130;
        QVERIFY(receipts
                    .receiptText(inputOf(receipt, ReceiptFixtures::club()))
                    .contains(u"Session Total                           0.00 PKR\n"_s));
    }

    void printJobLogsEveryStepAndTheFramedReceipt()
    {
        const SessionReceiptInput input = inputOf(ReceiptFixtures::khataWalkIn(), ClubSettingsModel::empty());
        std::optional<PrintResult> result;
        // logOf hands back just the log, so the print result leaves the lambda through the
        // captured optional. It is checked for a value before it is read.
        const QStringList log = logOf([&] {
            result = runTask(receipts.printSessionReceipt(input, PrinterSettings{})).value;
        });
        QVERIFY(result.has_value());
        QVERIFY(result->success);
        QVERIFY(result->message.isEmpty());

        const QString rule = u"[PRINTER] "_s + QString(36, QChar(0x2550));
        // Six entries come before the first receipt line, so that line has index 6 in the log and
        // the empty second one index 7.
        QStringList expected = {QString(),
                                rule,
                                u"[PRINTER]   printSessionReceipt() called"_s,
                                rule,
                                u"[PRINTER] Receipt content:"_s,
                                u"┌"_s + QString(50, QChar(0x2500)) + u"┐"_s};
        // leftJustified pads but does not cut: the empty line becomes 2 + 48 + 2 = 52 characters,
        // as wide as the border with its 50 dashes and two corners, while the 64-character game
        // line gives a row of 68.
        for (const QString &line : kKhataWalkIn)
            expected << u"│ "_s + line.leftJustified(48) + u" │"_s;
        expected << u"└"_s + QString(50, QChar(0x2500)) + u"┘"_s << u"[PRINTER] Step 1/4 → _initPrinter()"_s
                 << u"[PRINTER] _initPrinter() → sending ESC @ (init command)"_s
                 << u"[PRINTER] Step 2/4 → _printLogo()"_s << u"[PRINTER] _printLogo() → no logo, skipping"_s
                 << u"[PRINTER] Step 3/4 → sending receipt text..."_s << u"[PRINTER] Step 3/4 → receipt text sent ✓"_s
                 << u"[PRINTER] Step 4/4 → _feedAndCut()"_s << u"[PRINTER] _feedAndCut() → feed 4 lines + full cut"_s
                 << u"[PRINTER] ✅ Print job complete (DEBUG — no real printer)"_s << rule << QString();
        for (int i = 0; i < qMin(log.size(), expected.size()); ++i)
            QCOMPARE(log.at(i), expected.at(i));
        QCOMPARE(log.size(), expected.size());
        // A 48-character line fills its frame row exactly; a longer one widens it.
        QCOMPARE(log.at(7).size(), 52);
    }

    void logOnlyJobNamesTheLogoButFetchesNothing()
    {
        FakeHttpServer fake;
        fake.useAsService();
        SessionReceiptInput input = inputOf(ReceiptFixtures::cashWithCanteen(), ReceiptFixtures::club());
        input.logoUrl = fake.baseUrl() + u"/storage/logos/club.png"_s;
        std::optional<PrintResult> result;
        const QStringList log = logOf([&] {
            result = runTask(receipts.printSessionReceipt(input, PrinterSettings{})).value;
        });
        QVERIFY(result && result->success);
        const int step = log.indexOf(u"[PRINTER] Step 2/4 → _printLogo()"_s);
        // indexOf gives -1 when the step is missing, and stopping here keeps the lookups below
        // from reading unrelated entries.
        QVERIFY(step > 0);
        QCOMPARE(log.at(step + 1), u"[PRINTER] _printLogo() → logo URL: "_s + *input.logoUrl);
        QCOMPARE(log.at(step + 2), u"[PRINTER] _printLogo() → download → rasterize → GS v 0 (bit image)"_s);
        QCOMPARE(log.at(step + 3), u"[PRINTER] Step 3/4 → sending receipt text..."_s);
        // Runs the event loop for a moment, so that a request started in the background would have
        // time to reach the fake server before the count is checked.
        QTest::qWait(50);
        QCOMPARE(fake.requests().size(), 0);
    }

    void logoAddressIsBuiltFromTheServiceUrl()
    {
        // Starts from the config that init has set and changes one field. cleanup restores the
        // defaults afterwards.
        AppConfig config = AppConfig::current();
        config.serviceBaseUrl = u"https://club.example"_s;
        AppConfig::setCurrent(config);
        ClubSettingsModel withLogo({.clubName = u"Green Baize Club"_s, .logo = u"logos/7.png"_s});
        QCOMPARE(SessionReceipt::logoUrlOf(withLogo),
                 std::optional<QString>(u"https://club.example/storage/logos/7.png"_s));
        // A logo path of blanks counts as no logo, just like settings without one, so no address
        // is built that ends in an empty path.
        QCOMPARE(SessionReceipt::logoUrlOf(ClubSettingsModel({.logo = u"  "_s})), std::nullopt);
        QCOMPARE(SessionReceipt::logoUrlOf(ClubSettingsModel::empty()), std::nullopt);
    }
};

// Creates a QCoreApplication, so the tests need no display but still have the event loop that
// qWait uses. The .moc include has to follow because a class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(TestThermalReceipt)
#include "tst_thermal_receipt.moc"
