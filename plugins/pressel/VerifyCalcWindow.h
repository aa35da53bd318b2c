#pragma once

// The check form of the compression spring over `VerifyCalcLogic`: the design form with the wire
// diameter, the coils of the existing spring, the coils added or taken and the free length; "OK" shows
// the check report and then the drawing, whose confirmation ends the road.

#include "plugins/pressel/ProjectCalcWindow.h"
#include "plugins/pressel/VerifyCalcLogic.h"
#include "plugins/spring/SpringCheckForm.h"

namespace plugins::pressel {

class VerifyCalcWindow : public spring::SpringCheckForm<ProjectCalcWindow, VerifyCalcLogic> {
public:
    VerifyCalcWindow(CompressionCore& core, spring::SpringPlugin& plugin, QWidget* parent);

    VerifyCalcLogic& Verify() { return static_cast<VerifyCalcLogic&>(Logic()); }

protected:
    // The increment's "-" goes in front of the text: the filter writes the text itself.
    bool checkKey(VerifyField field, QLineEdit* edit, QKeyEvent* key) override;
    std::unique_ptr<spring::SpringDrawingWindow> makeDrawing() override;
};

}  // namespace plugins::pressel
