#pragma once

// A spring plug-in library made of its definition, its calculation core and the input forms of its two
// roads: the library's one plug-in and one core, its start-up at load and its shut-down at unload (the
// dictionary and the translated lists live as long as the library). Each plug-in holds one object of it
// at namespace scope and exports its two roads through it with SPRING_PLUGIN_EXPORTS.

#include "plugins/common/widgets/PluginHost.h"
#include "plugins/spring/SpringCore.h"
#include "plugins/spring/SpringPlugin.h"

#include <memory>

namespace plugins::spring {

// `Core` is the plug-in's calculation core (a SpringCore of its own); both forms are built on (core, plugin, owner).
template <class Core, class ProjectForm, class VerifyForm, SpringPluginDefinition (*Definition)()>
class SpringPluginLibrary {
public:
    SpringPluginLibrary() { Plugin().StartUp(ModuleFolder(reinterpret_cast<const void*>(&Plugin))); }
    ~SpringPluginLibrary() { Plugin().ShutDown(); }
    SpringPluginLibrary(const SpringPluginLibrary&) = delete;
    SpringPluginLibrary& operator=(const SpringPluginLibrary&) = delete;

    // One export call of a road (see SpringPlugin::Run); never throws.
    static int Run(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) noexcept {
        return Plugin().Run(road, hostWindow, dataFolderUtf8);
    }

private:
    // Made on first use, that is by the library object's start-up, so that the plug-in outlives its shut-down.
    static SpringPlugin& Plugin() {
        static SpringPlugin plugin(Definition(), &MakeInputForm);
        return plugin;
    }
    // The calculation state and candidate lists, over the tables the plug-in found.
    static Core& TheCore() {
        static Core core(PluginTableAccess(Plugin()));
        return core;
    }
    static std::unique_ptr<QDialog> MakeInputForm(SpringRoad road, QWidget* owner) {
        if (road == SpringRoad::Project) {
            return std::make_unique<ProjectForm>(TheCore(), Plugin(), owner);
        }
        return std::make_unique<VerifyForm>(TheCore(), Plugin(), owner);
    }
};

}  // namespace plugins::spring

// The two C entry points of a spring plug-in library (plugins/spring/SpringAbi.h), each one road of `Library`, a
// SpringPluginLibrary. A macro, because an exported C function cannot come from a template.
#define SPRING_PLUGIN_EXPORTS(Library)                                                           \
    PLUGIN_EXPORT int CalcProject(void* parentWindow, const char* dataFolderUtf8) {              \
        return Library::Run(plugins::spring::SpringRoad::Project, parentWindow, dataFolderUtf8); \
    }                                                                                            \
    PLUGIN_EXPORT int CalcVerify(void* parentWindow, const char* dataFolderUtf8) {               \
        return Library::Run(plugins::spring::SpringRoad::Verify, parentWindow, dataFolderUtf8);  \
    }
