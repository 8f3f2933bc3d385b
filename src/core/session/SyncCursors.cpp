#include "core/session/SyncCursors.h"

#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"

namespace syncCursors {

namespace {

const QString kKeyPrefix = QStringLiteral("sync_cursor_");

QString keyOf(const QString &entity)
{
    return kKeyPrefix + entity;
}

} // namespace

std::optional<QString> load(const QString &entity)
{
    const auto club = SessionManager::instance().userId();
    const auto stored = Preferences::instance().getString(keyOf(entity));
    if (!club || !stored)
        return std::nullopt;
    // "<club id> <cursor>": the cursor is the service's own text and may hold anything
    // but a line break.
    const qsizetype space = stored->indexOf(QLatin1Char(' '));
    if (space <= 0 || stored->left(space) != QString::number(*club) || space + 1 >= stored->size())
        return std::nullopt;
    return stored->mid(space + 1);
}

void store(const QString &entity, const QString &cursor)
{
    const auto club = SessionManager::instance().userId();
    if (!club || cursor.isEmpty() || cursor.size() > 1000 || cursor.contains(QLatin1Char('\n'))) {
        forget(entity);
        return;
    }
    Preferences::instance().setString(keyOf(entity), QString::number(*club) + QLatin1Char(' ') + cursor);
    Preferences::instance().sync();
}

void forget(const QString &entity)
{
    Preferences::instance().remove(keyOf(entity));
}

void forgetAll()
{
    // Whatever stores keep one: the list of stores is the synchronisation's own.
    Preferences &preferences = Preferences::instance();
    for (const QString &key : preferences.keysStartingWith(kKeyPrefix))
        preferences.remove(key);
    Preferences::instance().sync();
}

} // namespace syncCursors
