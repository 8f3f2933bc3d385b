#pragma once

#include "Http.h"

#include <QByteArray>
#include <QString>

#include <functional>

class Router;

// The club logos: files under the storage folder, named by the service, served at
// "/storage/<path>" to anyone who has the path (the program loads the image without a token).
class Storage
{
public:
    explicit Storage(const QString &rootDir)
        : m_root(rootDir)
    {}

    bool prepare(QString *error);
    void registerRoutes(Router &router);

    // The image type of these bytes ("png", "jpg", "webp"), or empty when they are none of those.
    static QString imageType(const QByteArray &bytes);
    // Writes an image under a fresh name; answers its path relative to the storage folder.
    QString saveLogo(const QByteArray &bytes, const QString &type);
    void remove(const QString &relativePath);

    Reply serve(const QString &relativePath) const;
    // Whether a club's profile names this path as its logo; only those are served.
    void setLogoLookup(std::function<bool(const QString &)> isLogo) { m_isLogo = std::move(isLogo); }

private:
    QString m_root;
    std::function<bool(const QString &)> m_isLogo;
};
