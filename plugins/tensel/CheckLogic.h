#pragma once

// The behaviour of the extension spring's check form: the design form's fields (without the forces
// F1, F2 and the wanted stroke and length), the wire diameter, the working coils of an existing spring
// and the coils added or taken, and the check behind "OK": the largest force at the allowable stress
// and the lengths that follow. The pickers exchange their values through position 0 of the candidates.

#include "plugins/tensel/DesignLogic.h"

namespace plugins::tensel {

enum class CheckField { Dpr, Ns, DeltaNs };

enum class CheckClick {
    Ignored,     // a hook or F2 not above 0: nothing happens
    Refused,     // a field turned red and takes the focus (with the message)
    Impossible,  // "Невозможно произвести расчет!" was shown
    Checked,     // the report and the drawing follow
};

class CheckLogic : public DesignLogic {
public:
    CheckLogic(ExtensionCore& core, SpringPlugin& plugin);

    using DesignLogic::FieldChanged;
    using DesignLogic::Text;
    QString Text(CheckField field) const { return checkTexts_[int(field)]; }
    // False: the field takes the focus back (an invalid text, a diameter off the catalogue, a coil
    // number off the scale); the value may be kept all the same.
    bool FieldChanged(CheckField field, const QString& text);
    std::optional<QChar> FilterKey(DesignField field, const QString& text, QChar key) const override;
    // The coil fields take their values from the pickers only; the diameter takes any key.
    static std::optional<QChar> FilterKey(CheckField field, QChar key);

    CheckClick ClickOk();

    void BeforeDiameterPicker();
    void DiameterPicked();
    void CoilsPicked();
    void BeforeIncrementPicker();
    void IncrementPickerClosed(bool picked);

    // The design form's loading; the coil correction set before stays.
    void LoadInputData(const QString& fileName) override;

private:
    void showCheck(CheckField field, const QString& text) { checkTexts_[int(field)] = text; }
    void check();

    QString checkTexts_[3];
    double savedCoils_ = 0;
};

}  // namespace plugins::tensel
