#include "plugins/pressel/PresselPlugin.h"

#include "plugins/common/PluginHost.h"

namespace plugins::pressel {

SpringPluginDefinition PresselDefinition() {
    SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Pressel");
    d.projectCaptionTail = QStringLiteral(". Проектный расчет пружины сжатия");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет пружины сжатия");
    d.ownExceptionHandler = true;
    return d;
}

std::unique_ptr<QDialog> MakeInputForm(SpringRoad, QWidget* owner) {
    return MakeSpringPlaceholderForm(owner);
}

SpringPlugin& Plugin() {
    static SpringPlugin plugin(PresselDefinition(), &MakeInputForm);
    return plugin;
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
