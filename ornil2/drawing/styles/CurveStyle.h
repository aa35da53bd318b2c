#pragma once
// Curve styles: the pen a line is drawn with and its dash pattern. A pattern is a sequence of dash
// and gap lengths in paper millimetres; each part may carry a small picture (lines, filled areas and
// their own pens) drawn at a fixed place within the part. GrUserCurveStyle is the persistent kind
// users define; GrAxialCurveStyle is the centre line whose long dashes are fitted to the length of
// the line they are drawn on.
#include <memory>

#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "ornil2/base/options/Pens.h"
#include "ornil2/drawing/styles/WsStyle.h"
#include "outside/quetra/Polygon.h"
#include "outside/quetra/Rect.h"

namespace ornil2 {

// A picture drawn in a pattern part, in its own coordinates (x along the curve, y to its left).
class GrCurveFontPicture {
public:
    explicit GrCurveFontPicture(float position = 0, float offset = 0) : position_(position), offset_(offset) {}
    // Deep: every polygon and pen copied (a null pen stays null).
    GrCurveFontPicture(const GrCurveFontPicture& other);
    GrCurveFontPicture& operator=(const GrCurveFontPicture&) = delete;

    // The picture takes the polygon; the pen is copied (null: the style's pen).
    void AddLine(outside::quetra::QgPolygon& line, bool calculate, const GrPen* pen);
    void AddFill(outside::quetra::QgPolygon& fill, bool calculate);
    // The bounding rectangle of every point of every line and fill.
    void CalculateGabarit();

    float GetPosition() const { return position_; }
    void SetPosition(float position) { position_ = position; }
    float GetOffset() const { return offset_; }
    void SetOffset(float offset) { offset_ = offset; }
    const PArray<GrPen>& GetPens() const { return pens_; }
    const PArray<outside::quetra::QgPolygon>& GetLines() const { return lines_; }
    const PArray<outside::quetra::QgPolygon>& GetFills() const { return fills_; }
    const outside::quetra::QgRect& GetGabarit() const { return gabarit_; }
    // Pens of the picture, for the painters switching them between paper and screen.
    PArray<GrPen>& Pens() { return pens_; }

    bool operator==(const GrCurveFontPicture& other) const;
    bool operator!=(const GrCurveFontPicture& other) const { return !(*this == other); }

    void Write(outside::ornil1::writer& out) const;
    // False when the stream failed.
    bool Read(outside::ornil1::reader& in);

private:
    float position_;
    float offset_;
    outside::quetra::QgRect gabarit_;
    PArray<outside::quetra::QgPolygon> lines_{0, 1, true};
    PArray<outside::quetra::QgPolygon> fills_{0, 1, true};
    PArray<GrPen> pens_{0, 1, true};
};

// One part of a pattern: a dash, the gap after it, and a picture.
struct GrCurveFontPattern {
    float dash = 0;
    float gap = 0;
    std::unique_ptr<GrCurveFontPicture> picture;
};

// A pattern is drawn solid when all of it is shorter than this, millimetres.
inline constexpr float kDegenerateDashLength = 0.5f;

class GrDashCurveData {
public:
    explicit GrDashCurveData(bool smart = false, unsigned reserve = 1);
    // Flags and patterns deep; the lengths saved by a stretch are not copied.
    GrDashCurveData(const GrDashCurveData& other);
    GrDashCurveData& operator=(const GrDashCurveData&) = delete;

    void AddPattern(float dash, float gap);
    void RemovePattern(unsigned i);
    unsigned GetPatternsCount() const { return unsigned(patterns_.size()); }
    // 0 out of range.
    float GetPatternLength(unsigned i, bool dash) const;
    void SetPatternLength(unsigned i, float length, bool dash);
    // Takes the picture (deleting the one before); nothing out of range.
    void SetPicture(unsigned i, GrCurveFontPicture* picture);
    GrCurveFontPicture* GetPicture(unsigned i) const;
    bool ExistPicture() const;
    bool ExistFilling() const;
    // The sum of dash + gap over the patterns (each pair summed in single precision).
    float GetFullLength(float* dashes = nullptr, float* gaps = nullptr) const;
    float GetMaxGap() const;
    bool IsDegenerateDash() const { return GetFullLength() < kDegenerateDashLength; }
    bool IsSmart() const { return smart_; }
    void SetSmart(bool on) { smart_ = on; }
    bool IsDirectPenForFrg() const { return directPen_; }
    void SetDirectPenForFrg(bool on) { directPen_ = on; }

    // Every dash, gap and picture position times k.
    void ScaleDash(float k);
    // The painters' stretch: each dash (but pattern `kept`; -1 keeps none) times k, pictures moving
    // with their dash; the lengths before are saved for RestoreAfterScale.
    void ScaleVisibleDash(float k, int kept);
    void RestoreAfterScale();

    bool operator==(const GrDashCurveData& other) const;
    bool operator!=(const GrDashCurveData& other) const { return !(*this == other); }

    void Write(outside::ornil1::writer& out) const;
    // A new dash read from the stream; null for a solid style (and for a failed stream).
    static std::unique_ptr<GrDashCurveData> Read(outside::ornil1::reader& in);

    // Pens of the pictures switched between paper and screen.
    void SetPaperPenMode(float scale, bool black, bool systemWidth);
    void SetScreenMode();

private:
    std::vector<GrCurveFontPattern> patterns_;
    bool smart_;
    bool directPen_ = true;
    SArray<float> saved_{0, 2};
};

class GrCurveStyle : public WsStyle {
public:
    enum PenKind : unsigned char { OwnPen = 0, BasicLine = 1, ThinLine = 2, HeavyLine = 3 };

    GrCurveStyle() = default;
    // The pen is borrowed (its address kept), the dash taken over.
    GrCurveStyle(const char16_t* name, const GrPen& pen, GrDashCurveData* dash, bool hatch);
    GrCurveStyle(const char16_t* name, GrDashCurveData* dash, bool hatch);
    GrCurveStyle(const GrCurveStyle& other);
    explicit GrCurveStyle(outside::ornil1::SpoolReading tag) : WsStyle(tag) {}
    ~GrCurveStyle() override;

    // The pen; a style without one answers a shared default pen.
    const GrPen& GetPen() const;
    GrPen& GetPen();
    bool HasPen() const { return pen_ != nullptr; }
    GrDashCurveData* GetDash() const { return dash_.get(); }
    unsigned char GetPenKind() const { return flags_ & 3; }
    bool IsPossibleForHatchBoundary() const { return flags_ & kHatch; }
    void SetPossibleForHatchBoundary(bool on) { setFlag(kHatch, on); }
    bool OwnsPen() const { return flags_ & kOwnsPen; }
    // A deep copy (null: solid).
    void SetDash(const GrDashCurveData* dash);
    // One pattern per pair of lengths; an odd last value is ignored.
    void SetDash(bool smart, const SArray<float>& lengths);
    bool ScaleDash(float k) const;
    // Replaces a borrowed pen by a copy of its own.
    void SetOwnsPen();

    WsStyle* Duplicate() const override;
    void Assign(const WsStyle& other) override;
    bool operator==(const WsStyle& other) const override;
    bool IsEquivalentData(const WsStyle& other) const override;
    // The pens of the pictures (not the style's own pen).
    void SetPaperPenMode(float scale, bool black, bool systemWidth) override;
    void SetScreenMode() override;
    // Nothing for this kind; user styles take a copy.
    virtual void SetPen(GrPen& pen);
    // A standard pen kind brings its widths from the object display options.
    virtual void CompareAndEditPen() const;
    virtual void SetPenKind(unsigned char kind) { flags_ = static_cast<unsigned char>((flags_ & ~3) | (kind & 3)); }

protected:
    enum : unsigned char { kHatch = 0x04, kOwnsPen = 0x08 };
    void setFlag(unsigned char bit, bool on) { flags_ = on ? flags_ | bit : flags_ & static_cast<unsigned char>(~bit); }
    void takePen(GrPen* pen) {
        if (OwnsPen()) delete pen_;
        pen_ = pen;
    }
    // Everything but the WsStyle part equal; shared by == and IsEquivalentData.
    bool sameDrawing(const GrCurveStyle& other) const;

    GrPen* pen_ = nullptr;
    std::unique_ptr<GrDashCurveData> dash_;
    unsigned char flags_ = 0;
};

class GrUserCurveStyle : public GrCurveStyle {
public:
    GrUserCurveStyle();
    explicit GrUserCurveStyle(outside::ornil1::SpoolReading tag);
    GrUserCurveStyle(const char16_t* name, const GrPen& pen, GrDashCurveData* dash, bool hatch);
    explicit GrUserCurveStyle(const GrCurveStyle& other);
    GrUserCurveStyle(const GrUserCurveStyle& other);

    WsStyle* Duplicate() const override;
    void SetPen(GrPen& pen) override;

    static void Read(outside::ornil1::reader& in, GrUserCurveStyle* style);
    static void Write(outside::ornil1::writer& out, const GrUserCurveStyle* style);
};

// The user's settings of centre lines; the host may put a subclass of its own in
// GrAxialCurveStyle::axialOpt.
class AxialOpt {
public:
    virtual ~AxialOpt() = default;
    virtual float GetOptAxialDottedLineLength() { return 1.5f; }
    virtual float GetOptAxialIntervalLength() { return 1.5f; }
    virtual float GetOptAxialDashLength() { return 15.0f; }
    virtual int IsOptAxialAutoDetectionDL() { return 1; }
};

// How a centre line is laid out: 0 and 1 start and end with a long dash, 2 is a dashed mark whose
// ends are half dashes.
enum AxialCalculationTarget : int { AxialLongEnds = 0, AxialLongEndsLong = 1, AxialHalfDashes = 2 };

class GrAxialCurveStyle : public GrCurveStyle {
public:
    explicit GrAxialCurveStyle(const char16_t* name);
    GrAxialCurveStyle(const GrAxialCurveStyle& other);

    WsStyle* Duplicate() const override;
    void Assign(const WsStyle& other) override;
    bool operator==(const WsStyle& other) const override;
    bool IsEquivalentData(const WsStyle& other) const override;

    // Lays the centre line out for a line of length L: long dash A, gap I, dot D, gap I, repeated.
    void SetAxialDash(double length, AxialCalculationTarget target, int useGiven, int autoDetect, float dash,
                      float interval, float dot, int force);
    double GetLength() const { return length_; }
    double GetCount() const { return count_; }

    static std::unique_ptr<AxialOpt> axialOpt;

private:
    int IsLengthEquivalent(const double& length, double* count, AxialCalculationTarget target, double interval,
                           double dot) const;
    bool IsPrvateFieldsEquivalent(const WsStyle& other) const;
    double length_ = 7.0;
    double count_ = 0;
};

// The system style 8 (auxiliary line); system style 2 and hidden style 3 (centre lines).
bool IsAuxilCurve(const WsStyleId& id);
bool IsAxialCurve(const WsStyleId& id);

} // namespace ornil2
