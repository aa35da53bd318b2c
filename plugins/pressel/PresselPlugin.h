#pragma once

// The compression spring plug-in: its definition. The library itself
// (PresselPlugin.cpp) is a SpringPluginLibrary of it (plugins/spring).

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

}  // namespace plugins::pressel
