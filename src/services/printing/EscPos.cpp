/*
 * Builds ESC/POS byte sequences for a receipt printer: text in code page PC437, a feed with cut,
 * and a logo as raster graphics. Text passes through appendChar one character at a time, from the
 * exact match down to a question mark. A picture is reduced to black and white dots by
 * ditheredLogo and packed into bytes by rasterImage. The output of initialize has to reach the
 * printer before any text, because it selects the code page that encodeText assumes. The functions
 * only return data; sending it is left to the caller.
 */
#include "services/printing/EscPos.h"

#include <QHash>
#include <QPainter>

#include <vector>

namespace EscPos {
namespace {

// PC437, bytes 0x80 to 0xFF.
constexpr char16_t kPc437High[] = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                                  u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// A character lost from or added to the table would shift all later ones to wrong bytes; this
// stops the build instead.
static_assert(sizeof(kPc437High) / sizeof(char16_t) == 129, "128 characters and the terminator");

const QHash<char32_t, char> &pc437Map()
{
    static const QHash<char32_t, char> map = [] {
        QHash<char32_t, char> m;
        // The position gives the byte: the first entry, Ç, maps to 0x80 and the last, the no-break
        // space, to 0xFF.
        for (int i = 0; i < 128; ++i)
            m.insert(char32_t(kPc437High[i]), char(0x80 + i));
        return m;
    }();
    return map;
}

// Characters PC437 does not hold but that have a plain stand-in.
const char *standIn(char32_t c)
{
    switch (c) {
    case U'\u20B9': // rupee sign
    case U'\u20A8': // rupee sign, older form
        return "Rs";
    case U'\u20AC':
        return "EUR";
    case U'\u2018':
    case U'\u2019':
    case U'\u201A':
    case U'\u2032':
        return "'";
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
    case U'\u2033':
        return "\"";
    case U'\u2010':
    case U'\u2011':
    case U'\u2012':
    case U'\u2013':
    case U'\u2014':
    case U'\u2015':
    case U'\u2212':
        return "-";
    case U'\u2026':
        return "...";
    case U'\u2022':
        return "*";
    case U'\u00D7':
        return "x";
    case U'\u2192':
        return "->";
    case U'\u2009':
    case U'\u200A':
    case U'\u202F':
    case U'\u2002':
    case U'\u2003':
        return " ";
    default:
        return nullptr;
    }
}

void appendChar(QByteArray &out, char32_t c)
{
    if (c == U'\n') {
        out.append('\n');
        return;
    }
    if (c == U'\t') {
        out.append(' ');
        return;
    }
    // A control character could act as a command, as ESC (0x1B) does, so it is printed as a
    // question mark.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        out.append('?');
        return;
    }
    if (c < 0x7F) {
        out.append(char(c));
        return;
    }
    if (const auto it = pc437Map().constFind(c); it != pc437Map().cend()) {
        out.append(*it);
        return;
    }
    if (const char *plain = standIn(c)) {
        out.append(plain);
        return;
    }
    // Zero-width marks add nothing to the paper.
    if (c == U'\u200B' || c == U'\u200C' || c == U'\u200D' || c == U'\uFEFF')
        return;
    // "ō" → "o", "Ş" → "S": the letter without its mark, if the code page has it.
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    // An emoji also has two UTF-16 units here, but its first is a surrogate that matches neither
    // test, so it ends as a question mark.
    if (decomposed.size() > 1) {
        const QChar base = decomposed.at(0);
        if (base.unicode() >= 0x20 && base.unicode() < 0x7F) {
            out.append(char(base.unicode()));
            return;
        }
        // The bare letter may itself lie outside ASCII: ά leads to α, which the table holds.
        if (const auto it = pc437Map().constFind(base.unicode()); it != pc437Map().cend()) {
            out.append(*it);
            return;
        }
    }
    out.append('?');
}

} // namespace

QByteArray initialize()
{
    // The reset comes first, as it would undo the choice of code page. The lengths are explicit
    // because the second sequence ends in a zero byte, which would otherwise be taken for the
    // terminator.
    return QByteArray("\x1B\x40", 2) + QByteArray("\x1B\x74\x00", 3);
}

QByteArray encodeText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // UCS-4 makes a surrogate pair one character, so it yields one question mark and not two.
    for (const char32_t c : text.toUcs4())
        appendChar(out, c);
    return out;
}

QByteArray feedAndCut(int lines)
{
    QByteArray out("\x1B\x64", 2);
    // The count is a single byte: 300 feeds 255 lines and -1 feeds none.
    out.append(char(qBound(0, lines, 255)));
    out.append("\x1D\x56\x00", 3);
    return out;
}

QImage ditheredLogo(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // Small pictures are enlarged to the box as well. An extremely long or thin one can round to a
    // side of 0, which the next check catches.
    const QSize fitted = image.size().scaled(QSize(kPaperDots, kLogoMaxHeight), Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return {};

    // Transparent parts are paper: lay the picture on white first.
    QImage canvas(kPaperDots, fitted.height(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The canvas spans the full paper width, so centring is done with white columns inside the
        // picture.
        const int left = (kPaperDots - fitted.width()) / 2;
        p.drawImage(QRect(QPoint(left, 0), fitted), image);
    }
    const QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);

    const int w = grey.width();
    const int h = grey.height();
    // Floats, because the spread error leaves fractions and can push a level below 0 or above 255.
    std::vector<float> level(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            level[size_t(y) * w + x] = float(line[x]);
    }

    QImage out(w, h, QImage::Format_Mono);
    out.setColor(0, qRgb(255, 255, 255));
    // Index 1 must stay black: rasterImage tests for it.
    out.setColor(1, qRgb(0, 0, 0));
    out.fill(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float old = level[size_t(y) * w + x];
            // A level of 100 turns black and leaves an error of 100, of which the right neighbour
            // gets 43.75, and the row below 18.75, 31.25 and 6.25. A level of 200 turns white with
            // an error of -55.
            const bool black = old < 128.0f;
            const float error = old - (black ? 0.0f : 255.0f);
            if (black)
                out.setPixel(x, y, 1);
            const auto spread = [&](int dx, int dy, float share) {
                const int nx = x + dx;
                const int ny = y + dy;
                // The shares go only to dots not yet visited, so no decision is changed later.
                // `ny` needs no lower bound as `dy` is never negative, and shares beyond an edge
                // are dropped.
                if (nx >= 0 && nx < w && ny < h)
                    level[size_t(ny) * w + nx] += error * share;
            };
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    }
    return out;
}

QByteArray rasterImage(const QImage &image)
{
    const QImage mono = ditheredLogo(image);
    if (mono.isNull())
        return {};

    // Rounded up to whole bytes: 10 dots take 2, and the unused bits stay 0, which is white.
    const int bytesPerRow = (mono.width() + 7) / 8;
    // Rows as the printer wants them: most significant bit leftmost, 1 = black.
    QByteArray rows;
    rows.reserve(bytesPerRow * mono.height());
    bool anyBlack = false;
    for (int y = 0; y < mono.height(); ++y) {
        for (int byte = 0; byte < bytesPerRow; ++byte) {
            uchar bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                // Dot 9, for example, is bit 1 of byte 1 and sets the mask 0x40.
                if (x < mono.width() && mono.pixelIndex(x, y) == 1)
                    bits |= uchar(0x80 >> bit);
            }
            anyBlack = anyBlack || bits != 0;
            rows.append(char(bits));
        }
    }
    // An entirely white picture would only feed blank paper, so it gives no bytes, like a null
    // one.
    if (!anyBlack)
        return {};

    // Bands of at most 128 rows: small printers choke on one tall raster.
    constexpr int kBand = 128;
    QByteArray out;
    for (int top = 0; top < mono.height(); top += kBand) {
        // 300 rows give bands of 128, 128 and 44.
        const int height = qMin(kBand, mono.height() - top);
        // Each band needs its own header: the command, then the width in bytes and the height in
        // dots, low byte first. A height of 44 is sent as 0x2C 0x00.
        out.append("\x1D\x76\x30\x00", 4);
        out.append(char(bytesPerRow & 0xFF));
        out.append(char((bytesPerRow >> 8) & 0xFF));
        out.append(char(height & 0xFF));
        out.append(char((height >> 8) & 0xFF));
        out.append(rows.mid(top * bytesPerRow, height * bytesPerRow));
    }
    return out;
}

} // namespace EscPos
