/*
 * Keeps the wire diameter, coils and coil change of an existing spring in step between the field
 * texts, the core's state and position 0 of the candidate lists. Typed and picked values both go
 * through FieldChanged, which stores the text, validates it and only then touches the state. The
 * increment picker borrows the coil slot of position 0, so its Before and Closed calls have to
 * come as a pair.
 */
#include "plugins/spring/ExistingSpring.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/spring/SpringFormLogic.h"

#include <algorithm>

namespace plugins::spring {

bool ExistingValueAccepted(VerifyField field, double value, double n) {
    switch (field) {
    case VerifyField::Dpr:
    case VerifyField::Ns: return value > 0 && TypedWithin(value, 6);
    // The limit is on the sum, so it depends on n: with 10 coils -8 is accepted and -8.5 is not.
    case VerifyField::DeltaNs: return n + value >= 2 && TypedWithin(value, 6);
    case VerifyField::L0: return value >= 0 && TypedWithin(value, 6);
    }
    return false;
}

ExistingSpring::ExistingSpring(SpringCore& core, std::function<void()> changed)
    : core_(core), changed_(std::move(changed)) {
    SpringState& s = core_.state;
    s.d = 2;
    s.n = 10;
    s.deltaN = 0;
    show(VerifyField::Dpr, FieldText(3, s.d));
    show(VerifyField::Ns, FieldText(1, s.n));
    show(VerifyField::DeltaNs, FieldText(1, s.deltaN));
    core_.candidates.count = 0;
    core_.candidates.d[0] = s.d;
    core_.candidates.n[0] = s.n;
}

void ExistingSpring::changed() const {
    // Calling an empty std::function would throw, and the callback is optional.
    if (changed_) {
        changed_();
    }
}

bool ExistingSpring::FieldChanged(VerifyField field, const QString& text) {
    SpringState& s = core_.state;
    CandidateLists& c = core_.candidates;
    // The text is kept before it is judged, so a rejected entry stays visible while the state
    // holds the last accepted value.
    show(field, text);
    double value = 0;
    const bool converts = FieldValue(text, value);
    if (!converts || !ExistingValueAccepted(field, value, s.n)) {
        return false;
    }
    switch (field) {
    case VerifyField::Dpr:
        s.d = value;
        c.d[0] = value;
        changed();
        return core_.NearestWireDiameter(value) == value;
    case VerifyField::Ns:
        s.n = value;
        c.n[0] = value;
        // Comes before the callback, so that what is derived there sees coils and increment that
        // already fit together.
        keepTwoCoils();
        changed();
        return RoundCoils(value) == value;
    case VerifyField::DeltaNs:
        s.deltaN = value;
        changed();
        return RoundCoils(s.n + value) == s.n + value;
    case VerifyField::L0:
        // The compression spring's free length is derived, never the existing spring's own.
        break;
    }
    return true;
}

void ExistingSpring::keepTwoCoils() {
    SpringState& s = core_.state;
    if (s.n + s.deltaN < 2) {
        // With 5 coils and an increment of -4 the sum is 1, so the increment becomes -3. The cap
        // at 0 keeps the correction from turning into added coils.
        s.deltaN = std::min(0.0, 2 - s.n);
        show(VerifyField::DeltaNs, FieldText(1, s.deltaN));
    }
}

void ExistingSpring::BeforeDiameterPicker() {
    core_.candidates.count = 0;
    core_.candidates.d[0] = core_.state.d;
}

void ExistingSpring::DiameterPicked() {
    // Going through the text gives a picked value the same checks and the same callback as a typed
    // one.
    FieldChanged(VerifyField::Dpr, FieldText(3, core_.candidates.d[0]));
}

void ExistingSpring::CoilsPicked() {
    FieldChanged(VerifyField::Ns, FieldText(2, core_.candidates.n[0]));
}

void ExistingSpring::BeforeIncrementPicker() {
    core_.candidates.count = 0;
    // The picker reads and writes n[0], so the coil number waits in savedCoils_ while the
    // increment takes its place.
    savedCoils_ = core_.candidates.n[0];
    core_.candidates.n[0] = core_.state.deltaN;
}

void ExistingSpring::IncrementPickerClosed(bool picked) {
    const double increment = core_.candidates.n[0];
    // Restored whether or not something was picked, and only after the increment has been read
    // from the same slot.
    core_.candidates.n[0] = savedCoils_;
    if (picked) {
        FieldChanged(VerifyField::DeltaNs, FieldText(2, increment));
    }
}

void ExistingSpring::ShowLoaded() {
    const SpringState& s = core_.state;
    core_.candidates.d[0] = s.d;
    core_.candidates.n[0] = s.n;
    show(VerifyField::Dpr, FieldText(3, s.d));
    show(VerifyField::Ns, FieldText(1, s.n));
    show(VerifyField::DeltaNs, FieldText(1, s.deltaN));
    // Last, because it may replace the increment text just shown.
    keepTwoCoils();
}

}  // namespace plugins::spring
