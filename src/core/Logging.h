#pragma once

#include <QString>

// Diagnostics go to stderr and to "tavrel.log" in the program's data folder, one
// line each, with the bracketed area prefix the caller writes ("[DB] …").
namespace logging {

// Installs the message handler. With an empty folder only stderr is written.
void install(const QString &dataFolder);
// Path of the log file, empty when none is written.
QString logFilePath();
// Stops writing the file (used by tests that remove their folders).
void uninstall();

} // namespace logging
