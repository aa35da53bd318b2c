#pragma once

// The behaviour of the check form of the compression spring: the design form's fields, the wire
// diameter, the working coils of an existing spring and the coils added to or taken from it, the free
// length derived at once, and the check behind "OK" (loads and lengths of the changed spring).

#include "plugins/pressel/ProjectCalcLogic.h"
#include "plugins/spring/ExistingSpring.h"

#include <QString>

#include <optional>

namespace plugins::pressel {

using spring::VerifyField;

class VerifyCalcLogic : public ProjectCalcLogic {
public:
    VerifyCalcLogic(CompressionCore& core, spring::SpringPluginState& plugin);

    QString Text(VerifyField field) const;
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

    // "OK": the check of the changed spring into the state; Ignored for inconsistent lengths.
    spring::CheckClick ClickOk();

    // The wire and the coils of the existing spring, and their pickers.
    spring::ExistingSpring& Existing() { return existing_; }

    // "Загрузить данные": the design form's loading, then the check's fields show the loaded spring.
    void LoadInputData(const QString& fileName) override;

private:
    // The free length into the state; PluginError on an impossible spring.
    void freeLength();

    bool ready_ = false;
    spring::ExistingSpring existing_;
    QString l0Text_;
};

}  // namespace plugins::pressel
