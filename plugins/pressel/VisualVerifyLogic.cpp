/*
 * Keeps a test point of the changed compression spring (force, deflection, length) consistent
 * while it is typed or dragged, and draws it over a static diagram. The constructor takes its
 * figures from the core's state, so the check must have filled that state before. A typed value
 * goes through follow, which derives the other two; DragTo sets all three itself. Both work on
 * hundredths, the precision shown. ReView then turns the deflection into a pixel position and
 * combines the test layer into the band copied by Activate.
 */
#include "plugins/pressel/VisualVerifyLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringDrawing.h"
#include "plugins/spring/SpringPluginState.h"

#include <cmath>

namespace plugins::pressel {

// The base is constructed before layout_, so its picture size comes from temporary layouts of the
// same scale.
VisualVerifyLogic::VisualVerifyLogic(spring::SpringCore& core, spring::SpringPluginState& plugin, double scale)
    : SpringDrawingLogic(core, plugin,
                         QSize(CompressionLayout::Scaled(scale).Width(), CompressionLayout::Scaled(scale).Height()),
                         CompressionLayout::BandHeight),
      layout_(CompressionLayout::Scaled(scale)) {
    const spring::SpringState& s = core_.state;
    // Must precede start, because Limit and follow read it. With L0 50, t 4 and deltaN -2 the
    // changed spring is 42 long.
    freeLength_ = s.deltaN * s.t + s.L0;
    start(s.F3, s.f3, s.L3);
}

QString VisualVerifyLogic::ViewText(spring::CalculatedValue value) const {
    const spring::SpringState& s = core_.state;
    switch (value) {
    case spring::CalculatedValue::L0: return FormatFixed(8, 2, freeLength_);
    case spring::CalculatedValue::F3: return FormatFixed(8, 2, s.F3);
    case spring::CalculatedValue::S3: return FormatFixed(8, 2, s.f3);
    case spring::CalculatedValue::L3: return FormatFixed(8, 2, s.L3);
    }
    return {};
}

double VisualVerifyLogic::Limit(spring::TestField field) const {
    return field == spring::TestField::Lp ? freeLength_ : SpringDrawingLogic::Limit(field);
}

// Deflection under a force, and back: the coils of the changed spring.
double VisualVerifyLogic::sFromF(double f) const {
    const spring::SpringState& s = core_.state;
    // For D 18, d 2, G 78500, ten coils in all and a force of 50 this gives 23328000 / 1256000 =
    // 18.57.
    return 8 * IntPower(3, s.D) * (s.n + s.deltaN) * f / (IntPower(4, s.d) * s.G);
}

double VisualVerifyLogic::fFromS(double deflection) const {
    const spring::SpringState& s = core_.state;
    return IntPower(4, s.d) * s.G * deflection / (8 * IntPower(3, s.D) * (s.n + s.deltaN));
}

void VisualVerifyLogic::setText(spring::TestField field, double value) {
    // The false stops a derived value from deriving the others in turn; otherwise the three fields
    // would keep setting each other.
    FieldChanged(field, FieldText(2, value), false);
}

// The field that was typed is not written back: 50 may give a deflection of 18.57, which alone
// would return a force of 49.99.
void VisualVerifyLogic::follow(spring::TestField field, double value) {
    switch (field) {
    case spring::TestField::Fp: {
        const double sp = Hundredths(sFromF(value));
        setText(spring::TestField::Sp, sp);
        setText(spring::TestField::Lp, Hundredths(freeLength_ - sp));
        break;
    }
    case spring::TestField::Sp:
        setText(spring::TestField::Fp, Hundredths(fFromS(value)));
        setText(spring::TestField::Lp, Hundredths(freeLength_ - value));
        break;
    case spring::TestField::Lp: {
        // Rounded before the force is taken from it, so the force belongs to the deflection shown.
        const double sp = Hundredths(freeLength_ - value);
        setText(spring::TestField::Sp, sp);
        setText(spring::TestField::Fp, Hundredths(fFromS(sp)));
        break;
    }
    }
}

int VisualVerifyLogic::TestPixels() const {
    // The free length spans the whole layout length: with 60 free, 15 deflected and 320 pixels,
    // the end stands at 320 - 80 = 240.
    return layout_.length - int(std::lround(Value(spring::TestField::Sp) / freeLength_ * layout_.length));
}

int VisualVerifyLogic::L3Pixels() const {
    return layout_.length - int(std::lround(core_.state.f3 / freeLength_ * layout_.length));
}

int VisualVerifyLogic::BarPixels() const {
    return int(std::lround(layout_.barHeight * Value(spring::TestField::Fp) / core_.state.F3));
}

bool VisualVerifyLogic::OverMovingEnd(QPoint at) const {
    const int moving = layout_.x0 + TestPixels();
    // Strict bounds leave three columns, one on each side of the end.
    return at.x() > moving - 2 && at.x() < moving + 2 && at.y() > layout_.F3Level() && at.y() < layout_.LpLevel();
}

void VisualVerifyLogic::DragTo(int x) {
    // Stopping one pixel short of the right end keeps the deflection above zero.
    x = std::clamp(x, layout_.x0 + L3Pixels(), layout_.RightEnd() - 1);
    const int pixels = x - layout_.x0;
    // The solid-length end is a pixel's worth of rounding away from S3: it never passes S3 or F3.
    const double sp = std::min(Hundredths(freeLength_ * (layout_.length - pixels) / layout_.length), Hundredths(Limit(spring::TestField::Sp)));
    const double fp = std::min(Hundredths(fFromS(sp)), Hundredths(Limit(spring::TestField::Fp)));
    setText(spring::TestField::Sp, sp);
    setText(spring::TestField::Fp, fp);
    setText(spring::TestField::Lp, Hundredths(freeLength_ - sp));
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::Apply() {
    const QString fallbacks[3] = {FieldText(1, 0.4), FieldText(1, 0.18), ShownNumbers(TrimPrintable(ViewText(spring::CalculatedValue::L3)))};
    for (spring::TestField field : {spring::TestField::Fp, spring::TestField::Sp, spring::TestField::Lp}) {
        // The field's number indexes both the fallbacks and the red marks, so the fallbacks must
        // stay in the order Fp, Sp, Lp.
        const int i = int(field);
        if (!red_[i]) {
            continue;
        }
        double value = 0;
        // Only one character is cut, and only from a number over its limit; an unreadable text
        // goes straight to the fallback.
        if (FieldValue(texts_[i], value) && Hundredths(value) > Hundredths(Limit(field))) {
            QString shorter = texts_[i];
            shorter.chop(1);
            FieldChanged(field, shorter, false);
        }
        double fallback = 0;
        if (red_[i] && FieldValue(fallbacks[i], fallback) && fallback < Limit(field)) {
            FieldChanged(field, fallbacks[i], false);
        }
    }
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::Activate() {
    PaintCompressionPicture(view_, layout_, L3Pixels());
    spring::CopyTopBand(copy_, view_);
    DrawSpring();
    ReView();
}

void VisualVerifyLogic::ReView() {
    const int pixels = TestPixels();
    // lastDrawn_ starts at -1, which makes the first call paint the layer.
    if (pixels != lastDrawn_) {
        PaintCompressionTestLayer(draw_, layout_, pixels, BarPixels(), FpLabelShown());
    }
    spring::OrCompose(copy_, draw_);
    markDrawn();
    lastDrawn_ = pixels;
}

}  // namespace plugins::pressel
