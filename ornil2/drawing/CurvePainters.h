#pragma once
// Curve painters turn a curve and a curve style into pen-up and pen-down moves. A solid style gives
// one polyline per curve; a dashed style is walked along the curve, pen down in dashes and up in gaps,
// with the pictures of the pattern at their places, and a smart pattern is stretched so that an open
// line holds whole periods and ends with the dash it began with. The walk is in paper millimetres:
// each point of the curve is carried to the paper first and converted to device-logical coordinates
// last.
#include <memory>

#include "ornil2/base/SArray.h"
#include "ornil2/drawing/GrDraw.h"
#include "ornil2/drawing/styles/CurveStyle.h"
#include "outside/quetra/Curve.h"

namespace ornil2 {

// A stretch of a straight segment that is not drawn: start and end parameters.
struct MdHidePair {
    double start = 0;
    double end = 0;
};

// The last points of a curve's approximation, for the tangent at a picture.
class GrCurvePointsStack {
public:
    using QgCartPoint = outside::quetra::QgCartPoint;
    explicit GrCurvePointsStack(const QgCartPoint& start) : a_(start), b_(start) {}
    // previous := A, A := B, B := x; next := a copy of n, or none.
    void Push(const QgCartPoint& x, const QgCartPoint* n = nullptr);
    // The unit tangent at p from the circle through the neighbouring points; false without one.
    bool Direction(const QgCartPoint& p, outside::quetra::QgVector& dir) const;
    const QgCartPoint& A() const { return a_; }
    const QgCartPoint& B() const { return b_; }

private:
    std::unique_ptr<QgCartPoint> previous_;
    QgCartPoint a_, b_;
    std::unique_ptr<QgCartPoint> next_;
};

// The state of one walk.
struct GrPainterData {
    std::unique_ptr<GrCurvePointsStack> points;
    GrDashCurveData* pattern = nullptr;
    unsigned part = 0;
    bool inDash = true;
    double remaining = 0;
    double walkedInPattern = 0;
    double walked = 0;
    double lineLength = 0;
    bool lengthOpen = true;
    // The pattern has pictures; the current pattern's picture has been drawn in this period.
    bool pictures = false;
    bool pictureDrawn = false;
};

// The host's record of an extent measured; the members the painters use.
struct MdCalcGabData {
    outside::quetra::QgRect rect;
    // 2: the scale applies.
    int mode = 0;
    double scale = 1;
    const SArray<outside::quetra::QgMatrix>* annMatrices = nullptr;
    const SArray<outside::quetra::QgMatrix>* geoMatrices = nullptr;
};

// Refreshes a polygon for a tolerance: kept (false) when its points are not coarser than asked;
// otherwise recomputed with t (or t / k with the coefficient flag) and true.
bool RefreshCurvePolygon(outside::quetra::QgPolygon& polygon, const outside::quetra::QgCurve& curve, double t,
                         bool coefficient = false, double k = 1);

// Walks patterns along straight segments.
class GrBaseLinesegPainter {
public:
    using QgCartPoint = outside::quetra::QgCartPoint;
    using QgCurve = outside::quetra::QgCurve;
    using QgLineSegment = outside::quetra::QgLineSegment;
    using QgMatrix = outside::quetra::QgMatrix;

    GrBaseLinesegPainter() = default;
    GrBaseLinesegPainter(const GrBaseLinesegPainter&) = delete;
    GrBaseLinesegPainter& operator=(const GrBaseLinesegPainter&) = delete;

    virtual ~GrBaseLinesegPainter();
    virtual bool SimplifyDrawing() const = 0;
    virtual bool BeginDrawCurve(const QgCurve&, const WsStyleId&) { return true; }
    virtual void EndDrawCurve(const QgCurve&) {}
    // Pen up or down to P, a point of the curve's own coordinates.
    virtual void GoUp() = 0;
    virtual void GoDn() = 0;
    // A model point to the paper.
    virtual void PointToPaper(QgCartPoint&) const {}
    virtual void PPtoLP(double x, double y, double& lx, double& ly) const = 0;
    // Pen down or up to P, a paper point.
    virtual void GoToPaperPoint(bool down) { down ? GoDn() : GoUp(); }
    // The factor by which the chord tolerance is divided.
    virtual float GetSumScale() const = 0;
    virtual void DrawFillings(const GrCurveFontPicture& picture, const QgMatrix& matrix) = 0;
    virtual void DrawPicture(const GrCurveFontPicture& picture, double d, const GrCurvePointsStack* stack, bool directPen);

    // t: the segment parameter at which a period begins.
    void PutLineSeg(const WsStyleId& id, const QgLineSegment& seg, double t);
    void PutLineSegHidePairs(const WsStyleId& id, const QgLineSegment& seg, const SArray<MdHidePair>* hide, double t);
    // A paper length shows as more than `pixels` (from (x, y), device-logical, or the paper origin).
    bool DistanceMorePixels(double len, double pixels, const double* x = nullptr, const double* y = nullptr) const;

    // 0: pictures with their fills; 1: fill outlines traced like lines, no fills (measuring).
    int pictureMode = 0;

    void JustPutContLineSeg(const QgLineSegment& seg);
    void JustPutContLineSegHidePairs(const QgLineSegment& seg, const SArray<MdHidePair>& hide);
    void JustPutNoncontLineSeg(const WsStyleId& id, GrDashCurveData& dash, const QgLineSegment& seg, double t);
    void JustPutNoncontLineSegHidePairs(const WsStyleId& id, GrDashCurveData& dash, const QgLineSegment& seg,
                                        const SArray<MdHidePair>& hide);

protected:
    bool PossibleSolidDrawing(const GrDashCurveData& dash) const;
    void Begin(GrDashCurveData& dash);
    void NextPart(bool forward);
    void SetPhase(double c, bool forward);
    void Step(double len, bool forward, bool directPen);
    void CorrectPartLen(GrDashCurveData& dash, double length, bool closed);
    void CheckDrawPicture(double e, bool directPen);
    // Lines of a picture: a line's own pen around it (the tool's painters).
    virtual void BeginPictureLine(const GrPen*, bool) {}
    virtual void EndPictureLine(const GrPen*, bool) {}
    double partLength(unsigned part, bool dash) const;
    // The pattern a segment of the style is walked with; none for no style or simplified drawing.
    GrDashCurveData* segmentDash(const WsStyleId& id) const;

    QgCartPoint P, Q;
    std::unique_ptr<GrPainterData> data_;
};

// Adds curves.
class GrBaseCurvePainter : public GrBaseLinesegPainter {
public:
    // Model length to paper length.
    virtual float GetCurScale() const = 0;
    virtual void XYtoLP(double x, double y, Point_<long>& out) const = 0;

    void PutContCurve(const QgCurve& curve, outside::quetra::QgPolygon* polygon) { JustPutContCurve(curve, polygon); }
    void PutUndefCurve(const WsStyleId& id, const QgCurve& curve, outside::quetra::QgPolygon* polygon, bool recalculate);
    // A solid approximation between two parameters.
    void PutPartOfSpline(const QgCurve& curve, double t1, double t2);

    void JustPutContCurve(const QgCurve& curve, outside::quetra::QgPolygon* polygon);
    void JustPutNoncontCurve(const WsStyleId& id, GrDashCurveData& dash, const QgCurve& curve,
                             outside::quetra::QgPolygon* polygon, bool recalculate);

protected:
    double sag() const;
};

// Binds the walk to a drawing tool.
class GrModelBaseCurvePainter : public GrBaseCurvePainter {
public:
    bool SimplifyDrawing() const override;
    // While the tool computes its cache, curves other than straight ones and the hidden style 3 go to
    // the cache and are not drawn now.
    bool BeginDrawCurve(const QgCurve& curve, const WsStyleId& id) override;
    void DrawFillings(const GrCurveFontPicture& picture, const QgMatrix& matrix) override;
    virtual bool IsGeoPainter() const = 0;
    GrDraw& Tool() const { return tool_; }
    // Model points through the painter's conversion, paper points through the tool's.
    void GoUp() override { modelTo(false); }
    void GoDn() override { modelTo(true); }
    void GoToPaperPoint(bool down) override;
    void PPtoLP(double x, double y, double& lx, double& ly) const override { tool_.PPtoDPCoords(x, y, lx, ly); }
    void XYtoLP(double x, double y, Point_<long>& out) const override;

protected:
    explicit GrModelBaseCurvePainter(GrDraw& tool) : tool_(tool) {}
    // A model point to DP.
    virtual void toDP(double x, double y, double& dx, double& dy, bool special) const = 0;
    void modelTo(bool down);
    void BeginPictureLine(const GrPen* pen, bool directPen) override;
    void EndPictureLine(const GrPen* pen, bool directPen) override;

    GrDraw& tool_;
    DCPen savedPen_;
};

class GrGeoCurvePainter : public GrModelBaseCurvePainter {
public:
    explicit GrGeoCurvePainter(GrDraw& tool) : GrModelBaseCurvePainter(tool) {}
    void PointToPaper(QgCartPoint& p) const override { p.Transform(tool_.GeoMatr()); }
    float GetSumScale() const override { return float(tool_.GetGeoCurveScale()); }
    float GetCurScale() const override { return float(tool_.GeoScale()); }
    bool IsGeoPainter() const override { return true; }

protected:
    void toDP(double x, double y, double& dx, double& dy, bool special) const override;
};

class GrAnnCurvePainter : public GrModelBaseCurvePainter {
public:
    explicit GrAnnCurvePainter(GrDraw& tool) : GrModelBaseCurvePainter(tool) {}
    void PointToPaper(QgCartPoint& p) const override { p.Transform(tool_.AnnMatr()); }
    float GetSumScale() const override { return float(tool_.GetAnnCurveScale()); }
    float GetCurScale() const override { return float(tool_.AnnScale()); }
    bool IsGeoPainter() const override { return false; }

protected:
    // The special conversion while the tool's text-out special regime is on (not for XYtoLP).
    void toDP(double x, double y, double& dx, double& dy, bool special) const override;
};

// Walks a curve without drawing, extending the record's rectangle by every point drawn.
class GrCurveGabCalculator : public GrBaseCurvePainter {
public:
    GrCurveGabCalculator(MdCalcGabData& data, GrDashCurveData& dash, const QgCurve& curve, bool geo);
    bool SimplifyDrawing() const override { return false; }
    void GoUp() override { includeModel(); }
    void GoDn() override { includeModel(); }
    void PointToPaper(QgCartPoint& p) const override;
    void PPtoLP(double x, double y, double& lx, double& ly) const override {
        lx = x;
        ly = y;
    }
    void GoToPaperPoint(bool) override { includePaper(P); }
    float GetSumScale() const override { return 1; }
    void DrawFillings(const GrCurveFontPicture&, const QgMatrix&) override {}
    float GetCurScale() const override { return scaled_ ? float(scale_) : 1.0f; }
    void XYtoLP(double x, double y, Point_<long>& out) const override;

private:
    void includeModel();
    void includePaper(const QgCartPoint& p);
    MdCalcGabData& data_;
    bool geo_;
    bool scaled_ = false;
    double scale_ = 1;
};

// Entry points that make a painter on the tool for one call.
struct CurvePainters {
    using QgCurve = outside::quetra::QgCurve;
    using QgLineSegment = outside::quetra::QgLineSegment;
    using QgPolygon = outside::quetra::QgPolygon;

    static void PutAnnLineSeg(GrDraw& tool, const WsStyleId& id, const QgLineSegment& seg,
                              const SArray<MdHidePair>* hide, double t);
    static void PutGeoLineSeg(GrDraw& tool, const WsStyleId& id, const QgLineSegment& seg, double t);
    static void PutContAnnLineSeg(GrDraw& tool, const QgLineSegment& seg);
    static void PutContGeoLineSeg(GrDraw& tool, const QgLineSegment& seg);
    static void PutPartOfSpline(GrDraw& tool, const QgCurve& curve, double t1, double t2);
    static void PutContGeoCurve(GrDraw& tool, const QgCurve& curve, QgPolygon* polygon);
    static void PutContAnnCurve(GrDraw& tool, const QgCurve& curve, QgPolygon* polygon);
    static void PutGeoCurve(GrDraw& tool, const WsStyleId& id, const QgCurve& curve, QgPolygon* polygon);
    static void PutAnnCurve(GrDraw& tool, const WsStyleId& id, const QgCurve& curve, QgPolygon* polygon);
    static void PutContGeoCurves(GrDraw& tool, const RPArray<QgCurve>& curves);
    static void PutGeoCurves(GrDraw& tool, const WsStyleId& id, const RPArray<QgCurve>& curves);
    static void PutAuxLine(GrDraw& tool, const outside::quetra::QgLine& line, bool ray);
    static bool IsAnnDistanceMorePixels(GrDraw& tool, double len, double pixels, const double* x, const double* y);
};

// At small zoom (the tool's scale at or below minScaleDraw, on the screen) styles are drawn solid.
bool IsSimplifyDrawing(const GrDraw& tool);
// For a style that is not a system one and whose pattern has pictures, extends the record by how far
// the pictures reach along the curve.
void AddStylePicturesGabarit(const WsStyleId& id, const outside::quetra::QgCurve& curve, MdCalcGabData& data, bool geo);

} // namespace ornil2
