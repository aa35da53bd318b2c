/*
 * Adds the wire and coil fields to the design form and supplies the drawing window that follows
 * the check. The base form builds the shared rows first, so Refresh runs again here once the new
 * fields exist.
 */
#include "plugins/tensel/VerifyCalcWindow.h"

#include "plugins/spring/FormControls.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/SpringReport.h"
#include "plugins/tensel/VisualVerifyWindow.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace plugins::tensel {

VerifyCalcWindow::VerifyCalcWindow(ExtensionCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : SpringCheckForm(std::make_unique<VerifyCalcLogic>(core, plugin), plugin, 85, parent) {
    addExistingSpringFields();
    Refresh();
}

// Adapts the per-field key filter to the shared typing routine; true tells the caller that the key
// was dropped.
bool VerifyCalcWindow::checkKey(VerifyField field, QLineEdit* edit, QKeyEvent* key) {
    const spring::KeyHandling handling = spring::FilterTypedKey(
        edit, key, [field](const QString&, QChar c) { return VerifyCalcLogic::FilterKey(field, c); });
    return handling == spring::KeyHandling::Dropped;
}

std::unique_ptr<spring::SpringDrawingWindow> VerifyCalcWindow::makeDrawing() {
    return std::make_unique<VisualVerifyWindow>(Verify().Core(), plugin_, this);
}

}  // namespace plugins::tensel
