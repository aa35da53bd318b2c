#include "plugins/pressel/PresselPlugin.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginHost.h"
#include "plugins/common/Translator.h"
#include "plugins/pressel/ProjectCalcWindow.h"
#include "plugins/pressel/VerifyCalcWindow.h"

#include <QApplication>

namespace plugins::pressel {

std::unique_ptr<QDialog> MakeInputForm(SpringRoad road, QWidget* owner) {
    if (road == SpringRoad::Project) {
        return std::make_unique<ProjectCalcWindow>(Core(), Plugin(), owner);
    }
    return std::make_unique<VerifyCalcWindow>(Core(), Plugin(), owner);
}

SpringPlugin& Plugin() {
    static SpringPlugin plugin(PresselDefinition(), &MakeInputForm);
    return plugin;
}

SpringCore& Core() {
    static SpringCore core(PluginTableAccess(Plugin()));
    return core;
}

namespace {

// Library load and unload: the dictionary and the translated lists live as long as the library.
struct PresselLibrary {
    PresselLibrary() { Plugin().StartUp(ModuleFolder(reinterpret_cast<const void*>(&Plugin))); }
    ~PresselLibrary() { Plugin().ShutDown(); }
} presselLibrary;

}  // namespace

}  // namespace plugins::pressel

PLUGIN_EXPORT int CalcProject(void* parentWindow, const char* dataFolderUtf8) {
    return plugins::pressel::Plugin().Run(plugins::SpringRoad::Project, parentWindow, dataFolderUtf8);
}

PLUGIN_EXPORT int CalcVerify(void* parentWindow, const char* dataFolderUtf8) {
    return plugins::pressel::Plugin().Run(plugins::SpringRoad::Verify, parentWindow, dataFolderUtf8);
}
