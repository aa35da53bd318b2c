#pragma once
// A sample of a line painted straight onto a device context in pixels, without a drawing tool: a
// line style, a pen or a phantom pen shown as a short horizontal line across the middle of a window
// area on a background. Paper millimetres become pixels by the screen's pixel size.
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/gdi/GDC.h"

namespace ornil2 {

class GrUserCurveStyle;
using OpeObjectType = std::int32_t;
// What the sample's data is: 0 a GrUserCurveStyle, 1 a GrPen in its own colour, 2 a GrPen as a
// phantom (exclusive-or against the work window colour), 3 a GrCurveStyle (null: the bank's current
// style); any other kind paints only the background.
using OpeCastomType = std::int32_t;

class GrLinePainterOnParentDC : public GrBaseCurvePainter {
public:
    GrLinePainterOnParentDC(OpeObjectType objectType, OpeCastomType kind, float margin)
        : objectType_(objectType), kind_(kind), margin_(margin) {}

    bool SimplifyDrawing() const override { return false; }
    void GoUp() override;
    void GoDn() override;
    void PPtoLP(double x, double y, double& lx, double& ly) const override;
    void XYtoLP(double x, double y, Point_<long>& out) const override;
    float GetSumScale() const override { return 1; }
    float GetCurScale() const override { return 1; }
    void DrawFillings(const GrCurveFontPicture& picture, const QgMatrix& matrix) override;
    virtual GDC* GetDrawDC() const { return dc_; }

    // The sample in rect (device units); the window form paints the window's client area.
    void PaintObject(TRect& rect, GDC& dc, COLORREF background, void* data);
    void PaintObject(QWidget* window, GDC& dc, COLORREF background, void* data);
    OpeObjectType ObjectType() const { return objectType_; }

protected:
    virtual void PaintLineSeg(QgLineSegment& segment, void* data);
    virtual void PaintObjectByType(TRect& rect, void* data);
    void PaintLineSeg(QgLineSegment& segment, GrUserCurveStyle& style);
    void PaintLineSeg(QgLineSegment& segment, GrPen& pen);
    void BeginPictureLine(const GrPen* pen, bool directPen) override;
    void EndPictureLine(const GrPen* pen, bool directPen) override;

private:
    void penTo(bool down);

    GDC* dc_ = nullptr;
    OpeObjectType objectType_;
    OpeCastomType kind_;
    float margin_;
    int bottom_ = 0;
    std::unique_ptr<AutoPen> picturePen_;
};

// A new painter; the caller deletes it.
GrBaseCurvePainter& CreateCurveStylePainterOnParentDC(OpeObjectType objectType, OpeCastomType kind, float margin);
// The painting of a painter made by CreateCurveStylePainterOnParentDC.
void PaintCurveStyle(GrBaseCurvePainter& painter, TRect& rect, GDC& dc, COLORREF background, void* data);
void PaintCurveStyle(GrBaseCurvePainter& painter, QWidget* window, GDC& dc, COLORREF background, void* data);

} // namespace ornil2
