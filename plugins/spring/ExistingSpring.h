#pragma once

// What the check forms of both springs share: the existing spring's wire diameter, its working coils and
// the coils added to or taken from it, their validation, and their exchange with the pickers through
// position 0 of the candidate lists.

#include "plugins/spring/SpringCore.h"
#include "plugins/spring/SpringFields.h"

#include <QString>

#include <functional>

namespace plugins::spring {

// What "OK" of a check form did.
enum class CheckClick {
    Ignored,     // inputs the check cannot start from: nothing happens
    Refused,     // a field turned red and takes the focus
    Impossible,  // "Невозможно произвести расчет!" was shown
    Checked,     // the report and the drawing follow
};

// Whether a check form's field takes `value` for an existing spring of `n` working coils, typed, picked or read
// from a saved file: a wire and coils above 0, a free length of 0 or more, and coils added or taken that leave the
// changed spring two coils at the least; each within the six characters the fields hold.
bool ExistingValueAccepted(VerifyField field, double value, double n);

class ExistingSpring {
public:
    // Starts from a wire of 2 mm, 10 coils and none added. `changed` is called whenever a value went into
    // the state (the compression spring derives its free length then).
    explicit ExistingSpring(SpringCore& core, std::function<void()> changed = {});

    SpringCore& Core() { return core_; }
    QString Text(VerifyField field) const { return texts_[int(field)]; }
    // False: the field takes the focus back (an invalid text, a diameter off the catalogue, a coil number
    // off the scale); the value may be kept all the same.
    bool FieldChanged(VerifyField field, const QString& text);

    void BeforeDiameterPicker();
    void DiameterPicked();
    void CoilsPicked();
    void BeforeIncrementPicker();
    // Takes the picked increment when `picked`, and gives position 0 its coil number back.
    void IncrementPickerClosed(bool picked);

    // A loaded spring: the exchange row and the fields show its wire and coils; coils added or taken that the
    // loaded coils do not allow are moved as for typed coils.
    void ShowLoaded();

private:
    void show(VerifyField field, const QString& text) { texts_[int(field)] = text; }
    void changed() const;
    // The changed spring keeps two coils at the least: ΔN follows coils that leave fewer.
    void keepTwoCoils();

    SpringCore& core_;
    std::function<void()> changed_;
    QString texts_[VerifyFieldCount];
    double savedCoils_ = 0;
};

}  // namespace plugins::spring
