#pragma once

// The check form of the extension spring over `VerifyCalcLogic`: the design form with the wire diameter, the
// coils of the existing spring and the coils added or taken; "OK" shows the check report and then the
// drawing, whose confirmation ends the road.

#include "plugins/spring/SpringCheckForm.h"
#include "plugins/tensel/ProjectCalcWindow.h"
#include "plugins/tensel/VerifyCalcLogic.h"

namespace plugins::tensel {

class VerifyCalcWindow : public spring::SpringCheckForm<ProjectCalcWindow, VerifyCalcLogic> {
public:
    VerifyCalcWindow(ExtensionCore& core, spring::SpringPlugin& plugin, QWidget* parent);

    VerifyCalcLogic& Verify() { return static_cast<VerifyCalcLogic&>(Logic()); }

protected:
    bool checkKey(VerifyField field, QLineEdit* edit, QKeyEvent* key) override;
    std::unique_ptr<spring::SpringDrawingWindow> makeDrawing() override;
};

}  // namespace plugins::tensel
