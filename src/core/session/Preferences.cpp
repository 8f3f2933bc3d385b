/*
 * Wraps one QSettings object behind typed getters that answer with nothing when a stored value has
 * the wrong type. Reads and writes go through settings(), which opens the store if it is still
 * closed, so an early open() only fixes when that happens. The test file path is looked at only
 * while opening, so a new path takes effect once the old store is closed.
 */
#include "core/session/Preferences.h"

#include <QSettings>

namespace {
QString g_testFile;
}

Preferences &Preferences::instance()
{
    static Preferences prefs;
    return prefs;
}

Preferences::~Preferences() = default;

void Preferences::open()
{
    if (m_settings)
        return;
    if (!g_testFile.isEmpty())
        m_settings = std::make_unique<QSettings>(g_testFile, QSettings::IniFormat);
    else
        m_settings = std::make_unique<QSettings>(); // native format, organisation/application names
}

bool Preferences::isOpen() const
{
    return m_settings != nullptr;
}

QSettings *Preferences::settings() const
{
    // Reading before start-up opened the store is a programming error elsewhere, but a
    // counter program must not crash for it: open on demand.
    if (!m_settings)
        const_cast<Preferences *>(this)->open();
    return m_settings.get();
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant v = settings()->value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Whole numbers pass as their decimal text, so a stored 42 reads as "42".
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        return std::nullopt; // lists, maps, flags stored under a text key
    }
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const QVariant v = settings()->value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QString: {
        // Text-based stores (INI on Linux) give every value back as text.
        bool ok = false;
        // The whole text must be a number that fits: " 42 " gives 42, while "42x" or an empty text
        // leaves `ok` false and reads as absent.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const QVariant v = settings()->value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Text-based stores return flags as text. " TRUE " is accepted after trimming and lowering,
    // but "1", "yes" and an integer 1 read as absent.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

bool Preferences::contains(const QString &key) const
{
    return settings()->contains(key);
}

void Preferences::setString(const QString &key, const QString &value)
{
    settings()->setValue(key, value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    settings()->setValue(key, value);
}

void Preferences::setBool(const QString &key, bool value)
{
    settings()->setValue(key, value);
}

void Preferences::remove(const QString &key)
{
    settings()->remove(key);
}

QStringList Preferences::keysStartingWith(const QString &prefix) const
{
    // childKeys() leaves out keys inside groups, so a key such as "group/name" is not found here
    // even if its full name begins with the prefix.
    QStringList keys = settings()->childKeys();
    keys.removeIf([&prefix](const QString &key) { return !key.startsWith(prefix); });
    return keys;
}

void Preferences::sync()
{
    settings()->sync();
}

void Preferences::useFileForTesting(const QString &iniPath)
{
    // Closing comes first so that pending changes still reach the old file; the next access then
    // opens the new one.
    instance().close();
    g_testFile = iniPath;
}

void Preferences::close()
{
    if (m_settings)
        m_settings->sync();
    // This is not final: with the pointer empty, the next getter or setter opens the store again.
    m_settings.reset();
}
