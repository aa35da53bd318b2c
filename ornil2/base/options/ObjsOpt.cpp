// The object display options' hand-written part: the pens every system line, symbol, constraint
// and degree of freedom is drawn with, built from the line widths and colours after every read.
#include "ornil2/base/options/HostFunctions.h"

namespace ornil2 {

namespace {

// While on is set, scale replaces the value passed to SetPaperPenMode.
struct PrintScale {
    bool on = false;
    float scale = 1.0f;
};

PrintScale& printScale() {
    static PrintScale s;
    return s;
}

// Held outside the option items, so it starts false and no read or write of the container touches
// it.
bool& dimSketch3D() {
    static bool flag = false;
    return flag;
}

// The widths of a line class: screen pixels and paper millimetres.
struct LineWidths {
    unsigned char pixels;
    float paper;
};

// The mask applies to the length after conversion by ScreenDPtoLPLen, not to the stored width.
unsigned char screenPixels(int width) { return static_cast<unsigned char>(ScreenDPtoLPLen(width) & 0xFF); }

// The modified mark is taken before CheckRange and put back after it, so limiting a width leaves
// the item as modified or unmodified as it was.
template <class Item>
void keepWidth(Item& item) {
    const bool modified = item.IsModified();
    item.CheckRange(1, 100);
    item.SetModified(modified);
}

} // namespace

void ObjsOpt::Built() {
    keepWidth(basicLineWidth);
    keepWidth(thinLineWidth);
    keepWidth(heavyLineWidth);
}

bool ObjsOpt::ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed) {
    const bool ok = ItOptionContainer::ReadOptions(catalog, strict, changed);
    // A non-strict read of a loaded container returns false, and the pens built earlier stay in
    // use.
    if (!ok) return ok;
    // A stored width outside 1..100 would make a pen of its low 8 bits (256 draws 0 pixels wide).
    Built();
    InitPens();
    InitSymbolPens();
    return ok;
}

void ObjsOpt::InitPens() {
    const LineWidths basic{screenPixels(basicLineWidth), pBasicLineWidth};
    const LineWidths thin{screenPixels(thinLineWidth), pThinLineWidth};
    const LineWidths heavy{screenPixels(heavyLineWidth), pHeavyLineWidth};
    for (unsigned i = 0; i < 24; ++i) {
        // Pens 0, 6 and 7 take the basic width, pen 4 the heavy one and the other 20 the thin one.
        // The same index picks the colour from sysColors, so the two orders must stay in step.
        const LineWidths& w = i == 0 || i == 6 || i == 7 ? basic : i == 4 ? heavy : thin;
        systemPens[i] = GrPen(sysColors[i], w.pixels, w.paper, PS_SOLID);
    }
    constraintPen = GrPen(constraintColor, thin.pixels, thin.paper, PS_SOLID);
    degreeOfFreedomPen = GrPen(degreeOfFreedomColor, thin.pixels, thin.paper, PS_SOLID);
}

// Symbol pens use only the thin class, so a change of thinLineWidth or pThinLineWidth needs this
// call as well as InitPens.
void ObjsOpt::InitSymbolPens() {
    const unsigned char pixels = screenPixels(thinLineWidth);
    for (unsigned j = 0; j < 7; ++j) symbolPens[j] = GrPen(sysSymbolsColors[j], pixels, float(pThinLineWidth), PS_SOLID);
}

// The direct print scale, when on, wins over the caller's: after
// SetDirectScalePenWidthForPrint(2.0f) a call with 1.0f still uses 2.0f. The constraint and degree
// of freedom pens are not switched here or in SetScreenPenMode.
void ObjsOpt::SetPaperPenMode(float scale, bool black, bool systemWidth) {
    if (printScale().on) scale = printScale().scale;
    for (GrPen& pen : systemPens) pen.SetPaperMode(scale, black, systemWidth);
    for (GrPen& pen : symbolPens) pen.SetPaperMode(scale, black, systemWidth);
}

void ObjsOpt::SetScreenPenMode() {
    for (GrPen& pen : systemPens) pen.SetScreenMode();
    for (GrPen& pen : symbolPens) pen.SetScreenMode();
}

void SetDirectScalePenWidthForPrint(float scale) { printScale() = PrintScale{true, scale}; }
void ClearDirectScalePenWidthForPrint() { printScale() = PrintScale(); }

// The index must be below 24 here and below 7 in GetOptSymbolPen.
const GrPen& GetOptSystemPen(unsigned i) { return GetObjsOpt().systemPens[i]; }
const GrPen& GetOptSymbolPen(unsigned i) { return GetObjsOpt().symbolPens[i]; }
const GrPen& GetOptConstraintPen() { return GetObjsOpt().constraintPen; }
const GrPen& GetOptDegreeOfFreedomPen() { return GetObjsOpt().degreeOfFreedomPen; }
COLORREF GetOptSelectColor() { return GetObjsOpt().selectColor; }
COLORREF GetOptChooseColor() { return GetObjsOpt().chooseColor; }
COLORREF GetOptConstraintColor() { return GetObjsOpt().constraintColor; }
COLORREF GetOptDegreeOfFreedomColor() { return GetObjsOpt().degreeOfFreedomColor; }
float GetOptMinTextHeight() { return GetObjsOpt().minTextHeight; }
float GetOptSymbolSize() { return GetObjsOpt().symbolSize; }

unsigned GetMaxWidthOfSystemPen(bool mainOnly) {
    const ObjsOpt& o = GetObjsOpt();
    unsigned widest = 0;
    // Pens 0, 1 and 4 stand for the basic, thin and heavy classes given out by InitPens, so
    // mainOnly compares one pen of each: widths 3, 1 and 5 give 5.
    for (unsigned i = 0; i < 24; ++i)
        if (!mainOnly || i == 0 || i == 1 || i == 4) widest = std::max<unsigned>(widest, o.systemPens[i].width);
    return widest;
}

bool IsDrawConstraintOnlyForDim() { return int(GetObjsOpt().drawConstraintOnlyForDim) != 0; }
bool IsDrawDegreeOfFreedomForDim() { return int(GetObjsOpt().drawDegreeOfFreedomForDim) != 0; }
bool IsAlwaysDrawFixedDim() { return int(GetObjsOpt().alwaysDrawFixedDim) != 0; }
bool IsSeparateMarkAndCode() { return int(GetObjsOpt().separateMarkAndCode) != 0; }
void SetSeparateMarkAndCode(bool on) { GetObjsOpt().separateMarkAndCode = on ? 1 : 0; }
void SetDrawDimSketch3D(bool on) { dimSketch3D() = on; }
bool IsDrawDimSketch3D() { return dimSketch3D(); }

ConvertObjsOpt& GetConvertObjsOpt() {
    static ConvertObjsOpt record;
    return record;
}

ConvertObjsOptForPrevVer& GetConvertObjsOptForPrevVer() {
    static ConvertObjsOptForPrevVer record;
    return record;
}

} // namespace ornil2
