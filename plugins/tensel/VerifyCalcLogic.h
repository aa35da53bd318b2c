#pragma once

// The behaviour of the extension spring's check form: the design form's fields (without the forces
// F1, F2 and the wanted stroke and length), the wire diameter, the working coils of an existing spring
// and the coils added or taken, and the check behind "OK": the largest force at the allowable stress
// and the lengths that follow.

#include "plugins/spring/ExistingSpring.h"
#include "plugins/tensel/ProjectCalcLogic.h"

namespace plugins::tensel {

using spring::VerifyField;

using spring::CheckClick;

class VerifyCalcLogic : public ProjectCalcLogic {
public:
    VerifyCalcLogic(ExtensionCore& core, spring::SpringPluginState& plugin);

    using ProjectCalcLogic::FieldChanged;
    using ProjectCalcLogic::Text;
    QString Text(VerifyField field) const { return existing_.Text(field); }
    bool FieldChanged(VerifyField field, const QString& text) { return existing_.FieldChanged(field, text); }
    std::optional<QChar> FilterKey(ProjectField field, const QString& text, QChar key) const override;
    // The coil fields take their values from the pickers only; the diameter takes any key.
    static std::optional<QChar> FilterKey(VerifyField field, QChar key);

    // Ignored for a hook or F2 not above 0; a refused click also shows the message.
    spring::CheckClick ClickOk();

    // The wire and the coils of the existing spring, and their pickers.
    spring::ExistingSpring& Existing() { return existing_; }

    // The design form's loading; the coil correction set before stays.
    void LoadInputData(const QString& fileName) override;

private:
    void check();

    spring::ExistingSpring existing_;
};

}  // namespace plugins::tensel
