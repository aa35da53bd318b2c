#pragma once

// "Визуальное тестирование диаграммы пружины растяжения": the spring drawing window over the extension
// spring's `VisualVerifyLogic`.

#include "plugins/spring/SpringDrawingWindow.h"
#include "plugins/tensel/VisualVerifyLogic.h"

namespace plugins::tensel {

class VisualVerifyWindow : public spring::SpringDrawingWindow {
public:
    VisualVerifyWindow(spring::SpringCore& core, spring::SpringPlugin& plugin, QWidget* parent);
    VisualVerifyLogic& Drawing() { return static_cast<VisualVerifyLogic&>(Logic()); }
};

}  // namespace plugins::tensel
