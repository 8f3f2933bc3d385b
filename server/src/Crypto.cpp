/*
 * Wraps libsodium and Qt's hashing for passwords, tokens and sealed text, passing values as
 * QString or QByteArray. Passwords and tokens are kept one way, as a salted argon2id hash or a
 * plain SHA-256, while SecretKey encrypts text so that it can be read back. init() must succeed
 * before the rest is used. A SecretKey has to be filled by loadOrCreate() or setFromHex() before
 * seal() is called.
 */
#include "Crypto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace crypto {

bool init()
{
    // sodium_init() returns 1 when the library is already set up, so repeated calls succeed too.
    return sodium_init() >= 0;
}

// Returns an empty string when libsodium cannot finish, for example for lack of memory;
// verifyPassword() rejects such a hash.
QString hashPassword(const QString &password, bool light)
{
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              light ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              light ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    // Cost limits and salt are read from the hash itself, so light and normal hashes both verify
    // here.
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), static_cast<size_t>(raw.size()));
    return QString::fromLatin1(raw.toHex());
}

QByteArray randomToken()
{
    return randomHex(32).toLatin1();
}

QString tokenDigest(const QByteArray &token)
{
    // Hashes the token's text as given, not the bytes its hex digits stand for.
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

QString randomPassword(int length)
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Leaves out the terminating zero, giving 55 characters; randombytes_uniform picks among them
    // without the bias of a plain modulo.
    const uint32_t n = sizeof(alphabet) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[randombytes_uniform(n)]));
    return out;
}

bool SecretKey::loadOrCreate(const QString &path, QString *error)
{
    QFile file(path);
    // An existing file is never replaced, even when malformed: a new key could not open what the
    // old one sealed.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read key file %1").arg(path);
            return false;
        }
        const QByteArray hex = file.readAll().trimmed();
        return setFromHex(hex, error);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray raw(kSize, Qt::Uninitialized);
    randombytes_buf(raw.data(), kSize);
    // Created empty with owner-only rights first, so the key is never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(raw.toHex() + '\n') != kSize * 2 + 1) {
        *error = QStringLiteral("cannot write key file %1").arg(path);
        return false;
    }
    file.close();
    m_key = raw;
    return true;
}

bool SecretKey::setFromHex(const QByteArray &hex, QString *error)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    // fromHex() skips characters that are not hex, so the bytes are encoded again and compared; 64
    // digits with a stray "z" decode to 32 bytes but fail here.
    if (raw.size() != kSize || raw.toHex() != hex.toLower()) {
        *error = QStringLiteral("the service key must be %1 bytes written as hex").arg(kSize);
        return false;
    }
    m_key = raw;
    return true;
}

QString SecretKey::seal(const QString &plain) const
{
    const QByteArray message = plain.toUtf8();
    // Nonce, MAC and ciphertext in that order: a 4-digit PIN takes 24 + 16 + 4 = 44 bytes, or 60
    // base64 characters.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A nonce must not repeat under one key; a fresh one also makes equal texts seal differently.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return QString::fromLatin1(out.toBase64());
}

std::optional<QString> SecretKey::open(const QString &sealed) const
{
    const QByteArray box = QByteArray::fromBase64(sealed.toLatin1());
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Exactly 40 bytes is still valid: it is a sealed empty string.
    if (box.size() < overhead || !isValid())
        return std::nullopt;
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // The MAC is checked first, so a wrong key or altered data yields nullopt, not garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace crypto
