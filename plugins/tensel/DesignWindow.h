#pragma once

// The design form of the extension spring over `DesignLogic`; the check form builds on it.

#include "plugins/spring/SpringForm.h"
#include "plugins/tensel/DesignLogic.h"

#include <memory>


namespace plugins::tensel {

class DesignWindow : public spring::SpringForm<DesignLogic, DesignField, DesignFieldCount> {
public:
    DesignWindow(ExtensionCore& core, spring::SpringPlugin& plugin, QWidget* parent);
    ~DesignWindow() override;

protected:
    DesignWindow(std::unique_ptr<DesignLogic> logic, spring::SpringPlugin& plugin, int helpContext, QWidget* parent);
    std::optional<QChar> filterKey(DesignField field, const QString& text, QChar key) const override;
    // The class and the category step with the arrow keys, as their up-down buttons do.
    bool stepKey(DesignField field, QLineEdit* edit, QKeyEvent* key) override;
    // Any click that names a field gives it the focus.
    bool refocusAfter(spring::DesignClick) const override { return true; }

private:
    void addRow(DesignField field, const QString& name, const QString& label);
};

}  // namespace plugins::tensel
