/*
 * Works out a spring's free length from its wire, coils and material, and on OK the forces,
 * deflections, lengths and mass with deltaN coils added or taken away. Accepted changes run
 * ComputeFreeLength, which keeps the shown length current and stays silent on failure. ClickOk
 * repeats the same formulas, derives the remaining results from them and reports an impossible
 * spring to the user.
 */
#include "plugins/pressel/VerifyCalcLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/SpringPluginState.h"

#include <cmath>

namespace plugins::pressel {

VerifyCalcLogic::VerifyCalcLogic(CompressionCore& core, spring::SpringPluginState& plugin)
    : ProjectCalcLogic(core, plugin), existing_(core, [this] { ComputeFreeLength(); }) {
    plugin_.modeText = QStringLiteral("prov");
    core_.state.L0 = 50;
    l0Text_ = FieldText(2, core_.state.L0);
    // Set last, because ComputeFreeLength returns at once until then; a callback during
    // construction cannot replace the starting length of 50.
    ready_ = true;
}

QString VerifyCalcLogic::Text(VerifyField field) const {
    return field == VerifyField::L0 ? l0Text_ : existing_.Text(field);
}

bool VerifyCalcLogic::FieldChanged(ProjectField field, const QString& text) {
    // The base class checks and stores first, so the length is computed from the new value; a
    // refused text leaves it alone.
    const bool accepted = ProjectCalcLogic::FieldChanged(field, text);
    if (accepted && (field == ProjectField::Klass || field == ProjectField::Type || field == ProjectField::Diam
                     || field == ProjectField::Clearance)) {
        ComputeFreeLength();
    }
    return accepted;
}

void VerifyCalcLogic::SetEndType(int position) {
    ProjectCalcLogic::SetEndType(position);
    ComputeFreeLength();
}

bool VerifyCalcLogic::FieldChanged(VerifyField field, const QString& text) {
    if (field == VerifyField::L0) {
        // Computed, never typed: the field is disabled.
        l0Text_ = text;
        return true;
    }
    return existing_.FieldChanged(field, text);
}

VerifyCalcLogic::DeltaKey VerifyCalcLogic::FilterDeltaKey(const QString& text, QChar key) {
    // A minus goes to the front wherever it is typed, so 25 becomes -25, and a second one yields
    // no text.
    if (key == u'-') {
        if (text.contains(u'-')) {
            return {true, std::nullopt};
        }
        return {true, QString(u'-') + text};
    }
    const auto passed = spring::FilterNumberKey(text, key, 6);
    if (!passed) {
        return {true, std::nullopt};
    }
    if (*passed != key) {
        // "." is typed as the shown separator.
        return {true, text + *passed};
    }
    return {false, std::nullopt};
}

void VerifyCalcLogic::freeLength() {
    spring::SpringState& s = core_.state;
    s.rTau = core_.AllowableStress(s.d);
    const double D = s.D1 - s.d;
    s.D = D;
    s.n1 = 2 * s.n2 + s.n;
    // With n = 8, n2 = 1, n3 = 0.75 and d = 2, n1 is 10 and the solid length is (10 + 1 - 1.5) * 2
    // = 19.
    s.L3 = (s.n1 + 1 - 2 * s.n3) * s.d;
    const double c = spring::Checked(D / s.d);
    // The Wahl correction for coil curvature: an index c of 5 gives 19/16 + 0.123, about 1.31. D1
    // = 2d makes c 1 and D1 = d makes it 0, and each divides by zero in one of the terms.
    const double k = spring::Checked(spring::Checked((4 * c - 1) / (4 * c - 4)) + spring::Checked(0.615 / c));
    const double d3 = IntPower(3, s.d);
    // F3 is the force at which the shear stress reaches the allowable rTau, so Tau on the next
    // line comes back to rTau apart from rounding.
    s.F3 = spring::Checked(double(Pi * d3 * s.rTau / (8 * k * D)));
    s.Tau = spring::Checked(double(8 * k * s.F3 * D / (Pi * d3)));
    s.f3 = spring::Checked(8 * IntPower(3, D) * (s.n + s.deltaN) * s.F3 / IntPower(4, s.d) / s.G);
    s.L0 = spring::RoundedLength(s.L3 + s.f3);
}

void VerifyCalcLogic::ComputeFreeLength() {
    if (!ready_) {
        return;
    }
    try {
        freeLength();
        l0Text_ = FieldText(2, core_.state.L0);
    } catch (const PluginError&) {
        // A spring that cannot be (the wire as thick as the coil): the field keeps its last length;
        // "OK" tells the user.
    }
}

spring::CheckClick VerifyCalcLogic::ClickOk() {
    spring::SpringState& s = core_.state;
    focus_.reset();
    double dShown = 0;
    double nShown = 0;
    double l0Shown = 0;
    if (!FieldValue(Text(VerifyField::Dpr), dShown) || !FieldValue(Text(VerifyField::Ns), nShown)
        || !FieldValue(Text(VerifyField::L0), l0Shown)) {
        return spring::CheckClick::Ignored;
    }
    // Closed coils must fit into the shown length: a wire of 5 with 12 coils needs 5 * 11 = 55 and
    // is ignored at a length of 50.
    if (dShown > l0Shown || dShown * (nShown - 1) > l0Shown) {
        return spring::CheckClick::Ignored;
    }
    if (!clearanceAccepted(s.Clearance)) {
        refuseClearance();
        return spring::CheckClick::Refused;
    }
    bool impossible = false;
    try {
        freeLength();
        l0Text_ = FieldText(2, s.L0);
        const double D = s.D;
        const double coils = s.n + s.deltaN;
        // The pitch is the free gap per working coil plus the wire: L0 = 59, L3 = 19, n = 8 and d
        // = 2 give 40 / 8 + 2 = 7. Each coil of deltaN then changes the length by one pitch.
        s.t = spring::Checked((s.L0 - s.L3) / s.n + s.d);
        s.F2 = (1 - s.Clearance) * s.F3;
        s.f2 = spring::Checked(8 * IntPower(3, D) * coils * s.F2 / IntPower(4, s.d) / s.G);
        s.targetL2 = s.deltaN * s.t + s.L0 - s.f2;
        // With no preload the stroke starts at the free length L1, so targetH comes out equal to
        // f2.
        s.F1 = 0;
        s.f1 = 0;
        s.L1 = s.deltaN * s.t + s.L0;
        s.targetH = s.L1 - s.targetL2;
        s.safety = s.Tau > 0 ? s.rTau / s.Tau : 0;
        // The rise per turn is taken as one wire diameter; dividing by the cosine turns the coils'
        // circumference into length along the helix.
        const double alpha = std::atan(spring::Checked(double(s.d / (Pi * D))));
        s.Lr = spring::RoundLength(spring::Checked(double(Pi * D * (s.n1 + s.deltaN) / std::cos(alpha))));
        // The wire's volume is in cubic millimetres, and 1e9 converts it to cubic metres for the
        // density.
        s.Mass = spring::Checked(double(s.d * s.d * Pi * s.Lr * s.Ro / 4 / 1e9));
        s.C = spring::Checked(IntPower(4, s.d) * s.G / 8 / IntPower(3, D) / coils);
    } catch (const PluginError&) {
        impossible = true;
    }
    // The changed spring's free length (L1) is printed beside the solid length L3, which keeps the existing spring's
    // coils: taking coils away can leave it no longer than L3, a spring the report and the drawing cannot show.
    if (impossible || s.F2 <= 0.01 || s.F3 <= 0.01 || s.f3 <= 0.01 || s.f2 <= 0.01 || s.targetH <= 0.01 || s.L1 <= 0.01
        || s.L1 - s.L3 <= 0.01) {
        CurrentPrompter().ShowMessage(nullptr, plugin_.ProductCaption(),
                                      TranslateText(QStringLiteral("Невозможно произвести расчет!")), MessageIcon::Error);
        return spring::CheckClick::Impossible;
    }
    plugin_.modeText = QStringLiteral("prov");
    plugin_.calculationRunFlag = true;
    return spring::CheckClick::Checked;
}

void VerifyCalcLogic::LoadInputData(const QString& fileName) {
    // The base class's calls to FieldChanged and SetEndType reach the overrides here, so the free
    // length is already recomputed while the file's values are replayed.
    ProjectCalcLogic::LoadInputData(fileName);
    const spring::SpringState& s = core_.state;
    existing_.ShowLoaded();
    l0Text_ = FieldText(2, s.L0);
    // The diameter shown runs its change: the free length follows the loaded spring.
    FieldChanged(VerifyField::Dpr, FieldText(2, s.d));
}

}  // namespace plugins::pressel
