#pragma once

#include <QStringList>

#include <QList>

// The layout of "tavrel.db". Version 1 is the first layout; every later version is
// one upgrade step of statements that only add (tables, columns at the end,
// indexes), so every table and column of version 1 keeps its data. A new file runs
// the version 1 statements and then every step, an older file the steps it lacks.
namespace schema {

// The CREATE TABLE statements of version 1, in the order they are run.
const QStringList &createStatements();

// upgradeSteps()[i] takes a file from version i + 1 to version i + 2.
const QList<QStringList> &upgradeSteps();

// The version a file has once every step has run: 1 + the number of steps.
inline constexpr int kVersion = 3;

} // namespace schema
