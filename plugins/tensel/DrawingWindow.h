#pragma once

// "Визуальное тестирование диаграммы пружины растяжения": the spring drawing window over the extension
// spring's `DrawingLogic`.

#include "plugins/spring/VisualVerifyWindow.h"
#include "plugins/tensel/DrawingLogic.h"

namespace plugins::tensel {

class DrawingWindow : public pressel::VisualVerifyWindow {
public:
    DrawingWindow(pressel::SpringCore& core, SpringPlugin& plugin, QWidget* parent);
    DrawingLogic& Drawing() { return static_cast<DrawingLogic&>(Logic()); }
};

}  // namespace plugins::tensel
