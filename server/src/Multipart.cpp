/*
 * Cuts a raw form upload into parts by position in the byte array. The boundary comes out of the
 * content type, then one loop walks from delimiter to delimiter, and a turn takes one part's
 * headers and data. The same parameter reader serves the content type and the disposition lines.
 * One bad part discards those already read.
 */
#include "Multipart.h"

namespace {

QByteArray parameter(const QByteArray &header, const QByteArray &name)
{
    // Parameters are "; key=value" or "; key=\"value\"", in any order.
    const QList<QByteArray> pieces = header.split(';');
    // Piece 0 is the header's main value, such as form-data, so parameters start at 1.
    for (int i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const int eq = piece.indexOf('=');
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    // Read from the header as received, since boundaries are case-sensitive.
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;

    QList<FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    while (true) {
        // `pos` is at the start of a delimiter here. With boundary abc it moves 5 bytes past
        // --abc, where another -- ends the form and a line break opens a part.
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return std::nullopt;
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            return std::nullopt;

        FormPart part;
        const QList<QByteArray> headerLines = body.mid(pos, headerEnd - pos).split('\n');
        for (QByteArray line : headerLines) {
            line = line.trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = QString::fromUtf8(parameter(value, "name"));
                // An empty filename still marks the part as a file.
                if (value.contains("filename=")) {
                    part.isFile = true;
                    part.fileName = QString::fromUtf8(parameter(value, "filename"));
                }
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        if (part.name.isEmpty())
            return std::nullopt;
        part.data = body.mid(headerEnd + 4, next - (headerEnd + 4));
        parts.append(part);
        // Skips only the line break, which is not part of the data, so the next turn starts on the
        // delimiter.
        pos = next + 2;
    }
}
