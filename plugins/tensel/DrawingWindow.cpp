#include "plugins/tensel/DrawingWindow.h"

namespace plugins::tensel {

DrawingWindow::DrawingWindow(pressel::SpringCore& core, SpringPlugin& plugin, QWidget* parent)
    : VisualVerifyWindow(std::make_unique<DrawingLogic>(core, plugin),
                         QSize(ExtensionLayout::Width, ExtensionLayout::Height),
                         {QStringLiteral("Визуальное тестирование диаграммы пружины растяжения"),
                          QStringLiteral("Расчетные значения"), QStringLiteral("Тестируемые значения"), 90},
                         plugin, parent) {}

}  // namespace plugins::tensel
