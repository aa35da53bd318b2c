#include "plugins/tensel/TenselPlugin.h"

#include "plugins/spring/SpringPluginLibrary.h"
#include "plugins/tensel/CheckWindow.h"
#include "plugins/tensel/DesignWindow.h"

namespace plugins::tensel {
namespace {

using TenselLibrary = spring::SpringPluginLibrary<ExtensionCore, DesignWindow, CheckWindow, &TenselDefinition>;
TenselLibrary tenselLibrary;

}  // namespace
}  // namespace plugins::tensel

SPRING_PLUGIN_EXPORTS(plugins::tensel::TenselLibrary)
