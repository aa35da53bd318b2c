#pragma once
// Helpers the whole component shares: the settings keys and folders of the installation, file and text
// sanitising, the host's display options and commands, and reading the server's business-object answers.

#include "outside/bosimple/RequestResponse.h"

#include <QString>

namespace quillon {

// Machine-wide settings key of the installation ("path" the install folder, "Language" the language).
inline constexpr char kNorvexKey[] = "Software\\Zorvan\\Norvex";
// Per-user settings key of the client.
inline constexpr char kClientSettingsKey[] = "Software\\Zorvan\\Norvex\\RNXClient\\SETTINGS";

// --- Paths and files -------------------------------------------------------------------------------------

// The install folder from the machine-wide value "path", always ending with "/" (a lone "/" without it).
QString GetInstallPath();
// The component's per-user data folder (see SystemLog::GetPath); empty when it can't be had, in which case
// the fatal line "TSystemLog.GetPath(ddAppData) Failed!" goes to the log in the all-users folder.
QString GetAppDataPath();
// Full file name of the library holding this code (the component, not the host's executable).
QString GetOwnModuleFileName();
// Copies the folder Source with everything below it into Dest (created with missing parents). A file that
// exists in Dest is replaced when Overwrite is true and counts as copied, untouched, when it is false. With
// StopOnError the copy stops at the first failure. True only when every entry was copied; an empty Source
// folder copies successfully. Copying a folder into itself is refused.
bool CopyFolder(const QString& source, const QString& dest, bool stopOnError, bool overwrite);
// True when the file is missing, shorter than 2 bytes or does not begin with FF FE (callers then read it as
// Windows-1251); false when it begins with the mark or can't be opened.
bool IsNotUnicodeFile(const QString& fileName);

// --- Texts -----------------------------------------------------------------------------------------------

// \ / : * ? " < > | [ ] and the character 1 become "_".
QString SanitizeFileName(const QString& s);
// Characters 1-31 and " : [ ] { } | become "_"; everything else (Cyrillic included) stays.
QString SanitizeText(const QString& s);
// "major.minor.release.build" of a library whose file name carries its version (libx.so.1.2.3 gives
// "1.2.3.0"); "4.1" for a file without one.
QString GetFileVersionText(const QString& fileName);
// A new GUID in registry form without braces: 36 upper-case characters.
QString CreateGuidString();
// The system's message text for an error number.
QString SysErrorText(int code);

// --- Display options and commands ------------------------------------------------------------------------

// Bits of the host's ShowParams word: which measuring buttons the parameter table shows.
enum GUIShowParams : int {
    gspShowMeasureDistance = 1,
    gspShowMeasureLength = 2,
    gspShowMeasureDiameter = 4,
    gspShowMeasureAngle = 8,
    gspShowMeasureThread = 16,
};
inline bool ShowMeasureDistance(int showParams) { return (showParams & gspShowMeasureDistance) != 0; }
inline bool ShowMeasureLength(int showParams) { return (showParams & gspShowMeasureLength) != 0; }
inline bool ShowMeasureDiameter(int showParams) { return (showParams & gspShowMeasureDiameter) != 0; }
inline bool ShowMeasureAngle(int showParams) { return (showParams & gspShowMeasureAngle) != 0; }
inline bool ShowMeasureThread(int showParams) { return (showParams & gspShowMeasureThread) != 0; }

// The host calls again after a positioning: the placement type times 256.
inline bool IsPositioningCommand(int command) { return command > 255; }
// The host calls again after a measurement: the measure type in the low byte.
inline bool IsMeasureCommand(int command) { return (command & 0xFF) != 0; }

// --- Business-object responses ---------------------------------------------------------------------------

// The relative path of a part's insertion method file from the server's method answer: URL + MethodBody of
// the first object of class "Method" (a later attribute of the same name wins), with "\" turned into "/".
// Empty when the answer holds no method.
QString ExtractMethodPath(const outside::bosimple::Response& response);
// True when the path (a file or folder) lies, both canonicalised, in the server's method folder: the URL of
// the answer's first "Method" object. False when either does not exist.
bool MethodFileInServerFolder(const outside::bosimple::Response& response, const QString& path);
// Appends every attribute of Source (name, value, sub-attributes, recursively) to Dest, which keeps what it
// had. (The automation server's outside::bosimple::CopyAttributes empties its target first.)
void CopyAttributes(const outside::bosimple::AttributeCollection& source, outside::bosimple::AttributeCollection& dest);
// Fills Dest (normally empty) from the XML text of Source: its attributes and its objects with theirs.
// Raises outside::bosimple::Error when the text can't be read.
void CloneResponse(const outside::bosimple::Response& source, outside::bosimple::Response& dest);

}  // namespace quillon
