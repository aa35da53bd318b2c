/*
 * Fills the options of the report preview from the drive state and runs it modally. The state must
 * already hold the computed variant, because the template's values are looked up in it by name.
 */
#include "plugins/drivax/ReportWindow.h"

#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/drivax/DriveReport.h"

namespace plugins::drivax {

void ShowDriveReport(QWidget* owner, DriveState& state, const std::function<void(ReportPreviewWindow&)>& shown) {
    state.TableNum = QStringLiteral("1");
    ReportPreviewOptions options;
    options.kind = ReportPreviewKind::Drive;
    options.messageCaption = state.MessageCaption;
    options.tableNum = state.TableNum;
    // The callbacks keep a reference to the state, which has to live until exec() returns. A new
    // number goes into the state, so the next preparation uses it.
    options.tableNumChanged = [&state](const QString& text) { state.TableNum = text; };
    options.startFolder = state.UserFolder;
    options.prepare = [&state, owner] {
        return PrepareReportFile(state.ModuleFolder + DriveReportTemplate,
                                 [&state](const QString& name) { return DriveReportValue(state, name); },
                                 state.MessageCaption, owner);
    };
    ReportPreviewWindow window(options, owner);
    if (shown) {
        shown(window);
    }
    window.exec();
}

}  // namespace plugins::drivax
