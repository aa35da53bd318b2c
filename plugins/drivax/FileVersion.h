#pragma once

// The version of a file from its version block (the ELF section the build writes into the suite's libraries and
// programs, plug-ins included): the fixed file version, two 32-bit numbers of two 16-bit parts each.

#include <QString>

#include <cstdint>

namespace plugins::drivax {

// The most- and least-significant halves of the file version; false when the file has no readable block.
bool GetFileVersion(const QString& fileName, std::uint32_t& versionMS, std::uint32_t& versionLS);
// "major.minor.release.build"; false and an empty text when the file has no version.
bool VersionText(const QString& fileName, QString& text);
// The main window's title: `caption`, a blank and the first three numbers of the file's version, the third as two
// digits ("MURTEX 5.1.03"); `caption` alone when the file has no version.
QString TitleWithVersion(const QString& caption, const QString& fileName);

}  // namespace plugins::drivax
