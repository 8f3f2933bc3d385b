/*
 * Keeps logo images on disk and hands them out over HTTP. saveLogo() writes the bytes under a
 * random name and answers a relative path, which is what remove() and serve() take back. prepare()
 * has to run before serving, because serve() compares each file's real location with the canonical
 * root that prepare() leaves in m_root. Refusals in serve() all give the same 404, so a caller
 * cannot tell a missing file from a withheld one.
 */
#include "Storage.h"

#include "Crypto.h"
#include "Router.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

bool Storage::prepare(QString *error)
{
    if (!QDir().mkpath(m_root + QStringLiteral("/logos"))) {
        *error = QStringLiteral("cannot create storage folder %1").arg(m_root);
        return false;
    }
    // Comes after mkpath because canonicalFilePath() is empty for a folder that does not exist.
    m_root = QFileInfo(m_root).canonicalFilePath();
    return true;
}

void Storage::registerRoutes(Router &router)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/storage/{*rest}"), Access::Public, Body::None,
               [this](Request &r) { return serve(r.params.value(0)); });
}

QString Storage::imageType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    // A RIFF file holds the tag in bytes 0-3, a length in 4-7 and the format name in 8-11, hence
    // at least 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

// The type becomes the file's suffix, so it must be one that imageType() answers: serve() matches
// no other.
QString Storage::saveLogo(const QByteArray &bytes, const QString &type)
{
    // The name is ours, never the uploaded file's: nothing the client sends reaches the path.
    const QString relative = QStringLiteral("logos/%1.%2").arg(crypto::randomHex(16), type);
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves no
    // half-written logo.
    QSaveFile file(m_root + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ApiError(500, QStringLiteral("The logo could not be stored."));
    return relative;
}

void Storage::remove(const QString &relativePath)
{
    if (relativePath.isEmpty() || relativePath.contains(QLatin1String("..")))
        return;
    QFile::remove(m_root + QLatin1Char('/') + relativePath);
}

Reply Storage::serve(const QString &relativePath) const
{
    // Only names this service gives its logos, and only logos a club still has: nothing else
    // that happens to lie in the folder (a stray file, a link, a replaced logo) is handed out.
    static const QRegularExpression ours(QStringLiteral("^logos/[0-9a-f]{32}\\.(png|jpg|webp)$"));
    // With no lookup set, nothing is served.
    if (!ours.match(relativePath).hasMatch() || !m_isLogo || !m_isLogo(relativePath))
        return http::error(404, QStringLiteral("Not found."));
    const QString cleaned = QDir::cleanPath(relativePath);
    const bool unsafe = cleaned.isEmpty() || QFileInfo(m_root + QLatin1Char('/') + cleaned).isSymLink()
                        || cleaned.startsWith(QLatin1Char('/')) || cleaned.startsWith(QLatin1String(".."))
                        || cleaned.contains(QLatin1Char('\\')) || cleaned.contains(QChar(0));
    const QFileInfo info(m_root + QLatin1Char('/') + cleaned);
    const QString canonical = info.canonicalFilePath();
    // The slash matters: for a root of /data/storage, a file in /data/storage2 would pass a bare
    // prefix test.
    if (unsafe || canonical.isEmpty() || !canonical.startsWith(m_root + QLatin1Char('/')) || !info.isFile())
        return http::error(404, QStringLiteral("Not found."));
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return http::error(404, QStringLiteral("Not found."));
    Reply r;
    r.body = file.readAll();
    const QString suffix = info.suffix().toLower();
    r.contentType = suffix == QLatin1String("png")    ? "image/png"
                    : suffix == QLatin1String("webp") ? "image/webp"
                    : suffix == QLatin1String("jpg")  ? "image/jpeg"
                                                      : "application/octet-stream";
    // Keeps browsers from guessing another type out of the bytes.
    r.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    return r;
}
