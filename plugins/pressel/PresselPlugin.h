#pragma once

// The compression spring plug-in: its definition. The library itself
// (PresselPlugin.cpp) is a SpringPluginLibrary of it (plugins/spring).

#include "plugins/pressel/CompressionCalc.h"
#include "plugins/spring/SpringAbi.h"
#include "plugins/spring/SpringPluginState.h"

namespace plugins::pressel {

// Inline, so that the tests' plug-in is the product's without linking the plug-in library.
inline spring::SpringPluginDefinition PresselDefinition() {
    spring::SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Pressel");
    d.projectCaptionTail = QStringLiteral(". Проектный расчет пружины сжатия");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет пружины сжатия");
    d.ownExceptionHandler = true;
    return d;
}

}  // namespace plugins::pressel
