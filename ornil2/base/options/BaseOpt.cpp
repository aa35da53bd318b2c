// The base options' hand-written part: limits of the snap cursor, the window colours with their
// temporary overrides, the scroll bars by document kind, and the functions the host and the drawing
// code read them through.
#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/HostSystem.h"

namespace ornil2 {

namespace {

// A value read from storage put into [min, max] without a modified mark: it is kept out of use,
// not written back.
template <class Item, class V>
void keepWithin(Item& item, V min, V max) {
    // The mark is taken before the range check and put back afterwards, so an item that was
    // already modified stays so, and one that was only pulled into range does not become modified.
    const bool modified = item.IsModified();
    item.CheckRange(min, max);
    item.SetModified(modified);
}

// Averages each channel separately. The bytes are added as int, so a sum up to 510 does not
// overflow, and the halving rounds down: 255 and 0 give 127.
COLORREF meanColour(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// Points at the items inside the shared options object and owns nothing, so reading through it
// gives the current values.
struct ScrollItems {
    BoScrollCfg* horizontal;
    BoScrollCfg* vertical;
    ItBOOLCfg* autoScroll;
    ItIntCfg* autoScrollValue;
};

// Fills items for a known document kind. For an unknown kind it returns false and leaves items as
// it was, with its pointers unset in the callers below, so they must test the result before
// following one.
bool scrollItems(int kind, ScrollItems& items) {
    BaseOpt& o = GetBaseOptB();
    switch (kind) {
    case dsGraphic: items = {&o.grScrollHorzVisible, &o.grScrollVertVisible, &o.grScrollAutoScroll, &o.grScrollAutoScrollVal}; return true;
    case dsText: items = {&o.txtScrollHorzVisible, &o.txtScrollVertVisible, &o.txtScrollAutoScroll, &o.txtScrollAutoScrollVal}; return true;
    case dsSpecification: items = {&o.spcScrollHorzVisible, &o.spcScrollVertVisible, &o.spcScrollAutoScroll, &o.spcScrollAutoScrollVal}; return true;
    case ds3D: items = {&o.scroll3DHorzVisible, &o.scroll3DVertVisible, &o.scroll3DAutoScroll, &o.scroll3DAutoScrollVal}; return true;
    case dsReport: items = {&o.scrollRprtHorzVisible, &o.scrollRprtVertVisible, &o.scrollRprtAutoScroll, &o.scrollRprtAutoScrollVal}; return true;
    default: return false;
    }
}

} // namespace

// Both limits have to be set before the size is checked, because the check reads them from these
// same members.
void BaseOpt::Built() {
    snapCursorSizeMax = kSystemCursorSize;
    snapCursorSizeMin = 10;
    keepWithin(snapCursorSize, snapCursorSizeMin, snapCursorSizeMax);
}

// The base class reads first, since reading can replace the size checked here. The check runs
// whether or not the read succeeded, and the caller still gets the base class's own result.
bool BaseOpt::ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed) {
    const bool ok = ItOptionContainer::ReadOptions(catalog, strict, changed);
    keepWithin(snapCursorSize, snapCursorSizeMin, snapCursorSizeMax);
    return ok;
}

// Works as a pair of calls around an options transfer. The first, with after false, turns off
// direct reading and writing of gridParamState and stops there; the second notifies the main
// window's descendants, so no message goes out before the transfer is over.
void BaseOpt::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (!after) {
        gridParamState.SetEnableDirectRW(false);
        return;
    }
    SendMessageToDescendants(GetMainWindow(), kOptionsChangedMessage, 4, 0, true);
}

GabaritOpt& GabaritOpt::Get() { return GetBaseOptB().gabaritOpt; }

// Hands out a reference to the list in the shared options, not a copy, so a later SetCursorSteps
// shows through a reference the caller has kept.
const SArray<float>& GetCursorSteps() { return GetBaseOptB().cursorSteps; }
void SetCursorSteps(const SArray<float>& steps) { GetBaseOptB().cursorSteps = steps; }
double GetCursorStep() { return GetBaseOptB().cursorStep; }
void SetCursorStep(double step) { GetBaseOptB().cursorStep = step; }
// The index is passed on unchecked: i must be a valid position in the list that GetCursorSteps
// returns.
double GetCursorStep(int i) { return GetBaseOptB().cursorSteps[i]; }
double GetCursorStepMin() { return GetBaseOptB().cursorStepMin; }
double GetCursorStepMax() { return GetBaseOptB().cursorStepMax; }
bool GetCursorRounding() { return int(GetBaseOptB().cursorRounding) != 0; }
void SetCursorRounding(bool on) { GetBaseOptB().cursorRounding = on ? 1 : 0; }
COLORREF GetBigCrossColor() { return GetBaseOptB().bigCrossColor; }
bool IsBigCrossYes() { return int(GetBaseOptB().bigCrossYes) != 0; }
// Saves the item at once, while SetCursorRounding only assigns the value and makes no Save call of
// its own.
void SetBigCrossYes(bool on) {
    ItBOOLCfg& item = GetBaseOptB().bigCrossYes;
    item = on ? 1 : 0;
    item.Save();
}
int GetSnapCursorSize() { return GetBaseOptB().snapCursorSize; }
void SetSnapCursorSize(int size) { GetBaseOptB().snapCursorSize = size; }
COLORREF GetCursorColor() { return GetBaseOptB().cursorColorEx; }
bool GetCursorWhiteBorder() { return int(GetBaseOptB().cursorWhiteBorder) != 0; }
// The cursor text and the snap text have no colour item of their own here; both follow the cursor
// colour, so changing that one recolours all three.
COLORREF GetCursorTextColor() { return GetCursorColor(); }
COLORREF GetSnapTextColor() { return GetCursorColor(); }
bool GetCursorTextWhiteBorder() { return int(GetBaseOptB().cursTextWhiteBorder) != 0; }
bool GetSnapTextWhiteBorder() { return GetCursorTextWhiteBorder(); }
bool GetShowCursorParam() { return int(GetBaseOptB().showCursorParam) != 0; }
void SetShowCursorParam(bool on) {
    ItBOOLCfg& item = GetBaseOptB().showCursorParam;
    item = on ? 1 : 0;
    item.Save();
}

// Generates one getter per grid setting, choosing between the plane item and the space item by the
// flag. GetGridStepX(true) reads gridStepX and GetGridStepX(false) reads grid3DStepX. Converting
// each branch to Type gives the conditional a single plain type, whatever the item classes are.
#define ORNIL2_GRID_VALUE(Type, Function, plane, space)                                                       \
    Type Function(bool planeGrid) {                                                                            \
        BaseOpt& o = GetBaseOptB();                                                                            \
        return planeGrid ? Type(o.plane) : Type(o.space);                                                      \
    }
ORNIL2_GRID_VALUE(double, GetGridStepX, gridStepX, grid3DStepX)
ORNIL2_GRID_VALUE(double, GetGridStepY, gridStepY, grid3DStepY)
ORNIL2_GRID_VALUE(double, GetGridOrientAngle, gridOrientAngle, grid3DOrientAngle)
ORNIL2_GRID_VALUE(double, GetGridWarpAngle, gridWarpAngle, grid3DWarpAngle)
ORNIL2_GRID_VALUE(int, GetGridDotSize, gridDotSize, grid3DDotSize)
ORNIL2_GRID_VALUE(int, GetGridVisualType, gridVisualType, grid3DVisualType)
ORNIL2_GRID_VALUE(int, GetGridStepNodeX, gridStepNodeX, grid3DStepNodeX)
ORNIL2_GRID_VALUE(int, GetGridStepNodeY, gridStepNodeY, grid3DStepNodeY)
ORNIL2_GRID_VALUE(int, GetGridStepThinX, gridStepThinX, grid3DStepThinX)
ORNIL2_GRID_VALUE(int, GetGridStepThinY, gridStepThinY, grid3DStepThinY)
ORNIL2_GRID_VALUE(int, GetGridDotNodeSize, gridDotNodeSize, grid3DDotNodeSize)
ORNIL2_GRID_VALUE(int, GetGridDotNodeType, gridDotNodeType, grid3DDotNodeType)
ORNIL2_GRID_VALUE(int, GetGridMinDistance, gridMinDistance, grid3DMinDistance)
ORNIL2_GRID_VALUE(COLORREF, GetGridDotColor, gridDotColor, grid3DDotColor)
ORNIL2_GRID_VALUE(COLORREF, GetGridDotNodeColor, gridDotNodeColor, grid3DDotNodeColor)
#undef ORNIL2_GRID_VALUE

bool GetGridStepThinType(bool plane) {
    BaseOpt& o = GetBaseOptB();
    return int(plane ? o.gridStepThinType : o.grid3DStepThinType) != 0;
}

// The reference is writable: a caller that edits the list changes the option itself, with no
// setter in between.
SArray<float>& GetGridStepThinList(bool plane) {
    BaseOpt& o = GetBaseOptB();
    return plane ? o.gridStepThinList : o.grid3DStepThinList;
}

// Returns -1 for a document kind that has no scroll items, so callers can tell that from a stored
// setting.
int GetScrollHorzVisible(int kind) {
    ScrollItems s;
    return scrollItems(kind, s) ? int(*s.horizontal) : -1;
}
int GetScrollVertVisible(int kind) {
    ScrollItems s;
    return scrollItems(kind, s) ? int(*s.vertical) : -1;
}
bool IsScrollAutoScroll(int kind) {
    ScrollItems s;
    // The short circuit matters: s is only filled when scrollItems returns true. An unknown kind
    // therefore reads as no automatic scrolling.
    return scrollItems(kind, s) && int(*s.autoScroll) != 0;
}
unsigned char GetScrollAutoScrollVal(int kind) {
    ScrollItems s;
    // An unknown kind gives 255. A stored value is narrowed to one byte, so only 0 to 255 come
    // back unchanged; 300 would return as 44.
    return scrollItems(kind, s) ? static_cast<unsigned char>(int(*s.autoScrollValue)) : 255;
}

// The temporary override wins, then the user's own colour if the manual flag is set, and otherwise
// the system window colour. The stored colour is kept but ignored while the manual flag is off.
COLORREF GetWorkWindowColor() {
    BaseOpt& o = GetBaseOptB();
    if (o.workWindowOverride.on) return o.workWindowOverride.color;
    return int(o.workWindowColorManual) ? COLORREF(o.workWindowColor) : GetSysColor(COLOR_WINDOW);
}

// Same order of precedence as GetWorkWindowColor, on the auxiliary window's own override, flag and
// colour.
COLORREF GetAuxWindowColor() {
    BaseOpt& o = GetBaseOptB();
    if (o.auxWindowOverride.on) return o.auxWindowOverride.color;
    return int(o.auxWindowColorManual) ? COLORREF(o.auxWindowColor) : GetSysColor(COLOR_WINDOW);
}

// Gives one colour even when a gradient is set, by averaging its ends: channels of 200 and 100
// give 150. With the gradient on, the mean replaces both the override colour and the single manual
// colour. With neither the override nor the manual flag on, the system colour is returned even if
// the gradient flag is set.
COLORREF GetD3WorkWindowColor() {
    BaseOpt& o = GetBaseOptB();
    const bool gradient = int(o.d3WindowColorGradient) != 0;
    const COLORREF mean = meanColour(o.d3WindowColorTop, o.d3WindowColorBottom);
    if (o.d3WindowOverride.on) return gradient ? mean : o.d3WindowOverride.color;
    if (int(o.d3WindowColorSingleManual)) return gradient ? mean : COLORREF(o.d3WindowColorSingle);
    return GetSysColor(COLOR_WINDOW);
}

// Both outputs are written in either case, so a caller may paint from top to bottom without
// looking at the result. The gradient branch consults neither the override nor the manual flag;
// without a gradient both ends get the single colour, where those two do count.
bool GetD3WindowGradientColors(COLORREF& top, COLORREF& bottom) {
    BaseOpt& o = GetBaseOptB();
    if (int(o.d3WindowColorGradient)) {
        top = o.d3WindowColorTop;
        bottom = o.d3WindowColorBottom;
        return true;
    }
    top = bottom = GetD3WorkWindowColor();
    return false;
}

bool IsWorkWindowColorManual() { return int(GetBaseOptB().workWindowColorManual) != 0; }
bool IsAuxWindowColorManual() { return int(GetBaseOptB().auxWindowColorManual) != 0; }
// Reports the modified mark of the flag item, not its value: the flag can be off and still count
// as modified. The three functions after it do the same for their items.
bool IsModWorkWindowColorManual() { return GetBaseOptB().workWindowColorManual.IsModified(); }
bool IsModAuxWindowColorManual() { return GetBaseOptB().auxWindowColorManual.IsModified(); }
bool IsModWorkWindowColor() { return GetBaseOptB().workWindowColor.IsModified(); }
bool IsModAuxWindowColor() { return GetBaseOptB().auxWindowColor.IsModified(); }
bool IsOptimizeDrawDimension() { return int(GetBaseOptB().optimizeDrawDim) != 0; }
// Assigns only; unlike SetShowCursorParam, it does not call Save.
void SetOptimizeDrawDimension(bool on) { GetBaseOptB().optimizeDrawDim = on ? 1 : 0; }
bool IsShowSketchDimension() { return int(GetBaseOptB().showSketchDim) != 0; }
bool IsShowAuxLinesDimension() { return int(GetBaseOptB().m_showAuxLinesDim) != 0; }

} // namespace ornil2
