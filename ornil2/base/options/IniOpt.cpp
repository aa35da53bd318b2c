/*
 * Turns the folder and file settings of the INI file into full paths for the rest of the program.
 * The IniOpt constructor creates the items and runs resolve(), which sends them through
 * FillPath(): a stored value is made full, an empty one is looked for among candidate folders, and
 * a fallback ends the search. Results live in the items and, for some folders, also in static
 * current paths that setters may change during the run. The free getters call GetIniOpt() first,
 * so that paths are resolved before they are read. The end of the code keeps a small text log
 * whose path is one of the items.
 */
#include "ornil2/base/options/IniOpt.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/OptionStorages.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Section, key and sub-path texts of the library's string table.
enum : unsigned {
    kWindows = 2001, kDirectories = 2002, kFiles = 2003,
    kSys = 2010, kTemp = 2011, kWork = 2012, kLibs = 2013, kTemplates = 2014, kProfiles = 2015,
    kMultilineTemplates = 2016, kPrintDevCfg = 2017, kCfg = 2018, kPrj = 2019, kDsk = 2020,
    kSheetMetal = 2021, kShowSplash = 2022, kAPILogFile = 2023, kNorvex = 2024, kPictures = 2026,
    kExprCollection = 2027, kYes = 738, kNorvexVault = 582, kSurfaceMaps = 585,
};

std::u16string text(unsigned id) {
    const char16_t* t = LoadResString(id, LibraryModule());
    return t ? std::u16string(t) : std::u16string();
}


// Cuts one separator at most and keeps a lone "/", since the root would otherwise become an empty
// path.
std::u16string withoutTrailingSeparator(std::u16string path) {
    if (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
    return path;
}

bool exists(const std::u16string& path) { return !path.empty() && QFileInfo::exists(ToQString(path)); }

// PathAppend: one separator between the parts.
std::u16string appendPath(std::u16string path, const std::u16string& part) {
    // An empty part adds nothing, not even a separator, and an empty path gets none in front: "/a"
    // and "B\C" give "/a/B/C", while "" and "B" give "B".
    if (part.empty()) return path;
    if (!path.empty() && path.back() != u'/') path += u'/';
    return path + SlashPath(part);
}

std::u16string currentFolder() {
    char16_t buffer[o1::IOS_MAX_PATH];
    return o1::IOSGetCurrentDirectory(buffer) == o1::IOS_OK ? withoutTrailingSeparator(buffer) : std::u16string();
}

// The folders the resolution starts from.
struct BaseFolders {
    std::u16string app, parent, current, temp;
};

BaseFolders baseFolders() {
    BaseFolders b;
    b.app = withoutTrailingSeparator(InstallationFolder());
    char16_t parent[o1::IOS_MAX_PATH];
    // On failure parent stays empty, and FillOnePath() passes over a candidate whose path is
    // empty.
    if (o1::IOSMakeFullPath((b.app + u'/').c_str(), u"../", parent) == o1::IOS_OK)
        b.parent = withoutTrailingSeparator(parent);
    b.current = currentFolder();
    b.temp = PrivateTempFolder();
    return b;
}

// enabled becomes true only once initialized is true, so an enabled log has always been started by
// InitAPILogFile().
struct ApiLog {
    bool initialized = false;
    bool enabled = false;
};

ApiLog& apiLog() {
    static ApiLog log;
    return log;
}

// A null text comes back as an empty one, so callers may look at the first character or build a
// string without a check.
const char16_t* value(const ItStringOpt& item) { return item.GetValueText() ? item.GetValueText() : u""; }

void createOptions() { GetIniOpt(); }
const StartupPart kIniOptCreator(StartupStep::OptionContainers, 11, "IniOpt", ContainerCreatorPart<&createOptions>::Make,
                                 ContainerCreatorPart<&createOptions>::Drop);

} // namespace

IniOpt::IniOpt()
    : ItOptionContainer(u"IniOpt", 15),
      m_bShowSplash(u"m_bShowSplash", kWindows, kShowSplash, kYes, true, LibraryModule(), 0),
      systemCfgFName(u"systemCfgFName", kDirectories, kCfg, 0, true, LibraryModule(), 0),
      systemPrjFName(u"systemPrjFName", kDirectories, kPrj, 0, true, LibraryModule(), 0),
      systemDskFName(u"systemDskFName", kDirectories, kDsk, 0, true, LibraryModule(), 0),
      systemTempPath(u"systemTempPath", kDirectories, kTemp, 0, true, LibraryModule(), 0),
      systemWorkPath(u"systemWorkPath", kDirectories, kWork, 0, true, LibraryModule(), 0),
      systemSysPath(u"systemSysPath", kDirectories, kSys, 0, true, LibraryModule(), 0),
      systemLibsPath(u"systemLibsPath", kDirectories, kLibs, 0, true, LibraryModule(), 0),
      systemTemplatesPath(u"systemTemplatesPath", kDirectories, kTemplates, 0, true, LibraryModule(), 0),
      systemProfilesPath(u"systemProfilesPath", kDirectories, kProfiles, 0, true, LibraryModule(), 0),
      systemSheetMtPath(u"systemSheetMtPath", kDirectories, kSheetMetal, 0, true, LibraryModule(), 0),
      systemNorvexPath(u"systemNorvexPath", kDirectories, kNorvex, 0, true, LibraryModule(), 0),
      systemMltTplsPath(u"systemMltTplsPath", kDirectories, kMultilineTemplates, 0, true, LibraryModule(), 0),
      systemPDCPath(u"systemPDCPath", kDirectories, kPrintDevCfg, 0, true, LibraryModule(), 0),
      systemPicturesPath(u"systemPicturesPath", kDirectories, kPictures, 0, true, LibraryModule(), 0),
      exprCollectionName(u"exprCollectionName", kFiles, kExprCollection, 0, true, LibraryModule(), 0),
      systemAPILogPath(u"systemAPILogPath", kFiles, kAPILogFile, 0, true, LibraryModule(), 0) {
    systemAPILogPath.NeedWrite(false);
    // Runs last because it works on all the items above. It is still inside the constructor, so it
    // reads the members directly and not through the free getters, which would ask GetIniOpt() for
    // the object being built. The application name and product path must already be set, as the
    // file names and versioned folders are made from them here.
    resolve();
}

// The copied items already hold their resolved texts, so resolve() is not run again and the static
// current paths stay as they are.
IniOpt::IniOpt(const IniOpt& other)
    : ItOptionContainer(other), m_bShowSplash(other.m_bShowSplash), systemCfgFName(other.systemCfgFName),
      systemPrjFName(other.systemPrjFName), systemDskFName(other.systemDskFName),
      systemTempPath(other.systemTempPath), systemWorkPath(other.systemWorkPath), systemSysPath(other.systemSysPath),
      systemLibsPath(other.systemLibsPath), systemTemplatesPath(other.systemTemplatesPath),
      systemProfilesPath(other.systemProfilesPath), systemSheetMtPath(other.systemSheetMtPath),
      systemNorvexPath(other.systemNorvexPath), systemMltTplsPath(other.systemMltTplsPath),
      systemPDCPath(other.systemPDCPath), systemPicturesPath(other.systemPicturesPath),
      exprCollectionName(other.exprCollectionName), systemAPILogPath(other.systemAPILogPath) {}

IniOpt::~IniOpt() = default;

void IniOpt::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (after) return;
    // Before the base class's work is done for the pass, direct reading and writing is switched
    // off for all items but the work folder and the log path; the call with after set changes
    // nothing here.
    for (ItOptionItem* item : OptItemArray())
        if (item != &systemWorkPath && item != &systemAPILogPath) item->SetEnableDirectRW(false);
}

// With a version the product path goes below the folder: "/home/u/.config" and product "A\B\1"
// give "/home/u/.config/A/B/1". Without one only a trailing separator is cut.
std::u16string IniOpt::VersionPathAppend(std::u16string path, bool withVersion) {
    if (!withVersion) return withoutTrailingSeparator(std::move(path));
    return appendPath(std::move(path), ProductFolderPath());
}

// Tries one candidate: a shell folder when where.folder is not 0, else the literal text. False
// leaves the item untouched, so the caller can go on to the next candidate.
bool IniOpt::FillOnePath(ItStringOpt& item, const Where& where, const std::u16string& subPath) {
    std::u16string path = where.folder ? ShellFolderPath(where.folder) : where.text;
    if (path.empty()) return false;
    path = VersionPathAppend(std::move(path), where.withVersion);
    if (!subPath.empty()) {
        path = appendPath(std::move(path), subPath);
        // Existence is tested only with a sub-path. A candidate without one is taken as soon as
        // its base path is not empty, even if the folder is still to be made.
        if (!exists(path)) return false;
    }
    item.SetValueText(path.c_str());
    return true;
}

// Needs applPath, which resolve() sets before its first FillPath() call. With the application in
// "/opt/app", "Sys\Forms" becomes "/opt/app/Sys/Forms". If no full path can be made the item keeps
// its stored text.
void IniOpt::FullFromRelative(ItStringOpt& item) {
    const std::u16string relative = SlashPath(ExpandEnvironmentStrings(value(item)));
    // A relative path stands from the application folder.
    char16_t full[o1::IOS_MAX_PATH];
    if (o1::IOSMakeFullPath((applPath + u'/').c_str(), relative.c_str(), full) != o1::IOS_OK) return;
    const std::u16string made = withoutTrailingSeparator(full);
    // A result that differs from the stored text only in case is not taken over.
    if (FoldCase(made) != FoldCase(value(item))) item.SetValueText(made.c_str());
}

// Gives one item its final path. A stored value is first made full; it is kept if it exists, or
// without that test if fileName is given. A missing one is replaced by the fallback at once, or,
// with searchIfMissing, treated like an empty one: the candidates are tried in order, then the
// fallback is taken, and fileName is appended to whichever was chosen. In both endings the item is
// left unmodified.
void IniOpt::FillPath(ItStringOpt& item, bool searchIfMissing, const Where* candidates, int count,
                      const std::u16string& fallback, const std::u16string& subPath, const std::u16string& fileName) {
    bool search = true;
    if (*value(item)) {
        // A copy, because SetValueText() below replaces the text that value() points to.
        const std::u16string stored = value(item);
        if (IsRootedPath(stored))
            item.SetValueText(SlashPath(ExpandEnvironmentStrings(stored)).c_str());
        else
            FullFromRelative(item);
        // A file may be created later, so its stored path is kept without looking; a folder has to
        // be there.
        if (!fileName.empty() || exists(value(item))) {
            search = false;
        } else if (!searchIfMissing) {
            // Reached only with an empty fileName, so the fallback is complete as it stands.
            item.SetValueText(fallback.c_str());
            search = false;
        }
        if (!search) {
            item.SetModified(false);
            return;
        }
    }
    bool found = false;
    // The first candidate that fits wins. A count of 0 skips the loop, which is why resolve() may
    // pass a null array.
    for (int i = 0; i < count && !found; ++i) found = FillOnePath(item, candidates[i], subPath);
    if (!found) item.SetValueText(fallback.c_str());
    if (!fileName.empty()) item.SetValueText(appendPath(value(item), fileName).c_str());
    // A computed path is not written back to the INI file.
    item.SetModified(false);
}

void IniOpt::resolve() {
    const BaseFolders base = baseFolders();
    // Set before the FillPath() calls, since FullFromRelative() builds on it.
    applPath = base.app;
    const Where appData{kFolderAppData, {}, true};
    const Where common{kFolderCommonAppData, {}, true};
    const Where parent{0, base.parent, false};
    // The order is the precedence: the user's folder, then the machine's, both with the product
    // path, then the folder above the application. Something under the user's folder thus hides
    // the same sub-path further down.
    const Where installed[3] = {appData, common, parent};
    const Where temp[1] = {Where{0, base.temp, false}};
    const Where documents[1] = {Where{kFolderDocuments, {}, false}};
    const Where userData[1] = {appData};

    // When no private temporary folder could be had, base.temp is empty, the only candidate fails
    // and the current folder is used.
    FillPath(systemTempPath, true, temp, 1, base.current, {}, {});
    FillPath(systemWorkPath, true, documents, 1, base.current, {}, {});
    FillPath(systemSysPath, false, installed, 3, base.app, text(kSys), {});
    FillPath(systemLibsPath, false, installed, 3, base.app, text(kLibs), {});
    FillPath(systemTemplatesPath, false, installed, 3, base.app, text(kTemplates), {});
    FillPath(systemProfilesPath, false, installed, 3, base.app, text(kProfiles), {});
    FillPath(systemSheetMtPath, false, installed, 3, base.app, u"Sys/SheetMetal", {});
    FillPath(systemNorvexPath, false, installed, 3, base.app, text(kNorvexVault), {});
    // The templates path is the fallback here and the work path in the next call, so both must be
    // resolved earlier.
    FillPath(systemMltTplsPath, false, installed, 3, value(systemTemplatesPath), text(kMultilineTemplates), {});
    FillPath(systemPDCPath, false, installed, 3, value(systemWorkPath), text(kPrintDevCfg), {});
    // The sub-folder goes in as fileName, so the path is put together without an existence test:
    // parent "/opt" and sub-folder "Maps" give "/opt/Maps".
    FillPath(systemPicturesPath, false, nullptr, 0, base.parent, {}, text(kSurfaceMaps));
    if (!exists(value(systemPicturesPath)))
        FillPath(systemPicturesPath, false, installed, 3, value(systemWorkPath), {}, {});
    const std::u16string app = GetApplicationName();
    // The four files share one scheme: the stored path, else the user's versioned folder plus the
    // file name. None of them has to exist yet.
    FillPath(systemCfgFName, false, userData, 1, base.app, {}, app + u".cfg");
    FillPath(systemPrjFName, false, userData, 1, base.app, {}, app + u".prj");
    FillPath(systemDskFName, false, userData, 1, base.app, {}, app + u".dsk");
    FillPath(exprCollectionName, false, userData, 1, base.app, {}, u"collection.vxc");

    // Starting values of the current folders. From here on they are separate from the items: the
    // SetCurr functions change only these copies, and the GetSystem functions do not see it.
    currWorkPath = value(systemWorkPath);
    currLibsPath = value(systemLibsPath);
    currSysPath = value(systemSysPath);
    currTemplatesPath = value(systemTemplatesPath);
    currProfilesPath = value(systemProfilesPath);
    currSheetMtPath = value(systemSheetMtPath);
    currNorvexPath = value(systemNorvexPath);
    currMltTplPath = value(systemMltTplsPath);
    currPDCPath = value(systemPDCPath);
    currPicturesPath = value(systemPicturesPath);

    // Only files present at this moment are registered with the observer.
    for (const ItStringOpt* file : {&systemCfgFName, &systemPrjFName, &systemDskFName, &exprCollectionName})
        if (exists(value(*file)))
            GetSyFileObserver().RegisterFile(nullptr, 0, false, value(*file), 0, true, 1, false, false, false, false);

    // The multiline folder may have fallen back to the templates path; the second round then finds
    // the folder made by the first. A failed creation is passed over.
    for (const ItStringOpt* folder : {&systemTemplatesPath, &systemMltTplsPath}) {
        const std::u16string path = ExpandEnvironmentStrings(value(*folder));
        if (!path.empty() && !exists(path)) o1::IOSCreateDirectory(path.c_str());
    }
}

IniOpt& GetIniOpt() { return OptionSingleton<IniOpt>::Get(); }

const char16_t* GetSystemTempPath() { return value(GetIniOpt().systemTempPath); }
const char16_t* GetSystemWorkPath() { return value(GetIniOpt().systemWorkPath); }
const char16_t* GetSystemSysPath() { return value(GetIniOpt().systemSysPath); }
const char16_t* GetSystemLibsPath() { return value(GetIniOpt().systemLibsPath); }
const char16_t* GetSystemTemplatesPath() { return value(GetIniOpt().systemTemplatesPath); }
const char16_t* GetSystemProfilesPath() { return value(GetIniOpt().systemProfilesPath); }
const char16_t* GetSystemSheetMtPath() { return value(GetIniOpt().systemSheetMtPath); }
const char16_t* GetSystemNorvexPath() { return value(GetIniOpt().systemNorvexPath); }
const char16_t* GetMultilineTemplatesPath() { return value(GetIniOpt().systemMltTplsPath); }
const char16_t* GetPrintDeviceConfPath() { return value(GetIniOpt().systemPDCPath); }
const char16_t* GetSystemPicturesPath() { return value(GetIniOpt().systemPicturesPath); }
const char16_t* GetConfigFileName() { return value(GetIniOpt().systemCfgFName); }
const char16_t* GetProjectFileName() { return value(GetIniOpt().systemPrjFName); }
const char16_t* GetDesktopFileName() { return value(GetIniOpt().systemDskFName); }
const char16_t* GetExprCollectionName() { return value(GetIniOpt().exprCollectionName); }
bool IsShowSplash() { return GetIniOpt().m_bShowSplash; }

// The call to GetIniOpt() is there for its effect: building the container fills applPath, which is
// empty before.
const char16_t* GetApplPath() {
    GetIniOpt();
    return IniOpt::applPath.c_str();
}

namespace {

// folder is a reference and c_str() is taken after GetIniOpt(), so even the very first call
// returns the resolved path. Passed by value, it would have been copied while still empty.
const char16_t* current(const std::u16string& folder) {
    GetIniOpt();
    return folder.c_str();
}

// The container is built first; otherwise its later construction would run resolve() and overwrite
// the path set here. A null path clears the folder.
void setCurrent(std::u16string& folder, const char16_t* path) {
    GetIniOpt();
    folder = path ? path : u"";
}

} // namespace

// The pointer leads into the static string and may dangle once the matching setter has run, so
// keep a copy for longer use.
const char16_t* GetCurrWorkPath() { return current(IniOpt::currWorkPath); }
const char16_t* GetCurrLibsPath() { return current(IniOpt::currLibsPath); }
const char16_t* GetCurrSysPath() { return current(IniOpt::currSysPath); }
const char16_t* GetCurrProfilesPath() { return current(IniOpt::currProfilesPath); }
const char16_t* GetCurrSheetMtPath() { return current(IniOpt::currSheetMtPath); }
const char16_t* GetCurrPicturesPath() { return current(IniOpt::currPicturesPath); }
void SetCurrWorkPath(const char16_t* path) { setCurrent(IniOpt::currWorkPath, path); }
void SetCurrLibsPath(const char16_t* path) { setCurrent(IniOpt::currLibsPath, path); }
void SetCurrSysPath(const char16_t* path) { setCurrent(IniOpt::currSysPath, path); }
void SetCurrProfilesPath(const char16_t* path) { setCurrent(IniOpt::currProfilesPath, path); }
void SetCurrSheetMtPath(const char16_t* path) { setCurrent(IniOpt::currSheetMtPath, path); }
void SetCurrPicturesPath(const char16_t* path) { setCurrent(IniOpt::currPicturesPath, path); }

const char16_t* GetUniqueSystemFileName(bool deleteAtUnload) {
    return GetUniqueFileName(GetSystemTempPath(), deleteAtUnload);
}

const char16_t* GetUniqueSystemFileName(const char16_t* nameTemplate, bool deleteAtUnload) {
    return GetUniqueFileName(GetSystemTempPath(), nameTemplate, deleteAtUnload);
}

// Null means that no full folder, template or name could be had, or that the disk is too full;
// otherwise the result is a copy of the unique name.
Text GetFileNameForTmpMapping(unsigned long size) {
    char16_t folder[o1::IOS_MAX_PATH];
    if (o1::IOSMakeFullPath(InstallationFolder().c_str(), GetSystemTempPath(), folder) != o1::IOS_OK) return nullptr;
    const char16_t* nameTemplate = GetFileAutosaveService().GetAutosaveNameTemplate(u"Tmp", false);
    if (!nameTemplate) return nullptr;
    const char16_t* name = GetUniqueFileName(folder, nameTemplate, false);
    if (!name) return nullptr;
    std::uint64_t free = 0;
    // At least 5 % of the free space must remain: with 1000 bytes free a size of 950 passes and
    // 960 is refused. When the free space cannot be learnt the name is given out unchecked.
    if (DiskFreeBytes(name, free) && double(size) > 0.95 * double(free)) {
        // The name was made for this mapping only.
        ReleaseUniqueFileName(name);
        return nullptr;
    }
    return FsStrDup(name);
}

// Starts the log afresh: "w+" empties an existing file. Without a path, or when the file cannot be
// opened, the log state stays as it was.
void InitAPILogFile() {
    const std::u16string path = value(GetIniOpt().systemAPILogPath);
    if (path.empty()) return;
    std::FILE* file = std::fopen(QFile::encodeName(ToQString(SlashPath(path))).constData(), "w+");
    if (!file) return;
    const std::time_t now = std::time(nullptr);
    char stamp[64] = {};
    std::tm local {};
    localtime_r(&now, &local);
    asctime_r(&local, stamp);
    // The text of asctime_r() already ends with a line break, so the one added here leaves a blank
    // line below the heading.
    const std::string line = "Vantrel API start - " + std::string(stamp) + "\n";
    std::fputs(line.c_str(), file);
    std::fclose(file);
    apiLog() = ApiLog{true, true};
}

// Does nothing until InitAPILogFile() has succeeded. The enabled switch is not looked at here;
// IsWriteAPILogFile() reports it.
void WriteAPIMessage(const char16_t* text) {
    if (!apiLog().initialized) return;
    const std::u16string path = value(GetIniOpt().systemAPILogPath);
    // The file is opened for appending and closed again at each message, so earlier messages are
    // already handed to the system if the program ends abruptly.
    std::FILE* file = std::fopen(QFile::encodeName(ToQString(SlashPath(path))).constData(), "a+");
    if (!file) return;
    const std::string line = o1::string(text ? text : u"").get_str() + "\n";
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

bool IsWriteAPILogFile() { return apiLog().initialized && apiLog().enabled; }

// Returns the former setting so that a caller can restore it. Before the log is started the
// request is ignored and the answer is false.
bool SetWriteAPILogFile(bool enable) {
    const bool previous = apiLog().enabled;
    if (apiLog().initialized) apiLog().enabled = enable;
    return previous;
}

// Forgets the state only; the file stays, and messages are dropped until the log is started again.
void ResetAPILog() { apiLog() = ApiLog(); }

} // namespace ornil2
