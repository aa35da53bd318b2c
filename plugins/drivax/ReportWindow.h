#pragma once

// `ShowDriveReport`: the report of the variant in the state, in the report preview window with its
// table number.

#include "plugins/drivax/DriveState.h"

#include <functional>

class QWidget;

namespace plugins {
class ReportPreviewWindow;
}

namespace plugins::drivax {

// The template of the drive report, in the plug-in's folder.
inline const QString DriveReportTemplate = QStringLiteral("Forms/Report/Drivax.frf");

// Opens the preview (table number 1), prepared from the template and the state; a new table number
// entered there prepares it again. `shown` is called with the window before it is shown modally.
void ShowDriveReport(QWidget* owner, DriveState& state, const std::function<void(ReportPreviewWindow&)>& shown = {});

}  // namespace plugins::drivax
