#include "widgets/AppIcons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace AppIcons {

namespace {

// Stroke drawings on a 24 × 24 grid; "C" is replaced by the colour.
const char *shape(Name name)
{
    switch (name) {
    case Name::Eye:
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)";
    case Name::EyeOff:
        return R"(<path d="M9.9 5.2A9.8 9.8 0 0 1 12 5c6.4 0 10 7 10 7a17 17 0 0 1-2.6 3.5M6.6 6.6A16.5 16.5 0 0 0 2 12s3.6 7 10 7a9.6 9.6 0 0 0 5.4-1.6"/><path d="M9.9 9.9a3 3 0 0 0 4.2 4.2"/><path d="M3 3l18 18"/>)";
    case Name::Lock:
        return R"(<rect x="4" y="11" width="16" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)";
    case Name::Search:
        return R"(<circle cx="11" cy="11" r="7"/><path d="M20.5 20.5l-4.5-4.5"/>)";
    case Name::Close:
        return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
    case Name::ChevronDown:
        return R"(<path d="M6 9l6 6 6-6"/>)";
    case Name::Check:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case Name::AlertCircle:
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 7.5v5.5"/><path d="M12 16.4v.1"/>)";
    case Name::Info:
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 11v5.5"/><path d="M12 7.6v.1"/>)";
    case Name::Warning:
        return R"(<path d="M10.3 3.9L2.2 18a2 2 0 0 0 1.7 3h16.2a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z"/><path d="M12 9v4.5"/><path d="M12 17.2v.1"/>)";
    case Name::Trash:
        return R"(<path d="M3.5 6h17"/><path d="M8.5 6V4a1 1 0 0 1 1-1h5a1 1 0 0 1 1 1v2"/><path d="M18.5 6l-.9 13.1a2 2 0 0 1-2 1.9H8.4a2 2 0 0 1-2-1.9L5.5 6"/><path d="M10 10.5v6M14 10.5v6"/>)";
    case Name::Phone:
        return R"(<path d="M21 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 1.1 4.2 2 2 0 0 1 3.1 2h3a2 2 0 0 1 2 1.7c.1 1 .4 1.9.7 2.8a2 2 0 0 1-.5 2.1L7.1 9.9a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.8.7a2 2 0 0 1 1.7 2z"/>)";
    case Name::Mail:
        return R"(<rect x="2.5" y="4.5" width="19" height="15" rx="2"/><path d="M3 6.5l9 6.5 9-6.5"/>)";
    case Name::Person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7"/>)";
    case Name::Block:
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M5.3 5.3l13.4 13.4"/>)";
    }
    return "";
}

} // namespace

QPixmap linePixmap(const char *shape, const QColor &color, int size, qreal dpr)
{
    const QByteArray svg = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                                             "fill=\"none\" stroke=\"")
                           + color.name(QColor::HexRgb).toLatin1()
                           + QByteArrayLiteral("\" stroke-width=\"2\" stroke-linecap=\"round\" "
                                               "stroke-linejoin=\"round\">")
                           + QByteArray(shape) + QByteArrayLiteral("</svg>");
    QSvgRenderer renderer(svg);
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setOpacity(color.alphaF());
    renderer.render(&p);
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QPixmap pixmap(Name name, const QColor &color, int size, qreal dpr)
{
    return linePixmap(shape(name), color, size, dpr);
}

QIcon icon(Name name, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace AppIcons
