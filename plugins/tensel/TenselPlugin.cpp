#include "plugins/tensel/TenselPlugin.h"

#include "plugins/common/PluginHost.h"

namespace plugins::tensel {

SpringPluginDefinition TenselDefinition() {
    SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Tensel");
    d.projectCaptionTail = QStringLiteral(". Проектный расчет пружины растяжения ");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет пружины растяжения");
    return d;
}

std::unique_ptr<QDialog> MakeInputForm(SpringRoad, QWidget* owner) {
    return MakeSpringPlaceholderForm(owner);
}

SpringPlugin& Plugin() {
    static SpringPlugin plugin(TenselDefinition(), &MakeInputForm);
    return plugin;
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
