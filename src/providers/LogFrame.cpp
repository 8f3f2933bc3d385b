/*
 * Writes a titled block of key and value lines to the debug log, turning each value into text by
 * its type and descending into lists.
 */
#include "providers/LogFrame.h"

#include <QStringList>
#include <QtDebug>

namespace {

QString logValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    const int type = value.metaType().id();
    // Elements pass through this function again, so a nested list keeps its own brackets and an
    // absent element reads null.
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts.append(logValueText(element));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // The g format drops trailing zeros: 250.0 reads 250, and 0.1 + 0.2 reads 0.3.
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

void logFrame(const QString &title, const LogFrameValues &values)
{
    static const QString rule = QString(28, QChar(0x2501)); // ━
    qDebug().noquote() << rule;
    qDebug().noquote() << QStringLiteral("🔥 ") + title;
    for (const auto &[key, value] : values)
        qDebug().noquote() << QStringLiteral("👉 ") + key + QStringLiteral(": ") + logValueText(value);
    qDebug().noquote() << rule;
}
