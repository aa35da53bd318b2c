#pragma once
// What the option framework needs to know of the host and of the system it runs on: the two
// configured names, the user's and the system's folders, the private temporary folder, free space,
// environment variables in stored paths, and the system colours.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace ornil2 {

inline QString ToQString(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

using COLORREF = std::uint32_t;

// Set by the host before init(). The application name names the INI file and the default catalogs
// ("vantrel" gives vantrel.ini, vantrel.cfg ...); the product path (maker, product and version,
// e.g. "Zorvan\Vantrel\13") names the registry profile and the product folders below the user's
// and the system's configuration folders.
void SetApplicationName(const std::u16string& name);
const std::u16string& GetApplicationName();
void SetProductPath(const std::u16string& path);
// As given, with '\' between its parts (the registry's form).
const std::u16string& GetProductPath();
// The same with '/' between its parts (the folders' form).
std::u16string ProductFolderPath();

// Shell folders by the numbers the host's code passes: 5 documents, 26 the user's application
// data, 35 the machine's application data. Empty when the folder is not there.
enum ShellFolder : int { kFolderDocuments = 5, kFolderAppData = 26, kFolderCommonAppData = 35 };
// Documents: the XDG documents folder when it exists; AppData: $XDG_CONFIG_HOME (~/.config);
// Common: the first of $XDG_CONFIG_DIRS (/etc/xdg).
std::u16string ShellFolderPath(int folder);
// Every system configuration folder, in order ($XDG_CONFIG_DIRS, /etc/xdg without it).
std::vector<std::u16string> SystemConfigFolders();

// The user's private temporary folder: <runtime folder>/<application name> (mode 0700, owned by the
// user), made when missing; in the system temporary directory when there is no runtime folder.
// Empty when no private folder can be had. No trailing separator.
std::u16string PrivateTempFolder();

// "%NAME%" replaced by the environment variable's value (left as it is when not set).
std::u16string ExpandEnvironmentStrings(const std::u16string& text);
// A stored path in this system's form: '\' becomes '/'.
std::u16string SlashPath(std::u16string path);
// Whether a stored path stands from the root ("/...", or a network path "\\server\share").
bool IsRootedPath(const std::u16string& path);

// Bytes free for the user on the file system of the path; false when that cannot be learnt.
bool DiskFreeBytes(const std::u16string& path, std::uint64_t& bytes);

// System colours, by the numbers the host's code passes: the window background (white) and the
// button text (black) of the program's palette, those defaults without one.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_BTNTEXT = 18;
COLORREF GetSysColor(int index);

// The colour of the host's work windows: the manual setting of the base options when it is on,
// else the system window colour.
COLORREF GetWorkWindowColor();

} // namespace ornil2
