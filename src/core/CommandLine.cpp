#include "core/CommandLine.h"

#include <QCommandLineParser>

namespace {

// Every option the program reads: the settings of AppConfig, then the ones start-up uses.
const char *const kOptions[] = {"service-url", "reachability-host", "support-phone", "support-email",
                                "printer",     "screenshot",        "window-size"};

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options (-platform, -style…) reach the parser too; they are not read as
    // runs of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *name : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    // An unknown option makes parse() answer false; the known ones are read all the same.
    parser.parse(arguments.isEmpty() ? QStringList{QString()} : arguments);
    for (const char *name : kOptions) {
        const QString key = QString::fromLatin1(name);
        if (parser.isSet(key))
            m_values.insert(key, parser.value(key));
    }
    m_unknown = parser.unknownOptionNames();
}
