#pragma once

// "Визуальное тестирование диаграммы пружины растяжения": the spring drawing window over the extension
// spring's `DrawingLogic`.

#include "plugins/spring/SpringDrawingWindow.h"
#include "plugins/tensel/DrawingLogic.h"

namespace plugins::tensel {

class DrawingWindow : public spring::SpringDrawingWindow {
public:
    DrawingWindow(spring::SpringCore& core, spring::SpringPlugin& plugin, QWidget* parent);
    DrawingLogic& Drawing() { return static_cast<DrawingLogic&>(Logic()); }
};

}  // namespace plugins::tensel
