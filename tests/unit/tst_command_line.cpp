/*
 * Checks how CommandLine reads options out of an argument list and how AppConfig puts them
 * together with environment variables. The options test is driven by rows: an argument list goes
 * in, and the values found for three options are compared with the row. The configuration test
 * changes the process environment itself, so it has to take its variables out again.
 */
#include "core/AppConfig.h"
#include "core/CommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("serviceUrl");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("nothing given") << QStringList{u"tavrel"_s} << QString() << QString() << QString();
        QTest::newRow("separate value") << QStringList{u"tavrel"_s, u"--service-url"_s, u"http://127.0.0.1:8790"_s}
                                        << u"http://127.0.0.1:8790"_s << QString() << QString();
        QTest::newRow("joined value") << QStringList{u"tavrel"_s, u"--printer=none"_s} << QString() << u"none"_s
                                      << QString();
        // The service reads its repeated options the same way.
        QTest::newRow("given twice, the last wins")
            << QStringList{u"tavrel"_s, u"--printer"_s, u"10.0.0.5"_s, u"--printer=none"_s} << QString() << u"none"_s
            << QString();
        // An unknown option must not swallow what follows it: if --verbose took a value,
        // --screenshot would be lost and first.png with it.
        QTest::newRow("unknown options are left alone")
            << QStringList{u"tavrel"_s,    u"--verbose"_s, u"--screenshot"_s, u"first.png"_s,
                           u"-platform"_s, u"offscreen"_s, u"--printer"_s,    u"none"_s}
            << QString() << u"none"_s << u"first.png"_s;
        QTest::newRow("an empty list") << QStringList() << QString() << QString() << QString();
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        const CommandLine line(arguments);
        QTEST(line.value(u"service-url"_s), "serviceUrl");
        QTEST(line.value(u"printer"_s), "printer");
        QTEST(line.value(u"screenshot"_s), "screenshot");
    }

    void unknownOptionsAreNamed()
    {
        // Names come back without their dashes, and neither the known --printer nor its value
        // "none" is reported.
        const CommandLine line({u"tavrel"_s, u"--verbose"_s, u"--printer"_s, u"none"_s});
        QCOMPARE(line.unknownOptions(), QStringList{u"verbose"_s});
    }

    // The command line beats the environment, and the service address loses its trailing slash.
    void theCommandLineBeatsTheEnvironment()
    {
        qputenv("TAVREL_SERVICE_URL", "http://from-env:1");
        qputenv("TAVREL_SUPPORT_PHONE", "0300-1111111");
        // Both trailing slashes must go. The phone is given in the environment only, so it shows
        // that arguments replace single values, not the whole environment.
        const AppConfig config = AppConfig::fromEnvironmentAndArguments(
            {u"tavrel"_s, u"--service-url"_s, u"http://127.0.0.1:8790//"_s});
        // Unset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the variables set.
        qunsetenv("TAVREL_SERVICE_URL");
        qunsetenv("TAVREL_SUPPORT_PHONE");
        QCOMPARE(config.serviceBaseUrl, u"http://127.0.0.1:8790"_s);
        QCOMPARE(config.supportPhone, u"0300-1111111"_s);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
