#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace privateFiles {

namespace {
constexpr QFile::Permissions kFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kFile = QFile::ReadOwner | QFile::WriteOwner;
} // namespace

bool makeFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        // Parents are ordinary folders; the last one is made with the owner's
        // rights from the start, with no moment open to others.
        const QString parent = QFileInfo(QDir::cleanPath(path)).absolutePath();
        if (!QDir().mkpath(parent) || !QDir().mkdir(path, kFolder))
            return QFileInfo(path).isDir();
    }
    QFile::setPermissions(path, kFolder);
    return QFileInfo(path).isDir();
}

void restrictFile(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, kFile);
}

bool createFile(const QString &path)
{
    if (QFileInfo::exists(path)) {
        restrictFile(path);
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFile))
        return QFileInfo::exists(path);
    file.close();
    return true;
}

} // namespace privateFiles
