#pragma once

// The extension spring plug-in: its definition and its one set of plug-in-wide values.

#include "plugins/common/PluginAbi.h"
#include "plugins/common/SpringPlugin.h"

namespace plugins::tensel {

SpringPluginDefinition TenselDefinition();
// The design and check input forms; until they are built, a placeholder with a Cancel button.
std::unique_ptr<QDialog> MakeInputForm(SpringRoad road, QWidget* owner);
// The loaded library's values and routines (`CheckSpringTables`, `AskAbortProgram`, ...).
SpringPlugin& Plugin();

}  // namespace plugins::tensel
