/*
 * Runs the two modal windows that follow a passed check, first the report preview and then the
 * drawing, and turns the drawing's outcome into the answer the check form closes on.
 */
#include "plugins/spring/SpringCheckForm.h"

#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/spring/SpringReport.h"

namespace plugins::spring {

bool ShowCheckRoad(SpringPlugin& plugin, SpringCore& core, QWidget* form,
                   const std::function<std::unique_ptr<SpringDrawingWindow>()>& makeDrawing,
                   const std::function<void(ReportPreviewWindow&)>& previewShown,
                   const std::function<void(SpringDrawingWindow&)>& drawingShown) {
    {
        ReportPreviewWindow preview(
            SpringPreviewOptions(plugin, core, CheckReportTemplateOf(core.kind), SpringReportData::Given, form), form);
        if (previewShown) {
            previewShown(preview);
        }
        // The result of the preview is ignored, so closing it either way leads on to the drawing.
        preview.exec();
    }
    // Made only after the block above has destroyed the preview.
    const std::unique_ptr<SpringDrawingWindow> drawing = makeDrawing();
    if (drawingShown) {
        drawingShown(*drawing);
    }
    if (drawing->exec() == QDialog::Accepted) {
        return true;
    }
    plugin.resultCancelFlag = true;
    return false;
}

}  // namespace plugins::spring
