#pragma once
// The format of a drawing sheet: a standard format (A0-A5, elongated by a multiplicity) or the
// user's own size, and its orientation.
#include <cstdint>

#include "ornil2/base/Strings.h"
#include "outside/ornil1/Stream.h"

namespace ornil2 {

struct DataSheetFormat {
    bool userFormat = false;
    bool horizontal = false;
    std::int32_t format = 4;  // 0 A0 ... 5 A5
    unsigned char multiplicity = 1;
    float width = 297;   // the user's size, millimetres
    float height = 210;
    unsigned char flag1 = 1, flag2 = 1;  // copied with the record; neither compared nor stored

    void Assign(const DataSheetFormat& o) { *this = o; }
    // Standard formats: orientation, format and multiplicity; user formats: orientation and a size
    // within 0.0001 mm.
    bool operator==(const DataSheetFormat& o) const;
    bool operator!=(const DataSheetFormat& o) const { return !(*this == o); }
};

// user format, format, multiplicity, horizontal, width, height.
outside::ornil1::writer& operator<<(outside::ornil1::writer& out, const DataSheetFormat& f);
outside::ornil1::reader& operator>>(outside::ornil1::reader& in, DataSheetFormat& f);
outside::ornil1::writer& operator<<(outside::ornil1::writer& out, const DataSheetFormat* f);
// A new record with the defaults, read; the caller owns it.
outside::ornil1::reader& operator>>(outside::ornil1::reader& in, DataSheetFormat*& f);

// The size of a standard format in millimetres: width x height of the format, elongated for a
// multiplicity of 2 to 9 (the width becomes the height and the height the multiple of the width),
// swapped when horizontal; 0 x 0 for an unknown format.
void StandardFormatSize(int format, int multiplicity, bool horizontal, float& width, float& height);

// The standard form library (string 685, "graphic.vsl") in the system folder; the caller owns it.
Text NameStandardLibLayout();

} // namespace ornil2
