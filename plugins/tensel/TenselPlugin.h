#pragma once

// The extension spring plug-in: its definition and its one set of plug-in-wide values.

#include "plugins/common/PluginAbi.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/tensel/ExtensionCalc.h"

namespace plugins::tensel {

// Inline, so that the tests' plug-in is the product's without linking the plug-in library.
inline SpringPluginDefinition TenselDefinition() {
    SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Tensel");
    d.projectCaptionTail = QStringLiteral(". Проектный расчет пружины растяжения ");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет пружины растяжения");
    return d;
}
// The design form or the check form.
std::unique_ptr<QDialog> MakeInputForm(SpringRoad road, QWidget* owner);
// The loaded library's values and routines (`CheckSpringTables`, `AskAbortProgram`, ...).
SpringPlugin& Plugin();
// The loaded library's calculation state and candidate lists, over the tables the plug-in found.
ExtensionCore& Core();

}  // namespace plugins::tensel
