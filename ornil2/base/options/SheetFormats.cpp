/*
 * Compares, streams and measures drawing sheet formats, and carries them between the plain
 * DataSheetFormat record and the option items that hold a sheet's settings. Code that edits a
 * format takes a record out of the options, changes it, asks whether it differs and assigns it
 * back. The streamed field order must stay the same in the writer and the reader, since nothing in
 * the stream names the fields.
 */
#include "ornil2/base/options/SheetFormats.h"

#include <cmath>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/IniOpt.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

bool DataSheetFormat::operator==(const DataSheetFormat& o) const {
    if (userFormat != o.userFormat) return false;
    // Size is ignored for standard formats, and format and multiplicity for user formats, so equal
    // records may still differ in the fields their kind does not use.
    if (!userFormat) return horizontal == o.horizontal && format == o.format && multiplicity == o.multiplicity;
    return horizontal == o.horizontal && std::fabs(width - o.width) < 0.0001f && std::fabs(height - o.height) < 0.0001f;
}

o1::writer& operator<<(o1::writer& out, const DataSheetFormat& f) {
    return out << f.userFormat << f.format << f.multiplicity << f.horizontal << f.width << f.height;
}

o1::reader& operator>>(o1::reader& in, DataSheetFormat& f) {
    return in >> f.userFormat >> f.format >> f.multiplicity >> f.horizontal >> f.width >> f.height;
}

// Null is written as a default record, so the reader finds six fields in either case.
o1::writer& operator<<(o1::writer& out, const DataSheetFormat* f) { return f ? out << *f : out << DataSheetFormat(); }

o1::reader& operator>>(o1::reader& in, DataSheetFormat*& f) {
    // The old pointer is overwritten without being deleted, so f must not own a record on entry.
    f = new DataSheetFormat;
    return in >> *f;
}

void StandardFormatSize(int format, int multiplicity, bool horizontal, float& width, float& height) {
    static const float kSizes[6][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}, {148.5f, 210}};
    width = height = 0;
    if (format >= 0 && format <= 5) {
        width = kSizes[format][0];
        height = kSizes[format][1];
    }
    // A3 with multiplicity 3 starts as 297 x 420 and becomes 420 x 891; horizontal then makes it
    // 891 x 420. An unknown format stays 0 x 0 throughout.
    if (multiplicity >= 2 && multiplicity <= 9) {
        const float w = width;
        width = height;
        height = float(multiplicity) * w;
    }
    if (horizontal) std::swap(width, height);
}

Text NameStandardLibLayout() { return MakeFullPath(GetSystemSysPath(), 685, LibraryModule()); }

// ---------------------------------------------------------------- the sheet containers

void OpSheetFormatOptions::GetDataSheetFormat(DataSheetFormat& f) const {
    f.userFormat = userFormatDoc;
    f.format = numbStandartFormatDoc;
    // Only the low byte fits the record: 257 becomes 1. IsDifferDataSheetFormat masks the same
    // way, so a record just taken does not count as different.
    f.multiplicity = static_cast<unsigned char>(int(formatMultiple) & 0xFF);
    f.horizontal = horizontOrientation;
    f.width = userWidthDoc;
    f.height = userHeightDoc;
}

void OpSheetFormatOptions::AssignFromDataSheetFormat(const DataSheetFormat& f) {
    userFormatDoc = f.userFormat;
    numbStandartFormatDoc = f.format;
    formatMultiple = int(f.multiplicity);
    horizontOrientation = f.horizontal;
    userWidthDoc = f.width;
    userHeightDoc = f.height;
}

bool OpSheetFormatOptions::IsDifferDataSheetFormat(const DataSheetFormat& f) const {
    // Unlike operator==, this compares the fields of both kinds. At sheet sizes the tolerance is
    // below the spacing of floats (about 0.00003 near 297), so the sizes must match exactly.
    return bool(userFormatDoc) != f.userFormat || int(numbStandartFormatDoc) != f.format ||
           (int(formatMultiple) & 0xFF) != f.multiplicity || bool(horizontOrientation) != f.horizontal ||
           std::fabs(float(userWidthDoc) - f.width) > 1.1920929e-7f ||
           std::fabs(float(userHeightDoc) - f.height) > 1.1920929e-7f;
}

// For kinds 1 and 2 a firstOrNext other than 1 selects the second number; kind 4 ignores it.
unsigned OpFormOptions::NumberFormDefaultId(int kind, int firstOrNext) {
    switch (kind) {
    case 1: return firstOrNext == 1 ? 686 : 687;
    case 2: return firstOrNext == 1 ? 688 : 689;
    case 4: return 690;
    default: return 1;
    }
}

OpFormOptions::OpFormOptions(unsigned group, unsigned libraryEntry, unsigned numberEntry, int kind, int firstOrNext)
    : OpFormOptions(group, libraryEntry, numberEntry, NumberFormDefaultId(kind, firstOrNext)) {}

bool OpFormOptions::UndoFormOptions() { return nameFileForm.UndoNameLib() && numberFormInFile.UndoNumberForm(); }

} // namespace ornil2
