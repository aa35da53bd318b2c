#pragma once
// The host's option containers (HostOptions.h, written from HostOptions.table) and the functions
// that give their values to the host and to the drawing code.
#include "ornil2/base/options/HostOptions.h"

namespace ornil2 {

// Window messages sent after strict rereads.
inline constexpr unsigned kOptionsChangedMessage = 0x0601;
inline constexpr unsigned kFileOptionsChangedMessage = 0x0626;

// ---- file options
// The recent-file list's length; the application's list follows.
void SetRecentFilesCount(int count);

// ---- base options
const SArray<float>& GetCursorSteps();
void SetCursorSteps(const SArray<float>& steps);
double GetCursorStep();
void SetCursorStep(double step);
// Element i of the steps, unchecked.
double GetCursorStep(int i);
double GetCursorStepMin();
double GetCursorStepMax();
bool GetCursorRounding();
void SetCursorRounding(bool on);
COLORREF GetBigCrossColor();
bool IsBigCrossYes();
// Saved at once.
void SetBigCrossYes(bool on);
int GetSnapCursorSize();
void SetSnapCursorSize(int size);
COLORREF GetCursorColor();
bool GetCursorWhiteBorder();
COLORREF GetCursorTextColor();
COLORREF GetSnapTextColor();
bool GetCursorTextWhiteBorder();
bool GetSnapTextWhiteBorder();
bool GetShowCursorParam();
// Saved at once.
void SetShowCursorParam(bool on);
// The plane grid's value when plane, else the 3D grid's.
double GetGridStepX(bool plane);
double GetGridStepY(bool plane);
double GetGridOrientAngle(bool plane);
double GetGridWarpAngle(bool plane);
int GetGridDotSize(bool plane);
int GetGridVisualType(bool plane);
int GetGridStepNodeX(bool plane);
int GetGridStepNodeY(bool plane);
int GetGridStepThinX(bool plane);
int GetGridStepThinY(bool plane);
int GetGridDotNodeSize(bool plane);
int GetGridDotNodeType(bool plane);
int GetGridMinDistance(bool plane);
COLORREF GetGridDotColor(bool plane);
COLORREF GetGridDotNodeColor(bool plane);
bool GetGridStepThinType(bool plane);
SArray<float>& GetGridStepThinList(bool plane);
// 1 visible, 2 hidden; -1 for a kind outside 0..4.
int GetScrollHorzVisible(int kind);
int GetScrollVertVisible(int kind);
// False outside 0..4.
bool IsScrollAutoScroll(int kind);
// 255 outside 0..4.
unsigned char GetScrollAutoScrollVal(int kind);
COLORREF GetAuxWindowColor();
// The mean of the gradient's colours when the gradient is on.
COLORREF GetD3WorkWindowColor();
bool GetD3WindowGradientColors(COLORREF& top, COLORREF& bottom);
bool IsWorkWindowColorManual();
bool IsAuxWindowColorManual();
bool IsModWorkWindowColorManual();
bool IsModAuxWindowColorManual();
bool IsModWorkWindowColor();
bool IsModAuxWindowColor();
bool IsOptimizeDrawDimension();
void SetOptimizeDrawDimension(bool on);
bool IsShowSketchDimension();
bool IsShowAuxLinesDimension();

// ---- object display options
void SetDirectScalePenWidthForPrint(float scale);
void ClearDirectScalePenWidthForPrint();
// Unchecked: 0..23 and 0..6.
const GrPen& GetOptSystemPen(unsigned i);
const GrPen& GetOptSymbolPen(unsigned i);
const GrPen& GetOptConstraintPen();
const GrPen& GetOptDegreeOfFreedomPen();
COLORREF GetOptSelectColor();
COLORREF GetOptChooseColor();
COLORREF GetOptConstraintColor();
COLORREF GetOptDegreeOfFreedomColor();
float GetOptMinTextHeight();
float GetOptSymbolSize();
// The widest of system pens 0, 1 and 4 (mainOnly), or of all 24.
unsigned GetMaxWidthOfSystemPen(bool mainOnly);
bool IsDrawConstraintOnlyForDim();
bool IsDrawDegreeOfFreedomForDim();
bool IsAlwaysDrawFixedDim();
bool IsSeparateMarkAndCode();
void SetSeparateMarkAndCode(bool on);
void SetDrawDimSketch3D(bool on);
bool IsDrawDimSketch3D();

// ---- printing and export in blocks, general flags
// The largest bitmap block in bytes: prnBlockSize units of 10240 bytes.
int GetMaxSizeBmpBlock();
bool IsTextAsBitmap();
// Splits a bitmap of width x height pixels into columns x rows blocks of at most GetMaxSizeBmpBlock()
// bytes; columns and rows come in with their starting counts, width and height go out as the size of
// one block. A bitmap that fits, or a limit of 0 or less, leaves everything as it was.
void CalculateBmpSize(int bitsPerPixel, int& columns, int& rows, int& width, int& height);
// The general flags: a different value marks the item modified; they are stored with GeneralOpt in
// the configuration catalog.
bool IsRebuildParallel();
void SetRebuildParallel(bool on);
bool IsLowPriority();
void SetLowPriority(bool on);
bool IsAutoSaveBeforeProjection();
void SetAutoSaveBeforeProjection(bool on);

struct ConvertDim {
    enum DimType : std::int32_t {};
    ConvertDim() = default;
    ConvertDim(DimType t, bool f) : type(t), flag(f) {}
    DimType type = DimType(2);
    bool flag = true;
};
struct ConvertObjsOpt {
    bool flags1[4] = {true, true, true, true};
    ConvertDim dim;
    bool flags2[2] = {true, true};
};
struct ConvertObjsOptForPrevVer {
    bool flags[3] = {true, false, true};
};
ConvertObjsOpt& GetConvertObjsOpt();
ConvertObjsOptForPrevVer& GetConvertObjsOptForPrevVer();

} // namespace ornil2
