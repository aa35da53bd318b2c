#pragma once

// "Визуальное тестирование диаграммы пружины сжатия": the spring drawing window over the compression
// spring's `VisualVerifyLogic`.

#include "plugins/pressel/VisualVerifyLogic.h"
#include "plugins/spring/SpringDrawingWindow.h"

namespace plugins::pressel {

class VisualVerifyWindow : public spring::SpringDrawingWindow {
public:
    VisualVerifyWindow(spring::SpringCore& core, spring::SpringPlugin& plugin, QWidget* parent);
    VisualVerifyLogic& Drawing() { return static_cast<VisualVerifyLogic&>(Logic()); }
};

}  // namespace plugins::pressel
