#include "plugins/spring/SpringCheckForm.h"

#include "plugins/common/ReportPreviewWindow.h"
#include "plugins/spring/SpringReport.h"

namespace plugins::pressel {

bool ShowCheckRoad(SpringPlugin& plugin, SpringCore& core, const QString& templateName, QWidget* form,
                   const std::function<std::unique_ptr<VisualVerifyWindow>()>& makeDrawing,
                   const std::function<void(ReportPreviewWindow&)>& previewShown,
                   const std::function<void(VisualVerifyWindow&)>& drawingShown) {
    {
        ReportPreviewWindow preview(SpringPreviewOptions(plugin, core, templateName, SpringReportData::Given, form), form);
        if (previewShown) {
            previewShown(preview);
        }
        preview.exec();
    }
    const std::unique_ptr<VisualVerifyWindow> drawing = makeDrawing();
    if (drawingShown) {
        drawingShown(*drawing);
    }
    if (drawing->exec() == QDialog::Accepted) {
        return true;
    }
    plugin.resultCancelFlag = true;
    return false;
}

}  // namespace plugins::pressel
