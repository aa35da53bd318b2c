#pragma once

// The behaviour of the check form of the compression spring: the design form's fields, the wire
// diameter, the working coils of an existing spring and the coils added to or taken from it, the free
// length derived at once, and the check behind "OK" (loads and lengths of the changed spring). The
// pickers exchange their values through position 0 of the candidate lists.

#include "plugins/pressel/ProjectCalcLogic.h"

#include <QString>

#include <optional>

namespace plugins::pressel {

enum class VerifyField { Dpr, Ns, DeltaNs, L0 };

enum class CheckClick {
    Ignored,     // inconsistent lengths: nothing happens
    Refused,     // a field turned red and takes the focus
    Impossible,  // "Невозможно произвести расчет!" was shown
    Checked,     // the report and the drawing follow
};

class VerifyCalcLogic : public ProjectCalcLogic {
public:
    VerifyCalcLogic(SpringCore& core, SpringPlugin& plugin);

    QString Text(VerifyField field) const { return verifyTexts_[int(field)]; }
    using ProjectCalcLogic::Text;
    // The design form's handling first; an accepted change then derives the free length.
    bool FieldChanged(ProjectField field, const QString& text) override;
    void SetEndType(int position) override;
    // A change of the check's own fields. False: the field takes the focus back (an invalid text, a
    // diameter off the catalogue, a coil number off the scale); the value may be kept all the same.
    bool FieldChanged(VerifyField field, const QString& text);
    // A key typed into the coil-increment field: "-" goes in front of the text once (the key itself is
    // dropped), a second "-" is dropped; other keys as in the number fields, six characters at most.
    struct DeltaKey {
        bool drop = false;            // the key itself is not typed
        std::optional<QString> text;  // the field's new text, when the filter writes one
    };
    static DeltaKey FilterDeltaKey(const QString& text, QChar key);

    // L0 from the allowable stress of the wire: the free length of the existing spring at F3. Shown in
    // its field; nothing while the form is being made or when the data make it impossible.
    void ComputeFreeLength();

    // "OK": the check of the changed spring into the state.
    CheckClick ClickOk();

    // The pickers: the exchange row is position 0.
    void BeforeDiameterPicker();
    void DiameterPicked();
    void CoilsPicked();
    void BeforeIncrementPicker();
    // Takes the picked increment when `picked`, and gives position 0 its coil number back.
    void IncrementPickerClosed(bool picked);

    // "Загрузить данные": the design form's loading, then the check's fields show the loaded spring.
    void LoadInputData(const QString& fileName) override;

private:
    void showVerify(VerifyField field, const QString& text) { verifyTexts_[int(field)] = text; }
    // The free length into the state; PluginError on an impossible spring.
    void freeLength();

    QString verifyTexts_[4];
    bool ready_ = false;
    double savedCoils_ = 0;
};

}  // namespace plugins::pressel
