#pragma once

// The check form of the compression spring over `VerifyCalcLogic`: the design form with the wire
// diameter, the coils of the existing spring, the coils added or taken and the free length; "OK" shows
// the check report and then the drawing, whose confirmation ends the road.

#include "plugins/pressel/ProjectCalcWindow.h"
#include "plugins/pressel/VerifyCalcLogic.h"

#include <array>
#include <functional>

namespace plugins {
class ReportPreviewWindow;
}

namespace plugins::pressel {

class VisualVerifyWindow;

// What follows a check that passed, in both spring plug-ins: the check report of `templateName` in the
// report preview, then the drawing `makeDrawing` gives. True when the drawing was confirmed (the form then
// closes with OK); false sets the plug-in's result-cancelled flag. The callbacks see each window before
// it is shown modally.
bool ShowCheckRoad(SpringPlugin& plugin, SpringCore& core, const QString& templateName, QWidget* form,
                   const std::function<std::unique_ptr<VisualVerifyWindow>()>& makeDrawing,
                   const std::function<void(ReportPreviewWindow&)>& previewShown,
                   const std::function<void(VisualVerifyWindow&)>& drawingShown);

class VerifyCalcWindow : public ProjectCalcWindow {
public:
    VerifyCalcWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent);

    VerifyCalcLogic& Verify() { return static_cast<VerifyCalcLogic&>(Logic()); }
    using ProjectCalcWindow::Edit;
    QLineEdit* Edit(VerifyField field) const { return verifyEdits_[std::size_t(field)]; }
    // "OK": the check; on success the report preview and then the drawing.
    void ClickOk() override;
    void Refresh() override;

    // Called with each window of the road before it is shown modally (tests act on them there).
    std::function<void(ReportPreviewWindow&)> previewShown;
    std::function<void(VisualVerifyWindow&)> drawingShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addVerifyField(VerifyField field, const QString& name, const QString& label, bool picker);
    void verifyFieldChanged(VerifyField field, const QString& text);
    // The field's picker; a value taken shows and the field takes the focus.
    void openPicker(VerifyField field);
    void showCheck();

    std::array<QLineEdit*, 4> verifyEdits_{};
};

}  // namespace plugins::pressel
