#include "plugins/tensel/TenselPlugin.h"

#include "plugins/common/PluginHost.h"
#include "plugins/tensel/CheckWindow.h"
#include "plugins/tensel/DesignWindow.h"

namespace plugins::tensel {

std::unique_ptr<QDialog> MakeInputForm(SpringRoad road, QWidget* owner) {
    if (road == SpringRoad::Project) {
        return std::make_unique<DesignWindow>(Core(), Plugin(), owner);
    }
    return std::make_unique<CheckWindow>(Core(), Plugin(), owner);
}

SpringPlugin& Plugin() {
    static SpringPlugin plugin(TenselDefinition(), &MakeInputForm);
    return plugin;
}

ExtensionCore& Core() {
    static ExtensionCore core(pressel::PluginTableAccess(Plugin()));
    return core;
}

namespace {

// Library load and unload: the dictionary and the translated lists live as long as the library.
struct TenselLibrary {
    TenselLibrary() { Plugin().StartUp(ModuleFolder(reinterpret_cast<const void*>(&Plugin))); }
    ~TenselLibrary() { Plugin().ShutDown(); }
} tenselLibrary;

}  // namespace

}  // namespace plugins::tensel

PLUGIN_EXPORT int CalcProject(void* parentWindow, const char* dataFolderUtf8) {
    return plugins::tensel::Plugin().Run(plugins::SpringRoad::Project, parentWindow, dataFolderUtf8);
}

PLUGIN_EXPORT int CalcVerify(void* parentWindow, const char* dataFolderUtf8) {
    return plugins::tensel::Plugin().Run(plugins::SpringRoad::Verify, parentWindow, dataFolderUtf8);
}
