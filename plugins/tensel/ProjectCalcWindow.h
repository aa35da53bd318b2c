#pragma once

// The design form of the extension spring over `ProjectCalcLogic`; the check form builds on it.

#include "plugins/spring/SpringForm.h"
#include "plugins/tensel/ProjectCalcLogic.h"

#include <memory>


namespace plugins::tensel {

class ProjectCalcWindow : public spring::SpringForm<ProjectCalcLogic> {
public:
    ProjectCalcWindow(ExtensionCore& core, spring::SpringPlugin& plugin, QWidget* parent);
    ~ProjectCalcWindow() override;

protected:
    ProjectCalcWindow(std::unique_ptr<ProjectCalcLogic> logic, spring::SpringPlugin& plugin, int helpContext,
                      QWidget* parent);
    // The class and the category step with the arrow keys, as their up-down buttons do.
    bool stepKey(ProjectField field, QLineEdit* edit, QKeyEvent* key) override;
    // Any click that names a field gives it the focus.
    bool refocusAfter(spring::DesignClick) const override { return true; }

private:
    void addRow(ProjectField field, const QString& name, const QString& label);
};

}  // namespace plugins::tensel
