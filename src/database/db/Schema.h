#pragma once

#include <QStringList>

// The layout of "tavrel.db". Version 1 is the first and only layout so far; a
// later one adds its steps to DatabaseHelper::onUpgrade and raises kVersion.
namespace schema {

inline constexpr int kVersion = 1;

// The CREATE TABLE statements of a new file, in the order they are run.
const QStringList &createStatements();

} // namespace schema
