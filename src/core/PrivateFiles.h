#pragma once

#include <QString>

// The program's data (members' phone numbers and balances in the database, the
// same in the log) is for the signed-in user of this computer only: its folder
// is made 700 and its files 600, also when an older run left them open to all.
namespace privateFiles {

// Creates the folder when missing and keeps it to its owner. False when it
// cannot be created.
bool makeFolder(const QString &path);
// Keeps an existing file to its owner; a missing file is left missing.
void restrictFile(const QString &path);
// Creates an empty file readable and writable by its owner only, when missing;
// an existing one is restricted. False when it cannot be created.
bool createFile(const QString &path);

} // namespace privateFiles
