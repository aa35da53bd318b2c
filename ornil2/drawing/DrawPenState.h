#pragma once
// The pen of a drawing tool with its colour rules: the pen handed to the device, the pen to return
// to when a restriction ends, the read-only flag, the strict colour that overrides object colours,
// the select and choose restriction levels with the strict colours saved when they began, and one
// saved copy of the whole state.
#include <memory>

#include "ornil2/drawing/GrDraw.h"

namespace ornil2 {

class GrDrawPenState {
public:
    GrDrawPenState() = default;
    // Without the other's saved copy.
    GrDrawPenState(const GrDrawPenState& other)
        : background(other.background),
          pen(other.pen),
          savedPen(other.savedPen),
          readOnly(other.readOnly),
          strict(other.strict),
          level(other.level),
          previousLevel(other.previousLevel),
          selectStrict(other.selectStrict),
          chooseStrict(other.chooseStrict) {}
    GrDrawPenState& operator=(const GrDrawPenState&) = delete;

    COLORREF background = 0xFF000000u;
    DCPen pen{0, 1, 0};
    DCPen savedPen{0, 1, 0};
    bool readOnly = false;
    COLORREF strict = 0xFF000000u;
    GrDraw::Restrictions level = GrDraw::RestrictNone;
    GrDraw::Restrictions previousLevel = GrDraw::RestrictNone;
    COLORREF selectStrict = 0xFF000000u;
    COLORREF chooseStrict = 0xFF000000u;
    std::unique_ptr<GrDrawPenState> saved;
};

} // namespace ornil2
