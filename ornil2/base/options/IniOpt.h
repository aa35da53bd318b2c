#pragma once
// The host's system folders and files: where the system, library, template, profile and other
// folders are, which configuration, project and desktop catalogs are used, the splash flag and
// the API log. The values live in the INI file and may be missing there; building the container
// completes and resolves every path against the installation, the user's folders and the current
// folder, so callers always get a usable absolute path.
#include <string>

#include "ornil2/base/Strings.h"
#include "ornil2/base/options/OptionContainer.h"

namespace ornil2 {

class IniOpt : public ItOptionContainer {
public:
    IniOpt();
    IniOpt(const IniOpt& other);
    ~IniOpt() override;

    // Only the work folder and the API log take part in strict passes.
    void ReadWriteOptionsTuning(bool after) override;

    ItBOOLOpt m_bShowSplash;
    ItStringOpt systemCfgFName;
    ItStringOpt systemPrjFName;
    ItStringOpt systemDskFName;
    ItStringOpt systemTempPath;
    ItStringOpt systemWorkPath;
    ItStringOpt systemSysPath;
    ItStringOpt systemLibsPath;
    ItStringOpt systemTemplatesPath;
    ItStringOpt systemProfilesPath;
    ItStringOpt systemSheetMtPath;
    ItStringOpt systemNorvexPath;
    ItStringOpt systemMltTplsPath;
    ItStringOpt systemPDCPath;
    ItStringOpt systemPicturesPath;
    ItStringOpt exprCollectionName;
    ItStringOpt systemAPILogPath;
    EndContainer end{this};

    // The application folder (no trailing separator) and the current folders, filled from the
    // resolved items when the container is built; afterwards only the host moves them.
    static inline std::u16string applPath, currWorkPath, currLibsPath, currSysPath, currTemplatesPath,
        currProfilesPath, currSheetMtPath, currNorvexPath, currMltTplPath, currPDCPath, currPicturesPath;

    // One place a path may be found: a shell folder (5, 26, 35) or a folder text, with or without
    // the product path below it.
    struct Where {
        int folder = 0;
        std::u16string text;
        bool withVersion = false;
    };

private:
    void resolve();
    void FillPath(ItStringOpt& item, bool searchIfMissing, const Where* candidates, int count,
                  const std::u16string& fallback, const std::u16string& subPath, const std::u16string& fileName);
    bool FillOnePath(ItStringOpt& item, const Where& where, const std::u16string& subPath);
    void FullFromRelative(ItStringOpt& item);
    static std::u16string VersionPathAppend(std::u16string path, bool withVersion);
};

IniOpt& GetIniOpt();

const char16_t* GetSystemTempPath();
const char16_t* GetSystemWorkPath();
const char16_t* GetSystemSysPath();
const char16_t* GetSystemLibsPath();
const char16_t* GetSystemTemplatesPath();
const char16_t* GetSystemProfilesPath();
const char16_t* GetSystemSheetMtPath();
const char16_t* GetSystemNorvexPath();
const char16_t* GetMultilineTemplatesPath();
const char16_t* GetPrintDeviceConfPath();
const char16_t* GetSystemPicturesPath();
const char16_t* GetConfigFileName();
const char16_t* GetProjectFileName();
const char16_t* GetDesktopFileName();
const char16_t* GetExprCollectionName();
bool IsShowSplash();
const char16_t* GetApplPath();

const char16_t* GetCurrWorkPath();
const char16_t* GetCurrLibsPath();
const char16_t* GetCurrSysPath();
const char16_t* GetCurrProfilesPath();
const char16_t* GetCurrSheetMtPath();
const char16_t* GetCurrPicturesPath();
void SetCurrWorkPath(const char16_t* path);
void SetCurrLibsPath(const char16_t* path);
void SetCurrSysPath(const char16_t* path);
void SetCurrProfilesPath(const char16_t* path);
void SetCurrSheetMtPath(const char16_t* path);
void SetCurrPicturesPath(const char16_t* path);

// A unique name in the temporary folder (made there by the file services), from the library's
// template or the given one; null when none can be had.
const char16_t* GetUniqueSystemFileName(bool deleteAtUnload);
const char16_t* GetUniqueSystemFileName(const char16_t* nameTemplate, bool deleteAtUnload);
// A new name for a temporary mapping file of `size` bytes (the caller owns it); null when none can
// be had or the size would take more than 95% of the free space there.
Text GetFileNameForTmpMapping(unsigned long size);

// The API log: a text file named by the INI's APILogFile, started anew by InitAPILogFile.
void InitAPILogFile();
void WriteAPIMessage(const char16_t* text);
bool IsWriteAPILogFile();
// The previous state; changes it only once the log is started.
bool SetWriteAPILogFile(bool enable);
// Forgets the log (as at load).
void ResetAPILog();

} // namespace ornil2
