#pragma once

// The plug-in's data file: the host's input and result file, and the user's saved inputs
// ("*.drivax_dat"), in one INI format with the sections "SubjectCalc", "IniData" and "CalcData".
// Also the decimals settings of "Kestrum.Ini".

#include "plugins/drivax/DriveState.h"
#include "plugins/drivax/IniFile.h"

#include <QString>

namespace plugins::drivax {

// Real texts of the data file: a point or a comma as decimal separator; an unreadable text gives 0.
double DrivaxStrToFloat0(const QString& text);
// Real in the data file: fixed point with `SizeDecimalSave` decimals, no blanks ("125.50000000").
QString SaveRealText(const DriveState& state, double x);

// Reads the subject lines and the inputs. A missing file or missing keys give the defaults with no
// message. A file that exists but cannot be read throws PluginError and leaves the state as it was.
// "TypeBelt" is read as a name ("tbCordCord", "tbCordFabric") or as the number the writer stores.
void ReadDataFile(DriveState& state, const QString& path);
// The subject lines and inputs of a data file already parsed.
void ApplyDataFile(DriveState& state, const IniFile& ini);
// Replaces the file with the results ("CalcData") and the inputs ("IniData"); PluginError on failure,
// the old file then stays as it was.
void WriteDataFile(DriveState& state, const QString& path);

// `ReadDecimalsConfig`: the three decimals from the plug-in folder's "Kestrum.Ini", then from the
// per-user one, which wins; a value outside 0..8 falls back to its default. True when a file was read.
bool ReadDecimalsConfig(DriveState& state);

// A fresh result file, created exclusively (mode 0600) in the user's private runtime folder: the
// data file of a call whose host passed no path. PluginError when no private folder can be had.
QString CreateRuntimeResultFile();
// The user's private runtime folder (mode 0700, owned by the user), created when missing.
QString PrivateRuntimeFolder();

}  // namespace plugins::drivax
