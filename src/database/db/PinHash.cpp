#include "database/db/PinHash.h"

#include <QRegularExpression>

#include <sodium.h>

#include <stdexcept>

namespace {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// The PIN is checked at the counter while a customer waits, so the cost must stay
// well under a second on a modest PC. The interactive limits (2 passes, 64 MiB)
// take a few tens of milliseconds there and still make guessing every four-digit
// PIN from a stolen file a matter of minutes rather than microseconds; the file
// itself is the real boundary, the hash only keeps the PIN from lying in plain text.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

} // namespace

QString PinHash::hash(const QString &pin)
{
    ensureSodium();
    const QByteArray utf8 = pin.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        throw std::runtime_error("PIN hashing failed (out of memory)");
    }
    return QString::fromLatin1(out);
}

bool PinHash::verify(const QString &pin, const QString &stored)
{
    const QByteArray text = stored.trimmed().toUtf8();
    // libsodium reads the stored value as a C string of bounded length; anything
    // longer or with an embedded NUL is not one of ours.
    if (text.isEmpty() || text.size() >= qsizetype(crypto_pwhash_STRBYTES) || text.contains('\0'))
        return false;
    // Only argon2id strings are ever written; a value without that prefix (a PIN
    // stored in plain text by an older copy, say) is not a hash and never matches.
    if (!text.startsWith(crypto_pwhash_argon2id_STRPREFIX))
        return false;
    ensureSodium();
    const QByteArray utf8 = pin.toUtf8();
    return crypto_pwhash_str_verify(text.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

bool PinHash::isHash(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^\$argon2id\$v=19\$m=(\d{1,9}),t=(\d{1,3}),p=1\$[A-Za-z0-9+/]{16,}\$[A-Za-z0-9+/]{16,}$)"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch() || text.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const qint64 memoryKiB = m.captured(1).toLongLong();
    const int passes = m.captured(2).toInt();
    if (memoryKiB > 256 * 1024 || passes > 16)
        return false;
    ensureSodium();
    const QByteArray utf8 = text.toUtf8();
    // -1: libsodium cannot read it as a hash at all.
    return crypto_pwhash_str_needs_rehash(utf8.constData(), kOpsLimit, kMemLimit) != -1;
}
