/*
 * Sends Qt's messages to stderr and, when a file is open, appends them there with a time stamp.
 * install() opens the file before it puts the handler in place, and uninstall() closes it and
 * gives the earlier handler back. The file, its path and the handler's writes share one mutex,
 * since messages can come from several threads.
 */
#include "core/Logging.h"

#include "core/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstdio>

namespace {

QMutex g_mutex;
QFile *g_file = nullptr;
QString g_path;
QtMessageHandler g_previous = nullptr;

// Keep the file from growing without end on a counter that runs for years: at
// start, a log over this size is moved aside and a new one begun.
constexpr qint64 kRotateBytes = 5 * 1024 * 1024;

void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    const QByteArray line = msg.toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);

    // Code run under this lock must not log through Qt: the mutex is not recursive, so the handler
    // would wait for itself.
    QMutexLocker lock(&g_mutex);
    if (g_file) {
        const char *level = "";
        switch (type) {
        case QtWarningMsg:
            level = " W";
            break;
        case QtCriticalMsg:
            level = " E";
            break;
        case QtFatalMsg:
            level = " F";
            break;
        // Debug and info lines carry no level letter.
        default:
            break;
        }
        const QByteArray stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
        g_file->write(stamp + level + ' ' + line + '\n');
        // Flushed per line so that the last messages are on disk if the program dies; Qt aborts
        // after a fatal one.
        g_file->flush();
    }
}

} // namespace

namespace logging {

void install(const QString &dataFolder)
{
    QMutexLocker lock(&g_mutex);
    if (!dataFolder.isEmpty() && privateFiles::makeFolder(dataFolder)) {
        g_path = QDir(dataFolder).filePath(QStringLiteral("tavrel.log"));
        QFileInfo info(g_path);
        if (info.exists() && info.size() > kRotateBytes) {
            const QString old = g_path + QStringLiteral(".1");
            // QFile::rename does not overwrite, so the older ".1" has to go first; one old log is
            // kept.
            QFile::remove(old);
            QFile::rename(g_path, old);
        }
        delete g_file;
        g_file = new QFile(g_path);
        // The log names members and amounts: its owner's alone, like the database.
        privateFiles::restrictFile(g_path);
        privateFiles::restrictFile(g_path + QStringLiteral(".1"));
        if (!g_file->open(QIODevice::Append | QIODevice::Text, QFile::ReadOwner | QFile::WriteOwner)) {
            delete g_file;
            g_file = nullptr;
            // An empty path tells logFilePath() callers that no file is written; stderr still is.
            g_path.clear();
        }
    }
    QtMessageHandler prev = qInstallMessageHandler(handler);
    // After a second install() the previous handler is our own; storing it would make uninstall()
    // put it back.
    if (prev != handler)
        g_previous = prev;
}

QString logFilePath()
{
    QMutexLocker lock(&g_mutex);
    return g_path;
}

void uninstall()
{
    {
        QMutexLocker lock(&g_mutex);
        delete g_file;
        g_file = nullptr;
        g_path.clear();
    }
    // A null g_previous brings Qt's default handler back.
    qInstallMessageHandler(g_previous);
}

} // namespace logging
