/*
 * Registers the embedded assets once, then loads four Inter weights from them and sets the
 * application font.
 */
#include "core/Resources.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

// Kept outside namespaces because Q_INIT_RESOURCE declares an external function that must resolve
// globally.
static void initAssetsResource()
{
    Q_INIT_RESOURCE(assets);
}

namespace resources {

void init()
{
    static bool done = false;
    if (!done) {
        initAssetsResource();
        done = true;
    }
}

bool installInterFont()
{
    init();
    bool ok = true;
    for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"}) {
        const QString path = QStringLiteral(":/assets/fonts/Inter-%1.otf").arg(QLatin1String(weight));
        if (QFontDatabase::addApplicationFont(path) < 0)
            ok = false;
    }
    // Set even when a weight failed to load; the result reports that.
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    QGuiApplication::setFont(font);
    return ok;
}

} // namespace resources
