#pragma once

#include <QString>

namespace quillon::testing {

// Every test of this program runs with the per-user data and configuration folders, the all-users data
// folder and the machine-wide settings file inside one temporary folder, emptied before each test.
QString TestRoot();
// Removes everything below the temporary folder and closes the session log.
void ResetTestFolders();

// Writes a UTF-16 little-endian file with the mark and CR LF line ends.
void WriteUtf16File(const QString& fileName, const QStringList& lines);

}  // namespace quillon::testing
