/*
 * Gives the shared drawing window a new VisualVerifyLogic by unique_ptr, the extension picture's
 * size and the Russian captions; as no other logic is ever passed here, the cast in Drawing()
 * holds.
 */
#include "plugins/tensel/VisualVerifyWindow.h"

namespace plugins::tensel {

VisualVerifyWindow::VisualVerifyWindow(spring::SpringCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : SpringDrawingWindow(std::make_unique<VisualVerifyLogic>(core, plugin),
                         QSize(ExtensionLayout::Width, ExtensionLayout::Height),
                         {QStringLiteral("Визуальное тестирование диаграммы пружины растяжения"),
                          QStringLiteral("Расчетные значения"), QStringLiteral("Тестируемые значения"), 90},
                         plugin, parent) {}

}  // namespace plugins::tensel
