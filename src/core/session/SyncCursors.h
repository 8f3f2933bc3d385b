#pragma once

#include <QString>

#include <optional>

// Where each entity's pull stopped: the service's cursor of the last page this device
// applied, kept in the preferences for the signed-in club. A cursor of another club (or of
// nobody) reads as absent, so the next pull is a full one; sign-out and a new local
// database forget them all.
namespace syncCursors {

std::optional<QString> load(const QString &entity);
// Call only once what the page brought is committed: the cursor never runs ahead of the
// rows it stands for.
void store(const QString &entity, const QString &cursor);
void forget(const QString &entity);
void forgetAll();

} // namespace syncCursors
