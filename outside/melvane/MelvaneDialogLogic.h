#pragma once

// The picker's dialogue: the material the caller sent, with its density, shear modulus and allowable
// stress, edited by the user and sent back on OK.

#include "outside/melvane/MelvaneProtocol.h"

#include <QString>

namespace outside::melvane {

class MelvaneDialogLogic {
public:
    enum Field { Name, Density, ShearModulus, AllowableStress, FieldCount };

    explicit MelvaneDialogLogic(const MaterialChoice& request);

    QString Text(Field f) const { return texts_[f]; }
    void SetText(Field f, const QString& text) { texts_[f] = text; }
    // Empty when the fields can be sent; else what is wrong, for the user.
    QString Problem() const;
    // The answer for the fields as they stand (call when `Problem` is empty).
    QString Answer() const;

private:
    MaterialChoice request_;
    QString texts_[FieldCount];
};

}  // namespace outside::melvane
