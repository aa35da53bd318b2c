#pragma once

// The check form of the extension spring over `CheckLogic`: the design form with the wire diameter, the
// coils of the existing spring and the coils added or taken; "OK" shows the check report and then the
// drawing, whose confirmation ends the road.

#include "plugins/tensel/CheckLogic.h"
#include "plugins/tensel/DesignWindow.h"

#include <array>
#include <functional>

namespace plugins {
class ReportPreviewWindow;
}

namespace plugins::pressel {
class VisualVerifyWindow;
}

namespace plugins::tensel {

class CheckWindow : public DesignWindow {
public:
    CheckWindow(ExtensionCore& core, SpringPlugin& plugin, QWidget* parent);

    CheckLogic& Check() { return static_cast<CheckLogic&>(Logic()); }
    using DesignWindow::Edit;
    QLineEdit* Edit(CheckField field) const { return checkEdits_[std::size_t(field)]; }
    void ClickOk() override;
    void Refresh() override;

    // Called with each window of the road before it is shown modally (tests act on them there).
    std::function<void(ReportPreviewWindow&)> previewShown;
    std::function<void(pressel::VisualVerifyWindow&)> drawingShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addCheckField(CheckField field, const QString& name, const QString& label);
    void checkFieldChanged(CheckField field, const QString& text);
    void openPicker(CheckField field);
    void showCheck();

    std::array<QLineEdit*, 3> checkEdits_{};
};

}  // namespace plugins::tensel
