#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// The key-value preference store (session fields, the PIN-lock switch, saved table
// sessions). A value stored with the wrong type reads as absent, never as a
// half-understood value: "abc" is no user id, "maybe" is not a flag.
class Preferences
{
public:
    static Preferences &instance();

    // Opens the platform's native store once; later calls do nothing.
    void open();
    bool isOpen() const;

    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    bool contains(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);
    // The keys at the top level whose names begin with `prefix`.
    QStringList keysStartingWith(const QString &prefix) const;
    // Writes pending changes to disk now (they are otherwise written shortly after).
    void sync();

    // Tests keep their preferences in a file of their own. Closes what is open.
    static void useFileForTesting(const QString &iniPath);
    void close();

    ~Preferences();

private:
    Preferences() = default;
    QSettings *settings() const;

    std::unique_ptr<QSettings> m_settings;
};
