#pragma once

// The compression spring plug-in: its definition and its one set of plug-in-wide values.

#include "plugins/common/PluginAbi.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/spring/SpringCalc.h"

namespace plugins::pressel {

// Inline, so that the tests' plug-in is the product's without linking the plug-in library.
inline SpringPluginDefinition PresselDefinition() {
    SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Pressel");
    d.projectCaptionTail = QStringLiteral(". Проектный расчет пружины сжатия");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет пружины сжатия");
    d.ownExceptionHandler = true;
    return d;
}
// The design form or the check form.
std::unique_ptr<QDialog> MakeInputForm(SpringRoad road, QWidget* owner);
// The loaded library's values and routines (`CheckSpringTables`, `AskAbortProgram`, ...).
SpringPlugin& Plugin();
// The loaded library's calculation state and candidate lists, over the tables the plug-in found.
SpringCore& Core();

}  // namespace plugins::pressel
