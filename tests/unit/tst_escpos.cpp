/*
 * Takes the receipt printing path from text encoding and logo raster through to the bytes that
 * reach a printer. Printed jobs are parsed back by EscPosJob into commands, text and raster bands,
 * so the checks read as printer commands. Network jobs go to a listener, device jobs to a
 * pseudo-terminal, and a fake HTTP server supplies the logos. init() sets up the environment,
 * config, clock and print service afresh for each test row, and cleanup() takes them down again.
 * Log messages that a test expects have to be announced before the print call that writes them.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/session/Preferences.h"
#include "fixtures/EscPosReader.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/PrinterListener.h"
#include "fixtures/ReceiptFixtures.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "services/printing/EscPos.h"
#include "services/printing/PrinterLink.h"
#include "services/printing/PrinterSettings.h"
#include "services/printing/PrintJournal.h"
#include "services/printing/ThermalPrinterService.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Gives the optional setting a meta-type, since readsThePrinterOption_data() uses it as a column
// type and QFETCH reads it back by that type.
Q_DECLARE_METATYPE(std::optional<PrinterSettings>)

namespace {

// Encodes in memory, so the fake server can return a picture without a file on disk. The buffer
// writes into bytes, which is declared first and so outlives it.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A club logo: a black bar on a transparent ground, twice as wide as high.
QImage logoPicture()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The bar takes half the width and half the height. Scaled to 384 × 192 dots it becomes 192 ×
    // 96 black ones, the figure sendsTheWholeJobToANetworkPrinter() expects within 200 dots.
    p.fillRect(QRect(50, 25, 100, 50), Qt::black);
    return image;
}

// Callers must pass text that fromText() accepts, because the optional is dereferenced without a
// check.
PrinterSettings networkPrinter(const QString &address)
{
    return *PrinterSettings::fromText(address);
}

// Fills the fields directly instead of going through fromText(), so a test can name any path,
// including a regular file or a node that does not exist.
PrinterSettings devicePrinter(const QString &path)
{
    PrinterSettings s;
    s.mode = PrinterSettings::Mode::Device;
    s.devicePath = path;
    return s;
}

// A pseudo-terminal in raw mode stands in for a printer's device node: the
// program writes to its device path, the test reads what arrives at the other end.
struct FakeDevice
{
    // Both descriptors start at -1, which tells the destructor how far open() got. A failed open()
    // can therefore return at once and leave the closing to it.
    int master = -1;
    int slave = -1;
    QString path;
    // Grows only while the event loop runs, so a test has to keep that loop turning, as
    // QTRY_VERIFY does, before it reads this.
    QByteArray received;
    std::unique_ptr<QSocketNotifier> notifier;

    // Returns false at the first step that fails. The order is fixed: the other end can be opened
    // only after grantpt() and unlockpt() have succeeded on the master.
    bool open()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        path = QString::fromLocal8Bit(::ptsname(master));
        // Kept open so the terminal stays up between the program's writes.
        slave = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        // Raw mode turns off the terminal's own processing of output. Without it a line feed would
        // arrive as carriage return plus line feed, and the job read at the master would differ
        // from the one written.
        termios raw{};
        if (slave < 0 || ::tcgetattr(slave, &raw) != 0)
            return false;
        ::cfmakeraw(&raw);
        if (::tcsetattr(slave, TCSANOW, &raw) != 0)
            return false;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // Call this after open() has succeeded, because the notifier takes the master descriptor as it
    // is at that moment. A test that skips the call gets a device whose output nobody drains.
    void startReading()
    {
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
            char chunk[4096];
            ssize_t n;
            // Takes everything that is there on each notification. The master is non-blocking
            // since open(), so read() returns -1 once the terminal is empty and the loop ends
            // instead of holding up the event loop.
            while ((n = ::read(master, chunk, sizeof chunk)) > 0)
                received.append(chunk, n);
        });
    }

    ~FakeDevice()
    {
        // The notifier goes first, so it is not left watching a descriptor that is already closed.
        notifier.reset();
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
};

} // namespace

class TestEscPos : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Declared before the print service, which is built on it, so it is destroyed after it. It is
    // not rebuilt between tests.
    PrintJournal journal;
    // Optional so that init() can build it once the environment and config are in place, and so
    // that a test can replace it with one that has another time limit.
    std::optional<ThermalPrinterService> receipts;

    // Overwrites whatever logo the fixture brings. Called without an argument it leaves the logo
    // unset, and the resulting job has no raster commands.
    SessionReceiptInput receiptInput(std::optional<QString> logoUrl = std::nullopt)
    {
        SessionReceiptInput input = ReceiptFixtures::cashWithCanteen().printInput(ReceiptFixtures::club());
        input.logoUrl = logoUrl;
        return input;
    }

    // Runs the print task to its end. A task that yields no value becomes a failed result carrying
    // the error text, so a test that checks success can show the reason.
    PrintResult print(const SessionReceiptInput &input, const PrinterSettings &printer)
    {
        const auto outcome = runTask((*receipts).printSessionReceipt(input, printer));
        return outcome.value.value_or(PrintResult{false, u"threw: "_s + outcome.error});
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        AppConfig config = AppConfig::defaults();
        config.supportPhone = u"+92 300 0000000"_s;
        config.supportEmail = u"support@tavrel.example"_s;
        AppConfig::setCurrent(config);
        // With the clock pinned, a time read while printing equals the one read when a test later
        // calls receiptText() to build the expected text.
        Clock::set(ReceiptFixtures::kPrintedAt);
        receipts.emplace(journal);
    }

    // Clock and config are shared by the whole process, so a change left behind would reach the
    // next test. QTest also calls this after a failed test, which makes it the right place to
    // restore them.
    void cleanup()
    {
        receipts.reset();
        Clock::reset();
        AppConfig::setCurrent(AppConfig::defaults());
        env.reset();
    }

    // ── Text in the printer's code page ──────────────────────────────────────

    void encodesTextInPc437_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain ASCII and line feeds")
            << u"Total  800.00 PKR\nok"_s << QByteArray("Total  800.00 PKR\nok");
        QTest::newRow("divider line") << u"──"_s << QByteArray("\xC4\xC4");
        // In code page 437 é is 0x82, ü is 0x81 and Ñ is 0xA5, so each letter stays one byte and
        // one column wide.
        QTest::newRow("letters the code page has") << u"Café Müller Ñ"_s << QByteArray("Caf\x82 M\x81ller \xA5");
        // One sign becomes two letters, so the encoded line is a column longer for each sign than
        // the text it came from.
        QTest::newRow("rupee sign") << u"₹500 / ₨20"_s << QByteArray("Rs500 / Rs20");
        QTest::newRow("typographic quotes and dashes") << u"“Ali’s” – 5…"_s << QByteArray("\"Ali's\" - 5...");
        // Ł ends up as a question mark, ó exists as 0xA2, and ź and Ş fall back to their plain
        // letters. The literal is split after 0xA2 because the hex escape would otherwise swallow
        // the d that follows.
        QTest::newRow("accented letters it lacks") << u"Łódź Şahin"_s
                                                   << QByteArray("?\xA2"
                                                                 "dz Sahin");
        QTest::newRow("other scripts") << u"علی 中"_s << QByteArray("??? ?");
        // The emoji is a surrogate pair, two UTF-16 units, yet has to give one question mark. An
        // encoder that went unit by unit would give two.
        QTest::newRow("emoji is one replacement") << u"A🎱B"_s << QByteArray("A?B");
        // A printer obeys these bytes wherever they occur: ESC @ resets it and GS V cuts the
        // paper, so text must not carry them through. The length 7 is given because the string
        // contains a NUL: A, ESC, @, GS, V, NUL, B.
        QTest::newRow("ESC and GS cannot slip in") << QString::fromUtf16(u"A\x1B@\x1DV\x00"
                                                                         u"B",
                                                                         7)
                                                   << QByteArray("A?@?V?B");
        // A tab turns into one blank and a carriage return into a question mark, whereas the line
        // feed in the first row passes unchanged.
        QTest::newRow("tab and carriage return") << u"a\tb\rc"_s << QByteArray("a b?c");
    }
    void encodesTextInPc437()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EscPos::encodeText(text), bytes);
    }

    void initialisesAndCuts()
    {
        // ESC @ resets the printer and ESC t 0 selects the character table that encodeText()
        // writes for. The explicit length 5 keeps the final zero byte, at which a plain literal
        // would end.
        QCOMPARE(EscPos::initialize(), QByteArray("\x1B\x40\x1B\x74\x00", 5));
        // ESC d 4 feeds four lines and GS V 0 cuts. The last zero is a parameter the printer waits
        // for, hence the length 6.
        QCOMPARE(EscPos::feedAndCut(4), QByteArray("\x1B\x64\x04\x1D\x56\x00", 6));
    }

    // ── The logo raster ──────────────────────────────────────────────────────

    void rasterFitsThePaperCentredInBands()
    {
        QImage black(100, 50, QImage::Format_RGB32);
        black.fill(Qt::black);
        const EscPosJob job = EscPosJob::read(EscPos::rasterImage(black));
        QVERIFY(job.unknown.isEmpty());
        // Twice as wide as high, so 384 × 192 dots, sent in bands of 128 rows.
        QCOMPARE(job.commands, QList<QByteArray>({"GS v 0 72x128", "GS v 0 72x64"}));
        QCOMPARE(job.blackDots(), 384 * 192);
        // The margin is (576 − 384) / 2 = 96 dots on each side, so ink runs from column 96 to
        // column 479 and the columns next to it stay white. Checking the rows of each band also
        // catches a shift between bands.
        for (const QImage &band : job.rasters) {
            for (int y = 0; y < band.height(); ++y) {
                QCOMPARE(band.pixelIndex(95, y), 0);
                QCOMPARE(band.pixelIndex(96, y), 1);
                QCOMPARE(band.pixelIndex(479, y), 1);
                QCOMPARE(band.pixelIndex(480, y), 0);
            }
        }
    }

    void rasterDithersGreyAndSkipsBlankPictures()
    {
        QImage grey(200, 200, QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        const EscPosJob job = EscPosJob::read(EscPos::rasterImage(grey));
        // A square picture is limited by the height and becomes 192 × 192 dots. Mid grey should
        // blacken about half of them, but the exact count depends on the dithering, so a range is
        // accepted.
        const double share = job.blackDots() / double(192 * 192);
        QVERIFY2(share > 0.45 && share < 0.55, qPrintable(QString::number(share)));

        // A picture without ink gives no bytes at all instead of a blank raster. Qt::transparent
        // is black with zero alpha, so a raster that ignored alpha would print this one as a solid
        // block.
        QImage clear(80, 80, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QVERIFY(EscPos::rasterImage(clear).isEmpty());
        QImage white(80, 80, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(EscPos::rasterImage(white).isEmpty());
        QVERIFY(EscPos::rasterImage(QImage()).isEmpty());

        // At 192 dots high this picture keeps its shape at only about 19 dots wide, yet the result
        // still has the full paper width of 576.
        QImage tall(100, 1000, QImage::Format_RGB32);
        tall.fill(Qt::black);
        const QImage fitted = EscPos::ditheredLogo(tall);
        QCOMPARE(fitted.size(), QSize(576, 192));
    }

    // ── The printer setting ──────────────────────────────────────────────────

    void readsThePrinterOption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<PrinterSettings>>("settings");
        const auto net = [](QString host, quint16 port) {
            PrinterSettings s;
            s.mode = PrinterSettings::Mode::Network;
            s.host = host;
            s.port = port;
            return std::optional<PrinterSettings>(s);
        };
        // A valid choice that gives the default settings, unlike the refused texts further down,
        // which give no setting at all.
        QTest::newRow("none") << u"none"_s << std::optional<PrinterSettings>(PrinterSettings{});
        QTest::newRow("device") << u"/dev/usb/lp0"_s
                                << std::optional<PrinterSettings>(devicePrinter(u"/dev/usb/lp0"_s));
        QTest::newRow("address, default port") << u"192.168.1.50"_s << net(u"192.168.1.50"_s, 9100);
        QTest::newRow("name and port") << u"printer.local:9101"_s << net(u"printer.local"_s, 9101);
        QTest::newRow("tcp address") << u"tcp://10.0.0.5:9100"_s << net(u"10.0.0.5"_s, 9100);
        QTest::newRow("IPv6 with port") << u"[fe80::1]:9100"_s << net(u"fe80::1"_s, 9100);
        // Without brackets the colons belong to the address, so this is host ::1 on the default
        // port and not a host followed by port 1.
        QTest::newRow("bare IPv6") << u"::1"_s << net(u"::1"_s, 9100);
        // From here on the text is refused as a whole, with no port or path guessed from the
        // readable part. Ports are 16 bits wide, so 70000 is above the limit of 65535.
        QTest::newRow("port 0") << u"printer:0"_s << std::optional<PrinterSettings>();
        QTest::newRow("port too big") << u"printer:70000"_s << std::optional<PrinterSettings>();
        QTest::newRow("blank inside") << u"bad host"_s << std::optional<PrinterSettings>();
        QTest::newRow("shell characters") << u"a;reboot"_s << std::optional<PrinterSettings>();
        QTest::newRow("relative path") << u"lp0/../x:1"_s << std::optional<PrinterSettings>();
        QTest::newRow("empty") << QString() << std::optional<PrinterSettings>();
    }
    void readsThePrinterOption()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<PrinterSettings>, settings);
        QCOMPARE(PrinterSettings::fromText(text), settings);
    }

    void commandLineWinsOverThePreferences()
    {
        // With nothing stored and no option given, the default settings apply.
        QCOMPARE(PrinterSettings::current(), PrinterSettings{});
        devicePrinter(u"/dev/usb/lp1"_s).saveToPreferences();
        QCOMPARE(PrinterSettings::current(), devicePrinter(u"/dev/usb/lp1"_s));
        networkPrinter(u"192.168.1.50:9100"_s).saveToPreferences();
        // fromText() fills in port 9100, so this shorter text equals the address just stored. The
        // comparison also shows that saving a network printer replaces the device saved before it.
        QCOMPARE(PrinterSettings::current(), networkPrinter(u"192.168.1.50"_s));

        AppConfig config = AppConfig::current();
        config.printer = u"printer.local:9101"_s;
        AppConfig::setCurrent(config);
        QCOMPARE(PrinterSettings::current(), networkPrinter(u"printer.local:9101"_s));
        // An option that cannot be read leaves the stored printer in charge.
        config.printer = u"not a printer"_s;
        AppConfig::setCurrent(config);
        QCOMPARE(PrinterSettings::current(), networkPrinter(u"192.168.1.50"_s));
        QCOMPARE(AppConfig::fromEnvironmentAndArguments({u"tavrel"_s, u"--printer"_s, u"none"_s}).printer, u"none"_s);

        // A stored entry that makes no sense prints to the log rather than anywhere else.
        Preferences::instance().setString(u"printer_mode"_s, u"device"_s);
        Preferences::instance().setString(u"printer_device"_s, u"lp0"_s);
        // With no option set, current() has to go by the stored entry. Its path lp0 is not
        // absolute, so the default settings come back.
        config.printer.clear();
        AppConfig::setCurrent(config);
        QCOMPARE(PrinterSettings::current(), PrinterSettings{});
    }

    // ── Printing on the network ──────────────────────────────────────────────

    void sendsTheWholeJobToANetworkPrinter()
    {
        PrinterListener printer;
        FakeHttpServer service;
        service.useAsService();
        service.on("GET", "/storage/logos/club.png", FakeResponse::raw(200, png(logoPicture()), "image/png"));
        const SessionReceiptInput input = receiptInput(service.baseUrl() + u"/storage/logos/club.png"_s);

        const PrintResult result = print(input, networkPrinter(printer.address()));
        QVERIFY2(result.success, qPrintable(result.message));
        QVERIFY(printer.waitForJobs(1));
        // One connection and one logo request mean that the job was not sent twice and the logo
        // not fetched twice.
        QCOMPARE(printer.connections(), 1);
        QCOMPARE(service.requests().size(), 1);
        // The logo is fetched without an Authorization header, even from the server set up by
        // useAsService().
        QVERIFY(service.lastRequest().header("Authorization").isEmpty());

        const EscPosJob job = EscPosJob::read(printer.jobs().first());
        QCOMPARE(job.unknown, QStringList());
        QCOMPARE(job.commands,
                 QList<QByteArray>({"ESC @", "ESC t 0", "GS v 0 72x128", "GS v 0 72x64", "ESC d 4", "GS V 0"}));
        QVERIFY(job.complete);
        // The logo's bar: half its picture's width and height, scaled to 384 × 192.
        QVERIFY2(qAbs(job.blackDots() - 192 * 96) < 200, qPrintable(QString::number(job.blackDots())));
        // The job's text has to match what the service itself composes for the same input, plus
        // the line feed that ends the last line before the paper is fed and cut.
        QCOMPARE(job.text, (*receipts).receiptText(input) + u'\n');
        QVERIFY(job.text.contains(u"────────────────────────────────────────────────\n"_s));

        // Set this variable to a file path to keep the receipt's text there and the logo in a
        // second file beside it. When it is unset or empty the block is skipped and no file is
        // written.
        const QString capture = qEnvironmentVariable("TAVREL_RECEIPT_CAPTURE");
        if (!capture.isEmpty()) {
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(job.text.toUtf8());
            // The logo as the printer gets it, bands stacked, for looking at.
            QImage logo(576, 192, QImage::Format_RGB32);
            logo.fill(Qt::white);
            QPainter p(&logo);
            int top = 0;
            for (const QImage &band : job.rasters) {
                p.drawImage(0, top, band);
                top += band.height();
            }
            // The painter is still in scope, so it is ended by hand before the picture under it is
            // saved.
            p.end();
            QVERIFY(logo.save(capture + u".logo.png"_s));
        }
    }

    void printsWithoutTheLogoWhenItCannotBeHad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // Counts what reaches the fake server. The insecure address is refused before a request
        // goes out, so its row expects none.
        QTest::addColumn<int>("requests");
        QTest::newRow("not found") << u"/storage/missing.png"_s << u"the server answered 404"_s << 1;
        // Status and content type both look right here, so it takes decoding the body to find out
        // that it is no picture.
        QTest::newRow("not a picture") << u"/storage/logos/notes.png"_s << u"the picture cannot be read"_s << 1;
        QTest::newRow("slow") << u"/storage/logos/slow.png"_s << u"no answer within 300 ms"_s << 1;
        QTest::newRow("insecure address") << u"http://logos.example/club.png"_s << u"Refusing insecure"_s << 0;
    }
    void printsWithoutTheLogoWhenItCannotBeHad()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        PrinterListener printer;
        FakeHttpServer service;
        service.on("GET", "/storage/logos/notes.png", FakeResponse::raw(200, "just some words", "image/png"));
        service.on("GET", "/storage/logos/slow.png",
                   FakeResponse::raw(200, png(logoPicture()), "image/png").after(2000));
        // Replaces the service from init() with one that waits 300 ms for a logo, far less than
        // the 2000 ms the slow answer takes. The reason text in the "slow" row names this limit,
        // so the two have to change together.
        receipts.emplace(journal, 300ms);
        const QString url = path.startsWith(u"http"_s) ? path : service.baseUrl() + path;
        // QTest fails a test when an announced message does not arrive, so these lines also check
        // the reason that is logged. The refused address comes as a warning, the other cases as
        // debug output.
        if (!path.startsWith(u"http"_s))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"printing without the logo: .*"_s + reason));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Refusing insecure"_s));

        const PrintResult result = print(receiptInput(url), networkPrinter(printer.address()));
        QVERIFY2(result.success, qPrintable(result.message));
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(service.requests().size(), requests);
        const EscPosJob job = EscPosJob::read(printer.jobs().first());
        // Compared with a job that has a logo, just the raster commands are gone. The reset, code
        // page, feed and cut are still sent, so the receipt comes out whole.
        QCOMPARE(job.commands, QList<QByteArray>({"ESC @", "ESC t 0", "ESC d 4", "GS V 0"}));
        QVERIFY(job.text.startsWith(u"               We're here to help\n"_s));
    }

    void reportsANetworkPrinterThatRefuses()
    {
        // Nobody listens on this port, so the connection is refused at once and the test does not
        // depend on a time limit.
        const quint16 port = PrinterListener::closedPort();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\\[PRINTER\\] ❌ Print job failed: .*refused"_s));
        const PrintResult result = print(receiptInput(), networkPrinter(u"127.0.0.1:%1"_s.arg(port)));
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"Printer at 127.0.0.1:%1 refused the connection. Is it switched on?"_s.arg(port));
    }

    void givesUpOnAPrinterThatTakesNothing()
    {
        PrinterListener printer(PrinterListener::Mode::Stall);
        // The bound at the end shows that the 300 ms limit ended the send. It is ten times as
        // long, so that a busy machine does not fail the test.
        QElapsedTimer clock;
        clock.start();
        // More than the loopback's buffers hold, so the writes have to wait for the printer.
        const auto outcome = runTask(
            PrinterLink::send(networkPrinter(printer.address()), QByteArray(32 << 20, 'x'), 300ms));
        // Giving up has to arrive as a failed result, so the task must have a value and not end in
        // an exception.
        QVERIFY(outcome.value);
        QVERIFY(!outcome.value->success);
        QCOMPARE(outcome.value->message,
                 u"Printer at %1 did not take the receipt within 0.3 seconds."_s.arg(printer.address()));
        QVERIFY(clock.elapsed() < 3000);
        // A job that timed out is not tried again, which on paper could mean a second, partial
        // receipt.
        QCOMPARE(printer.connections(), 1);
    }

    // ── Printing to a device node ────────────────────────────────────────────

    void writesTheJobToADeviceNode()
    {
        FakeDevice device;
        QVERIFY(device.open());
        // Reading starts before the print, because a terminal buffers little and a longer write
        // waits until the other end is read.
        device.startReading();
        const SessionReceiptInput input = receiptInput();
        const PrintResult result = print(input, devicePrinter(device.path));
        QVERIFY2(result.success, qPrintable(result.message));
        const QString expected = (*receipts).receiptText(input) + u'\n';
        // The print can finish before the notifier has picked up the last bytes, so this polls
        // until the reader sees a complete job.
        QTRY_VERIFY(EscPosJob::read(device.received).complete);
        const EscPosJob job = EscPosJob::read(device.received);
        QCOMPARE(job.commands, QList<QByteArray>({"ESC @", "ESC t 0", "ESC d 4", "GS V 0"}));
        QCOMPARE(job.text, expected);
    }

    void refusesAnythingButADeviceNode()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        // The file has content so that the comparison further down can show that the refusal came
        // before anything was truncated or written. It is flushed because the check reads it
        // through a second handle.
        file.write("the club's accounts");
        file.flush();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Print job failed"_s));
        PrintResult result = print(receiptInput(), devicePrinter(file.fileName()));
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"%1 is not a printer device."_s.arg(file.fileName()));
        QFile check(file.fileName());
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("the club's accounts"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Print job failed"_s));
        result = print(receiptInput(), devicePrinter(u"/nonexistent/usb/lp0"_s));
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"Cannot open printer device /nonexistent/usb/lp0: No such file or directory"_s);
        // A missing node must stay missing. If opening created it, receipts would land in a plain
        // file and seem printed.
        QVERIFY(!QFile::exists(u"/nonexistent/usb/lp0"_s));
    }

    void givesUpOnADeviceThatTakesNothing()
    {
        FakeDevice device; // nobody reads the other end
        QVERIFY(device.open());
        QElapsedTimer clock;
        clock.start();
        // 8 MiB is far more than a terminal buffers and nothing drains the master, so the write
        // stalls and the time limit has to end it.
        const auto outcome = runTask(PrinterLink::send(devicePrinter(device.path), QByteArray(8 << 20, 'x'), 300ms));
        QVERIFY(outcome.value);
        QVERIFY(!outcome.value->success);
        QCOMPARE(outcome.value->message,
                 u"Printer device %1 did not take the receipt within 0.3 seconds."_s.arg(device.path));
        QVERIFY(clock.elapsed() < 3000);
    }
};

// Supplies the application object and event loop that the notifier, the sockets and QTRY_VERIFY
// need. The moc include follows because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEscPos)
#include "tst_escpos.moc"
