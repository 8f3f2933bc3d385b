/*
 * Captures up to 48 return addresses, has glibc turn them into text and makes C++ names readable
 * where it can. Frames that cannot be demangled keep their raw text.
 */
#include "core/StackTrace.h"

#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>

namespace {

QString demangleFrame(const char *symbol)
{
    // glibc writes "binary(mangled+0x1f) [0xaddr]"; make the mangled part readable.
    QString text = QString::fromLocal8Bit(symbol);
    const int open = text.indexOf(QLatin1Char('('));
    const int plus = text.indexOf(QLatin1Char('+'), open);
    // A frame without a name, such as "binary(+0x1f)", has nothing to demangle.
    if (open < 0 || plus < 0 || plus == open + 1)
        return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLatin1();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        text = QString::fromLatin1(demangled);
        std::free(demangled);
    }
    return text;
}

} // namespace

QString currentStackTrace(int skipFrames)
{
    void *frames[48];
    const int count = backtrace(frames, 48);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return QStringLiteral("<no stack trace>");
    QStringList parts;
    // The default skip of 1 drops this function's own frame.
    for (int i = skipFrames; i < count; ++i)
        parts << demangleFrame(symbols[i]);
    // backtrace_symbols allocates one block for the whole array, so the strings are not freed
    // singly.
    std::free(symbols);
    return parts.join(QStringLiteral(" <- "));
}
