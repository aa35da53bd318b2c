/*
 * Binds the compression core, its design and check windows and its definition to the shared spring
 * library template, then exports the result.
 */
#include "plugins/pressel/PresselPlugin.h"

#include "plugins/pressel/ProjectCalcWindow.h"
#include "plugins/pressel/VerifyCalcWindow.h"
#include "plugins/spring/SpringPluginLibrary.h"

namespace plugins::pressel {
namespace {

using PresselLibrary = spring::SpringPluginLibrary<CompressionCore, ProjectCalcWindow, VerifyCalcWindow, &PresselDefinition>;
PresselLibrary presselLibrary;

}  // namespace
}  // namespace plugins::pressel

SPRING_PLUGIN_EXPORTS(plugins::pressel::PresselLibrary)
