/*
 * Supplies the general drawing window with the compression spring's logic at its default scale of
 * 1, the picture size of a default layout and the captions; the behaviour stays in the logic.
 */
#include "plugins/pressel/VisualVerifyWindow.h"

namespace plugins::pressel {

VisualVerifyWindow::VisualVerifyWindow(spring::SpringCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : SpringDrawingWindow(std::make_unique<VisualVerifyLogic>(core, plugin),
                          QSize(CompressionLayout{}.Width(), CompressionLayout{}.Height()),
                          {QStringLiteral("Визуальное тестирование диаграммы пружины сжатия"),
                           QStringLiteral("Расчетные данные"), QStringLiteral("Тестируемые данные"), 45},
                          plugin, parent) {}

}  // namespace plugins::pressel
