// The library's only visible symbol and its load and unload.
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/drivax/DrivaxAbi.h"
#include "plugins/drivax/DrivaxPlugin.h"

namespace plugins::drivax {
namespace {

struct DrivaxLibrary {
    DrivaxLibrary() { StartUpDrivax(State(), ModuleFolder(reinterpret_cast<const void*>(&State))); }
    ~DrivaxLibrary() { ShutDownDrivax(State()); }
} drivaxLibrary;

}  // namespace
}  // namespace plugins::drivax

PLUGIN_EXPORT int KestrumRun_DrivaxCalc(void* parentWindow, char* dataPath, size_t bufferSize) {
    return plugins::drivax::RunDrivaxCalc(plugins::drivax::State(), parentWindow, dataPath, bufferSize);
}
