#pragma once

// The check form of the extension spring over `CheckLogic`: the design form with the wire diameter, the
// coils of the existing spring and the coils added or taken; "OK" shows the check report and then the
// drawing, whose confirmation ends the road.

#include "plugins/spring/SpringCheckForm.h"
#include "plugins/tensel/CheckLogic.h"
#include "plugins/tensel/DesignWindow.h"

namespace plugins::tensel {

class CheckWindow : public spring::SpringCheckForm<DesignWindow, CheckLogic, CheckField, 3> {
public:
    CheckWindow(ExtensionCore& core, spring::SpringPlugin& plugin, QWidget* parent);

    CheckLogic& Check() { return static_cast<CheckLogic&>(Logic()); }

protected:
    bool checkKey(CheckField field, QLineEdit* edit, QKeyEvent* key) override;
    QString checkReportTemplate() const override { return spring::ExtensionCheckReportTemplate; }
    std::unique_ptr<spring::SpringDrawingWindow> makeDrawing() override;
};

}  // namespace plugins::tensel
