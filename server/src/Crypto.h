#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Every secret the service keeps or hands out goes through here, on libsodium.
namespace crypto {

bool init();

// argon2id, in libsodium's self-describing text form (algorithm, limits and salt included).
// `light` uses libsodium's minimum cost: for test runs only, where hundreds of hashes are made.
QString hashPassword(const QString &password, bool light = false);
bool verifyPassword(const QString &hash, const QString &password);

// 32 random bytes as 64 hex digits: bearer tokens and reset tokens.
QByteArray randomToken();
// What is stored in place of a token: its SHA-256, hex.
QString tokenDigest(const QByteArray &token);
// A password for a new account, from an alphabet without look-alike characters.
QString randomPassword(int length = 16);
QString randomHex(int bytes);

// The secret key that protects PINs at rest (crypto_secretbox). Kept outside the database so a
// copy of the database alone does not reveal the PINs.
class SecretKey
{
public:
    static constexpr int kSize = 32;
    // Reads the key from `path`, or creates it there (owner read/write only) when missing.
    bool loadOrCreate(const QString &path, QString *error);
    bool setFromHex(const QByteArray &hex, QString *error);
    bool isValid() const { return m_key.size() == kSize; }

    // nonce + ciphertext, base64.
    QString seal(const QString &plain) const;
    std::optional<QString> open(const QString &sealed) const;

private:
    QByteArray m_key;
};

} // namespace crypto
