/*
 * Keeps the test force Fp, extension Sp and length Lp of the checked spring in step and draws
 * them. A changed field goes through follow and a dragged marker through DragTo; both get the
 * other two values from the linear law between force and extension, offset by F0 and L0. The
 * limits come from the state that the check filled. Activate paints the standing picture, and
 * ReView puts the test layer together with it.
 */
#include "plugins/tensel/VisualVerifyLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringDrawing.h"
#include "plugins/spring/SpringPluginState.h"

#include <QPainter>

#include <cmath>

namespace plugins::tensel {

VisualVerifyLogic::VisualVerifyLogic(spring::SpringCore& core, spring::SpringPluginState& plugin, double scale)
    : SpringDrawingLogic(core, plugin, QSize(ExtensionLayout::Width, ExtensionLayout::Height), ExtensionLayout::BandHeight),
      layout_(ExtensionLayout::Scaled(scale)) {
    const spring::SpringState& s = core_.state;
    start(s.F3, s.f3, s.L3);
}

QString VisualVerifyLogic::ViewText(spring::CalculatedValue value) const {
    const spring::SpringState& s = core_.state;
    switch (value) {
    case spring::CalculatedValue::L0: return FieldText(2, s.L0);
    case spring::CalculatedValue::F3: return FieldText(2, s.F3);
    case spring::CalculatedValue::S3: return FieldText(2, s.f3);
    case spring::CalculatedValue::L3: return FieldText(2, s.L3);
    }
    return {};
}

// Extension under a force above the initial tension, and back: the coils of the changed spring.
double VisualVerifyLogic::extensionFor(double force) const {
    const spring::SpringState& s = core_.state;
    // Takes the full force and removes F0 itself, while forceFor returns just the part above F0
    // and its callers add F0. With a stiffness of 2 and F0 20, a force of 50 gives 15, and
    // forceFor(15) gives 30.
    return 8 * IntPower(3, s.D) * (s.n + s.deltaN) * (force - s.F0) / (IntPower(4, s.d) * s.G);
}

double VisualVerifyLogic::forceFor(double extension) const {
    const spring::SpringState& s = core_.state;
    return IntPower(4, s.d) * extension * s.G / (8 * IntPower(3, s.D) * (s.n + s.deltaN));
}

void VisualVerifyLogic::show(spring::TestField field, double value) {
    const int i = int(field);
    values_[i] = value;
    texts_[i] = FieldText(2, value);
    red_[i] = false;
}

bool VisualVerifyLogic::accepts(spring::TestField field, double value) const {
    const spring::SpringState& s = core_.state;
    if (field == spring::TestField::Lp) {
        // Both ends are accepted. All three numbers go through Hundredths first, so finer digits
        // do not refuse a length that matches L0 or L3 at that step.
        return Hundredths(s.L0) <= Hundredths(value) && Hundredths(value) <= Hundredths(s.L3);
    }
    return spring::SpringDrawingLogic::accepts(field, value);
}

void VisualVerifyLogic::follow(spring::TestField field, double value) {
    const spring::SpringState& s = core_.state;
    switch (field) {
    case spring::TestField::Fp: {
        const double sp = Hundredths(extensionFor(value));
        show(spring::TestField::Sp, sp);
        // Built from the Sp already put through Hundredths, so the length follows the extension
        // shown beside it and not the raw one.
        show(spring::TestField::Lp, Hundredths(s.L0 + sp));
        break;
    }
    case spring::TestField::Sp:
        show(spring::TestField::Fp, Hundredths(forceFor(value)) + s.F0);
        show(spring::TestField::Lp, Hundredths(value) + s.L0);
        break;
    case spring::TestField::Lp: {
        const double sp = Hundredths(value - s.L0);
        show(spring::TestField::Sp, sp);
        show(spring::TestField::Fp, Hundredths(forceFor(sp) + s.F0));
        break;
    }
    }
}

int VisualVerifyLogic::ExtensionPixels() const {
    const double f3 = core_.state.f3;
    // The share of the largest extension, scaled to the picture: Sp 10 of f3 40 is a quarter of
    // pS3. A zero f3 gives 0 instead of a division by zero.
    return f3 == 0 ? 0 : int(std::lround(Value(spring::TestField::Sp) / f3 * layout_.pS3()));
}

int VisualVerifyLogic::ForcePixels(double force) const {
    const double F3 = core_.state.F3;
    return F3 == 0 ? 0 : int(std::lround(layout_.K80 * force / F3));
}

bool VisualVerifyLogic::OverMovingEnd(QPoint at) const {
    const int marker = layout_.x0 + MarkerPixels();
    // The marker can be gripped one pixel to either side, which makes a strip three pixels wide.
    return std::abs(at.x() - marker) <= 1 && at.y() >= layout_.F3Level() && at.y() <= layout_.LpLevel();
}

void VisualVerifyLogic::DragTo(int x) {
    const spring::SpringState& s = core_.state;
    // Clamped first, so a drag beyond the picture stops at L0 or L3. With pS3 100 and f3 50, a
    // point 20 pixels past L0 gives Sp 10; at L0 itself Sp is 0 and Fp is F0.
    x = std::clamp(x, layout_.x0 + layout_.pL0(), layout_.x0 + layout_.pL3());
    const int pM = x - layout_.x0;
    const double sp = Hundredths((pM - layout_.pL0()) * s.f3 / layout_.pS3());
    show(spring::TestField::Sp, sp);
    show(spring::TestField::Fp, Hundredths(forceFor(sp)) + s.F0);
    show(spring::TestField::Lp, Hundredths(sp) + s.L0);
    Apply();
}

void VisualVerifyLogic::Apply() {
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::Activate() {
    const spring::SpringState& s = core_.state;
    PaintExtensionPicture(view_, layout_, ForcePixels(s.F0), s.F0 > 0);
    DrawSpring();
    // A position no marker takes, so the ReView below repaints the test layer even when the marker
    // has not moved.
    lastDrawn_ = -1000000;
    ReView();
}

void VisualVerifyLogic::ReView() {
    const int pM = MarkerPixels();
    // The layer is repainted just when the marker moves by a pixel or more; the composing below
    // runs each time, since DrawSpring may have come before.
    if (pM != lastDrawn_) {
        PaintExtensionTestLayer(draw_, layout_, pM, ExtensionPixels(), ForcePixels(Value(spring::TestField::Fp)), FpLabelShown());
    }
    spring::OrCompose(copy_, draw_);
    markDrawn();
    lastDrawn_ = pM;
}

}  // namespace plugins::tensel
