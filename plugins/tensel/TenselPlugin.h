#pragma once

// The extension spring plug-in: its definition. The library itself
// (TenselPlugin.cpp) is a SpringPluginLibrary of it (plugins/spring).

#include "plugins/spring/SpringAbi.h"
#include "plugins/spring/SpringPluginState.h"
#include "plugins/tensel/ExtensionCalc.h"

namespace plugins::tensel {

// Inline, so that the tests' plug-in is the product's without linking the plug-in library.
inline spring::SpringPluginDefinition TenselDefinition() {
    spring::SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Tensel");
    // The blank at the end is the dictionary's key as it has always been written; the title drops it.
    d.projectCaptionTail = QStringLiteral(". Проектный расчет пружины растяжения ");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет пружины растяжения");
    return d;
}

}  // namespace plugins::tensel
