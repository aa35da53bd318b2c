/*
 * Instantiates the shared spring plug-in library with the extension spring's core, two forms and
 * definition, keeps its single static object and exports its entry points.
 */
#include "plugins/tensel/TenselPlugin.h"

#include "plugins/spring/SpringPluginLibrary.h"
#include "plugins/tensel/ProjectCalcWindow.h"
#include "plugins/tensel/VerifyCalcWindow.h"

namespace plugins::tensel {
namespace {

using TenselLibrary =
    spring::SpringPluginLibrary<ExtensionCore, ProjectCalcWindow, VerifyCalcWindow, &TenselDefinition>;
TenselLibrary tenselLibrary;

}  // namespace
}  // namespace plugins::tensel

SPRING_PLUGIN_EXPORTS(plugins::tensel::TenselLibrary)
