/*
 * Opens the visual test window of the extension spring by giving the shared drawing window a new
 * `DrawingLogic`, the unscaled canvas size from `ExtensionLayout` and the window's captions.
 */
#include "plugins/tensel/DrawingWindow.h"

namespace plugins::tensel {

DrawingWindow::DrawingWindow(spring::SpringCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : SpringDrawingWindow(std::make_unique<DrawingLogic>(core, plugin),
                         QSize(ExtensionLayout::Width, ExtensionLayout::Height),
                         {QStringLiteral("Визуальное тестирование диаграммы пружины растяжения"),
                          QStringLiteral("Расчетные значения"), QStringLiteral("Тестируемые значения"), 90},
                         plugin, parent) {}

}  // namespace plugins::tensel
