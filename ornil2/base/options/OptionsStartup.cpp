// What the option framework sets up at start-up step 2: its process-wide flags as at load, the
// texts of its sections, keys and defaults in the library's string table, and the registry
// stand-in. Container singletons are built on first use and go first at unload.
#include <climits>

#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/base/options/OptionStorages.h"

namespace ornil2 {

namespace {

const std::pair<unsigned, const char16_t*> kOptionTexts[] = {
    {582, u"Libs\\Norvex\\DATA\\VAULT"},
    {585, u"Samples\\Surfaces\\Maps"},
    {738, u"YES"},
    {2001, u"Windows"},
    {2002, u"Directories"},
    {2003, u"Files"},
    {2010, u"Sys"},
    {2011, u"Temp"},
    {2012, u"Work"},
    {2013, u"Libs"},
    {2014, u"Templates"},
    {2015, u"Profiles"},
    {2016, u"MultilineTemplates"},
    {2017, u"PrintDevCfg"},
    {2018, u"Cfg"},
    {2019, u"Prj"},
    {2020, u"Dsk"},
    {2021, u"SheetMetal"},
    {2022, u"ShowSplash"},
    {2023, u"APILogFile"},
    {2024, u"Norvex"},
    {2026, u"Pictures"},
    {2027, u"ExprCollection"},
};

void makeOptionStatics() {
    ItOptionContainer::ResetStatics();
    ResetOptionStorages();
    ResetAPILog();
    for (const auto& [id, text] : kOptionTexts) LibraryResources().SetString(id, text);
    InstallRegistryExport();
}

void dropOptionStatics() { UninstallRegistryExport(); }

const StartupPart kOptionStatics(StartupStep::OptionContainers, 0, "option flags and texts", makeOptionStatics,
                                 dropOptionStatics);
// Made last, so that at unload the singletons built since go first, saving themselves while the
// library's strings and resources are still there.
const StartupPart kOptionSingletons(StartupStep::StringBlocks, INT_MAX, "option container singletons", nullptr,
                                    DestroyOptionSingletons);

} // namespace

} // namespace ornil2
