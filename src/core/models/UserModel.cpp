/*
 * Reads the user from a login answer and writes the same keys back. Its ids are plain numbers and
 * it has no club, so it reads its fields itself instead of through the sync helpers, which require
 * one. Missing values become defaults or stay empty.
 */
#include "core/models/UserModel.h"

#include "core/models/FieldReaders.h"

using namespace fieldreaders;

namespace {

constexpr const char *record = "UserModel";

// The login answer need not repeat the service id under "server_id", and a user
// without one must still be able to sign in: absent ids read as 0.
qint64 idOrZero(const QVariantMap &map, const char *key)
{
    // The absence test has to come first, as requiredInt throws on a missing key. A mistyped id
    // still reaches requiredInt and throws rather than passing as 0.
    return isAbsent(map, key) ? 0 : requiredInt(map, record, key);
}

} // namespace

UserModel UserModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = idOrZero(map, "id");
    f.serverId = idOrZero(map, "server_id");
    f.username = textOr(map, record, "username", QString());
    f.email = textOr(map, record, "email", QString());
    f.phone = textOr(map, record, "phone", QString());
    f.role = textOr(map, record, "role", QStringLiteral("user"));
    f.status = textOr(map, record, "status", QStringLiteral("active"));
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    f.isSynced = int32Or(map, record, "is_synced", 0);
    return UserModel(std::move(f));
}

QVariantMap UserModel::toJson() const
{
    // An id that was absent on reading goes out as 0, not null; only the two time stamps can be
    // null here.
    return {
        {QStringLiteral("id"), m_fields.id},
        {QStringLiteral("server_id"), m_fields.serverId},
        {QStringLiteral("username"), m_fields.username},
        {QStringLiteral("email"), m_fields.email},
        {QStringLiteral("phone"), m_fields.phone},
        {QStringLiteral("role"), m_fields.role},
        {QStringLiteral("status"), m_fields.status},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
    };
}
