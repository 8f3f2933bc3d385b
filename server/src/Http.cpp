/*
 * Builds the answers handlers send back and checks the text and numbers that arrive in JSON
 * bodies. JSON answers go through json(), which the success and error helpers call with a "status"
 * flag in the body. Input is checked at two levels: checkJsonText() looks at a whole body, first
 * as raw bytes and then as a parsed tree, while JsonInput reads single fields with type, length
 * and range checks. Both rely on isCleanText() for what counts as acceptable text, and both report
 * a failure by throwing ApiError(422), which fromError() can turn into a reply.
 */
#include "Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <QStringDecoder>

#include <cmath>

namespace http {

// Leaves contentType at Reply's default, which is already JSON; html() has to set its own.
Reply json(int status, const QJsonObject &body)
{
    Reply r;
    r.status = status;
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

// The fields are inserted after the flag, so a "status" among them replaces the true set here.
static QJsonObject withStatus(const QJsonObject &fields)
{
    QJsonObject o{{QStringLiteral("status"), true}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

Reply ok(const QJsonObject &fields)
{
    return json(200, withStatus(fields));
}
Reply created(const QJsonObject &fields)
{
    return json(201, withStatus(fields));
}

Reply error(int status, const QString &message, const QString &field)
{
    QJsonObject o{{QStringLiteral("status"), false}, {QStringLiteral("message"), message}};
    // "errors" maps the field to a list of messages, here holding the same single message. With no
    // field the key is left out altogether, so a client can tell a general failure from one tied
    // to an input.
    if (!field.isEmpty())
        o.insert(QStringLiteral("errors"), QJsonObject{{field, QJsonArray{message}}});
    return json(status, o);
}

Reply html(int status, const QString &page)
{
    Reply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = page.toUtf8();
    return r;
}

Reply fromError(const ApiError &e)
{
    Reply r = error(e.status(), e.message(), e.field());
    // Zero means no delay was given, so the header is left out rather than sent as 0, which would
    // invite an immediate retry.
    if (e.retryAfter() > 0)
        r.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(e.retryAfter())));
    return r;
}

// Walks UTF-16 units, not characters. An empty text passes.
bool isCleanText(const QString &text, bool multiLine)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Steps over the low half of a valid pair. Without this the next turn would meet it
            // alone and refuse every character above U+FFFF.
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return false;
        if (multiLine && (c == u'\t' || c == u'\n' || c == u'\r'))
            continue;
        // C0, DEL and C1 controls: invisible on screen and on the receipt, and a way to forge lines.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
        // Invisible characters that reorder or break everything shown after them: direction
        // embeddings, overrides and isolates, and the line and paragraph separators. The bare
        // direction marks (U+200E, U+200F, U+061C) only steer the neighbouring punctuation and
        // turn up in names typed in Urdu, so they stay.
        if ((c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029)
            return false;
    }
    return true;
}

namespace {

// A JSON parser may pair a lone \uD800 with whatever follows; find such escapes in the raw text.
bool escapesPairUp(const QByteArray &body)
{
    const auto hexAt = [&body](qsizetype at, uint *value) {
        if (at + 4 > body.size())
            return false;
        bool ok = false;
        *value = body.mid(at, 4).toUInt(&ok, 16);
        return ok;
    };
    // Tracks whether the scan is inside a string, since escapes only have meaning there.
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body.at(i);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
        } else if (c == '\\' && i + 1 < body.size()) {
            if (body.at(i + 1) != 'u') {
                ++i;
                continue;
            }
            uint unit = 0;
            if (!hexAt(i + 2, &unit))
                return true; // malformed: the parser refuses it
            i += 5;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                uint low = 0;
                if (i + 2 >= body.size() || body.at(i + 1) != '\\' || body.at(i + 2) != 'u' || !hexAt(i + 3, &low)
                    || low < 0xDC00 || low > 0xDFFF)
                    return false;
                i += 6;
            }
        }
    }
    return true;
}

// Walks the tree recursively. Array elements keep the key of their array, so an exempt key covers
// strings in its list as well, whereas members of a nested object are judged by their own keys.
// Exemption goes by name at any depth and covers values only: key names are checked regardless.
// Numbers, booleans and nulls pass.
void checkValue(const QJsonValue &value, const QStringList &exempt, const QString &key)
{
    if (value.isString()) {
        if (!exempt.contains(key) && !isCleanText(value.toString()))
            throw ApiError(422,
                           QStringLiteral("The %1 field may not contain control characters.")
                               .arg(JsonInput::label(key.isEmpty() ? QStringLiteral("request") : key)),
                           key);
    } else if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            checkValue(v, exempt, key);
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!isCleanText(it.key()))
                throw ApiError(422, QStringLiteral("The request may not contain control characters."));
            checkValue(it.value(), exempt, it.key());
        }
    }
}

} // namespace

void checkJsonText(const QByteArray &body, const QJsonObject &parsed, const QStringList &exempt)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to a QString, so this otherwise
    // unused variable is what makes hasError() meaningful below.
    const QString decoded = utf8(body);
    Q_UNUSED(decoded);
    if (utf8.hasError())
        throw ApiError(422, QStringLiteral("The request body is not valid UTF-8."));
    // Done on the raw bytes before the walk, because the parsed strings may no longer show how the
    // escapes were written.
    if (!escapesPairUp(body))
        throw ApiError(422, QStringLiteral("The request contains an unpaired surrogate."));
    checkValue(parsed, exempt, QString());
}

} // namespace http

QString JsonInput::label(const QString &key)
{
    QString l = key;
    l.replace(QLatin1Char('_'), QLatin1Char(' '));
    return l;
}

bool JsonInput::has(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

QString JsonInput::requiredText(const QString &key, int maxLength) const
{
    if (!has(key))
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    // A text of blanks only, such as "   ", is trimmed to empty by optionalText() and so counts as
    // missing here.
    const std::optional<QString> text = optionalText(key, maxLength);
    if (!text || text->isEmpty())
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    return *text;
}

// Gives nullopt for an absent or null field, but an empty text for one sent empty, so callers can
// tell "not sent" from "cleared".
std::optional<QString> JsonInput::optionalText(const QString &key, int maxLength) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (!v.isString())
        throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(label(key)), key);
    // Trimming comes first, so surrounding tabs or newlines are dropped instead of refused, and
    // the length limit applies to what is kept. That length is in UTF-16 units: an emoji outside
    // the basic plane counts as two.
    QString text = v.toString().trimmed();
    if (!http::isCleanText(text))
        throw ApiError(422, QStringLiteral("The %1 field may not contain control characters.").arg(label(key)), key);
    // A null QString is bound as SQL NULL; an empty text must stay an empty text.
    if (text.isNull())
        text = QStringLiteral("");
    if (text.size() > maxLength)
        throw ApiError(
            422, QStringLiteral("The %1 field may not be longer than %2 characters.").arg(label(key)).arg(maxLength),
            key);
    return text;
}

double JsonInput::requiredNumber(const QString &key, double min, double max) const
{
    const std::optional<double> n = optionalNumber(key, min, max);
    if (!n)
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    return *n;
}

// Both bounds are inclusive.
std::optional<double> JsonInput::optionalNumber(const QString &key, double min, double max) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw ApiError(422, QStringLiteral("The %1 field must be a number.").arg(label(key)), key);
    const double d = v.toDouble();
    if (d < min)
        throw ApiError(422, QStringLiteral("The %1 field must be at least %2.").arg(label(key)).arg(min), key);
    // Fixed notation without decimals keeps large limits readable: 1e12 is shown as 1000000000000,
    // not 1e+12.
    if (d > max)
        throw ApiError(
            422, QStringLiteral("The %1 field may not be greater than %2.").arg(label(key)).arg(max, 0, 'f', 0), key);
    return d;
}

qint64 JsonInput::requiredInteger(const QString &key, qint64 min, qint64 max) const
{
    const std::optional<qint64> n = optionalInteger(key, min, max);
    if (!n)
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(label(key)), key);
    return *n;
}

std::optional<qint64> JsonInput::optionalInteger(const QString &key, qint64 min, qint64 max) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    const double d = v.toDouble();
    // 2^53: beyond it a JSON number no longer names one integer.
    if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        throw ApiError(422, QStringLiteral("The %1 field must be a whole number.").arg(label(key)), key);
    // The magnitude check above keeps this conversion within qint64; casting a double outside that
    // range would be undefined behaviour.
    const qint64 n = static_cast<qint64>(d);
    if (n < min)
        throw ApiError(422, QStringLiteral("The %1 field must be at least %2.").arg(label(key)).arg(min), key);
    if (n > max)
        throw ApiError(422, QStringLiteral("The %1 field may not be greater than %2.").arg(label(key)).arg(max), key);
    return n;
}
