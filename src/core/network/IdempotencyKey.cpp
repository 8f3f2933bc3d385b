/*
 * Makes and reads the keys that tie a service record to a local row. Making and matching a key
 * both go through deviceId(), which creates and saves an id when none is stored, so renewing the
 * id makes earlier keys foreign to this device.
 */
#include "core/network/IdempotencyKey.h"

#include "core/session/Preferences.h"

#include <QUuid>
#include <QVariantMap>

namespace idempotency {

namespace {
const QString kPreference = QStringLiteral("device_id");
}

QString deviceId()
{
    Preferences &preferences = Preferences::instance();
    // A blank stored id counts as missing and is replaced.
    if (const auto stored = preferences.getString(kPreference); stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    preferences.setString(kPreference, made);
    preferences.sync();
    return made;
}

void renewDeviceId()
{
    Preferences &preferences = Preferences::instance();
    preferences.remove(kPreference);
    preferences.sync();
}

QString keyFor(const QString &entity, qint64 localId)
{
    return QStringLiteral("%1:%2:%3").arg(deviceId(), entity).arg(localId);
}

std::optional<qint64> localIdOf(const QString &key, const QString &entity)
{
    // The closing colon belongs to the prefix, so a key for "members" does not match the entity
    // "member".
    const QString prefix = QStringLiteral("%1:%2:").arg(deviceId(), entity);
    if (!key.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qint64 id = key.mid(prefix.size()).toLongLong(&ok, 10);
    // With a matching prefix, "12" gives 12, while "0", "-3" and "12x" give none.
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

QString keyOf(const QVariantMap &item)
{
    const QVariant value = item.value(QLatin1String(kField));
    // A number or null in this field counts as no key instead of being turned into text.
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

} // namespace idempotency
