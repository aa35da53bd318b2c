#pragma once

// The result files through which the host learns what the user designed: the hand-off file
// "spr_pro.tas" and the spring file ("Pressel.tas" or "Tensel.tas"), in the host's data folder.

#include "plugins/spring/SpringCore.h"

#include <QString>
#include <QStringList>

namespace plugins::spring {

inline const QString ModeFileName = QStringLiteral("spr_pro.tas");
inline const QString CompressionSpringFileName = QStringLiteral("Pressel.tas");
inline const QString ExtensionSpringFileName = QStringLiteral("Tensel.tas");
// "Pressel.tas" or "Tensel.tas".
QString SpringFileNameOf(SpringKind kind);

// Material name without the leading and trailing characters outside the Windows-1251 letters, digits
// and signs (codes 33..126 and 192..255): blanks and control characters go.
QString TrimMaterialName(const QString& name);
// Fixed-point text in the form the files and reports give a wire diameter: "2", "1,6", "0,45".
QString CompactNumber(const QString& fixedText);
// The material named with its wire, "<material>-<d>", d from its text with `decimals` decimals.
QString MaterialWithWire(const SpringState& s, int decimals);
// The 26 lines of the design road's spring file for the state as it stands. The extension spring's give coils
// and stroke with one decimal, the hooks and F0 in place of the compression spring's coil counts.
QStringList DesignResultLines(SpringKind kind, const SpringState& s);
// The 26 lines of the check road's spring file: the check's stroke and length under F2 (the compression
// spring's free length of the changed spring, the extension spring's n + ΔN), and the coarser widths of that road.
QStringList CheckResultLines(SpringKind kind, const SpringState& s);
// Windows-1251 lines ending with CR LF, written to a temporary file renamed into place. PluginError
// when the file cannot be written.
void WriteResultLines(const QString& path, const QStringList& lines);
void WriteModeFile(const QString& dataFolder, const QString& modeText);
// The check road's confirmation: the compression spring writes "spr_pro.tas" ("prov"), then the spring file and
// "spr_pro.tas" once more; the extension spring the spring file first, then "spr_pro.tas".
void WriteCheckResultFiles(SpringKind kind, const SpringState& s, const QString& dataFolder);
// Loads d and n of the chosen row into the state, recalculates and writes the spring file.
void WriteDesignResultFile(SpringCore& core, const QString& dataFolder, double d, double n);

}  // namespace plugins::spring
