/*
 * Works out what an existing or altered extension spring can bear, starting from its wire, coils,
 * outer diameter, hooks and initial tension. ClickOk reads the hooks, rules out a wire as thick as
 * the spring and then runs check, which writes its results into the shared SpringState. Those
 * results replace F1, F2, targetH and targetL2 there, and the report and drawing read them
 * afterwards. Field handling and loading come from ProjectCalcLogic, the wire and coil fields from
 * existing_.
 */
#include "plugins/tensel/VerifyCalcLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/spring/SpringPluginState.h"

#include <cmath>

namespace plugins::tensel {

using spring::Checked;

VerifyCalcLogic::VerifyCalcLogic(ExtensionCore& core, spring::SpringPluginState& plugin)
    : ProjectCalcLogic(core, plugin), existing_(core) {
    plugin_.modeText = QStringLiteral("prov");
}

std::optional<QChar> VerifyCalcLogic::FilterKey(ProjectField field, const QString& text, QChar key) const {
    switch (field) {
    case ProjectField::Diam:
    case ProjectField::Clearance:
    case ProjectField::LeftHook:
    case ProjectField::RightHook:
    case ProjectField::F0:
        return spring::FilterNumberKey(text, key, 6);
    default:
        return ProjectCalcLogic::FilterKey(field, text, key);
    }
}

std::optional<QChar> VerifyCalcLogic::FilterKey(VerifyField field, QChar key) {
    if (field == VerifyField::Dpr) {
        return key;
    }
    return std::nullopt;
}

void VerifyCalcLogic::check() {
    spring::SpringState& s = core_.state;
    const double coils = s.n + s.deltaN;
    s.rTau = core_.AllowableStress(s.d);
    const double D = s.D1 - s.d;
    s.D = D;
    // The ratio of mean diameter to wire, and the Wahl factor for the wire's curvature. With D1 12
    // and d 2, D is 10, c is 5 and k is 19 / 16 + 0.123, about 1.31. At c = 1 the factor would
    // divide by zero.
    const double c = spring::Checked(D / s.d);
    const double k = spring::Checked(spring::Checked((4 * c - 1) / (4 * c - 4)) + spring::Checked(0.615 / c));
    const double d3 = IntPower(3, s.d);
    const double d4 = IntPower(4, s.d);
    const double D3 = IntPower(3, D);
    // The largest force: the stress reaches the allowable stress.
    s.F3 = spring::Checked(double(Pi * d3 * s.rTau / (8 * k * D)));
    s.f3 = spring::Checked(8 * D3 * coils * (s.F3 - s.F0) / (d4 * s.G));
    s.Tau = spring::Checked(double(8 * k * s.F3 * D / (Pi * d3)));
    s.safety = s.Tau > 0 ? s.rTau / s.Tau : 0;
    s.L0 = (coils + 1) * s.d + s.L_Right_Hook + s.L_Left_Hook;
    const double alpha = std::atan(spring::Checked(double(s.d / (Pi * D))));
    s.Lr = spring::RoundLength(spring::Checked(double(Pi * D * coils / std::cos(alpha))));
    s.Mass = spring::Checked(double(s.d * s.d * Pi * s.Lr * s.Ro / 4 / 1e9));
    s.C = spring::Checked(d4 * s.G / (8 * D3 * coils));
    // The clearance is taken from the part of the force above the initial tension: F0 20, F3 120
    // and a clearance of 0.1 give 110.
    s.F2 = s.F0 + (s.F3 - s.F0) * (1 - s.Clearance);
    s.f2 = spring::Checked(8 * D3 * coils * (s.F2 - s.F0) / (d4 * s.G));
    s.L2 = spring::RoundedLength(s.L0 + s.f2);
    s.L3 = spring::RoundedLength(s.L0 + s.f3);
    // The first position is the spring at rest, still closed by its initial tension, so H is the
    // whole way from L0 to L2.
    s.f1 = 0;
    s.L1 = s.L0;
    s.F1 = s.F0;
    s.H = spring::RoundedLength(s.L2 - s.L1);
    // The report and the result files read the check's stroke and length where the wanted ones are.
    s.targetL2 = s.L2;
    s.targetH = s.H;
}

spring::CheckClick VerifyCalcLogic::ClickOk() {
    spring::SpringState& s = core_.state;
    focus_.reset();
    double left = 0;
    double right = 0;
    // A hook its field refused (none, or one beyond what the field holds) stops the check as one of no length.
    if (!FieldValue(Text(ProjectField::LeftHook), left) || !FieldValue(Text(ProjectField::RightHook), right) || left <= 0
        || right <= 0 || s.F2 <= 0 || !spring::DesignValueAccepted(ProjectField::LeftHook, left)
        || !spring::DesignValueAccepted(ProjectField::RightHook, right)) {
        return spring::CheckClick::Ignored;
    }
    s.L_Left_Hook = left;
    s.L_Right_Hook = right;
    spring::SearchOutcome failure = spring::SearchOutcome::Impossible;
    bool failed = false;
    // Tested before check, where equal diameters would make D zero and the ratio and stiffness
    // meaningless. Written as a negation, it also catches a value that is not a number.
    if (!(s.d < s.D1)) {
        // The wire as thick as the spring: the outer diameter is the value to change.
        failure = spring::SearchOutcome::ChangeD1;
        red_[int(ProjectField::Diam)] = true;
        focus_ = ProjectField::Diam;
        failed = true;
    } else {
        try {
            check();
        } catch (const PluginError&) {
            failed = true;
        }
    }
    if (failed || s.F2 <= 0.01 || s.F3 <= 0.01) {
        spring::ShowSearchFailure(plugin_.ProductCaption(), failure);
        // The focus is set just for the diameter case, so it tells a value the user can change
        // from a check that failed as a whole.
        return focus_ ? spring::CheckClick::Refused : spring::CheckClick::Impossible;
    }
    plugin_.modeText = QStringLiteral("prov");
    plugin_.calculationRunFlag = true;
    return spring::CheckClick::Checked;
}

void VerifyCalcLogic::LoadInputData(const QString& fileName) {
    spring::SpringState& s = core_.state;
    // The file's tail carries its own coil correction into the state, so the present one is put
    // back before existing_ shows its fields.
    const double deltaN = s.deltaN;
    ProjectCalcLogic::LoadInputData(fileName);
    s.deltaN = deltaN;
    existing_.ShowLoaded();
}

}  // namespace plugins::tensel
