/*
 * Records drawing output in memory and replays the parts that depend on zoom or selection. Lines
 * are gathered per pen, fills per colour, and symbols, texts, curves, regions and images as custom
 * draws owned by the cache. Once SetLocalCS has been called, added geometry is converted to local
 * coordinates, while the extent stays in the caller's. On replay DrawOGL draws the arrays itself
 * and calls CustomDraw on the rest, and these call back into DrawOGL with a tolerance fitted to
 * the scale.
 */
#include "ornil2/drawing/ogl/GrDrawCache.h"

#include <cmath>

#include "ornil2/base/options/HostOptions.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/OglFonts.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "outside/quetra/Geom.h"
#include "outside/quetra/Region.h"

namespace ornil2 {

using outside::quetra::QgCartPoint;
using outside::quetra::QgDirection;
using outside::quetra::QgMatrix;
using outside::quetra::QgPlacement;
using outside::quetra::QgPolygon;
using outside::quetra::QgRect;
using outside::quetra::QgRegion;

void CacheCustomDraw::wantPen(GrDraw& tool) const {
    // Without a pen the tool keeps the one it has.
    if (pen) tool.WantObjectPen(pen->color, pen->width, pen->style);
}

GrDrawCache::GrDrawCache(MdeObjectType type, bool single, const void*) : single_(single), type_(type) {}

GrDrawCache::~GrDrawCache() = default;

// Call it before adding geometry, since vertices already stored are not converted. With origin
// (100, 50) and angle 0, a later point (130, 55) is stored as (30, 5).
void GrDrawCache::SetLocalCS(const QgCartPoint& origin, double angle) {
    // The extent goes through the old local system into the new one; without an old system (a call out
    // of contract) it stays as it is.
    const bool carried = !extent_.IsEmpty() && intoLocal_;
    if (carried) extent_.Transform(*intoLocal_);
    intoLocal_ = std::make_unique<QgMatrix>();
    fromLocal_ = std::make_unique<QgMatrix>();
    if (std::fabs(angle) < outside::quetra::Geom::AngleEps) {
        intoLocal_->Move(-origin.x, -origin.y);
        fromLocal_->Move(origin.x, origin.y);
    } else {
        const QgPlacement placement(origin.x, origin.y, angle);
        *fromLocal_ = placement.GetMatrixFrom();
        *intoLocal_ = placement.GetMatrixInto();
    }
    if (carried) extent_.Transform(*fromLocal_);
}

// Later vertices go to this pen's array, which is created if missing. With null, GoUp still widens
// the extent but stores nothing.
void GrDrawCache::SetCurrentVertexPenArray(const PenState* pen) {
    vertices_ = pen ? &pens_[*pen] : nullptr;
}

void GrDrawCache::GoUp(const double& x, const double& y) {
    // The extent takes the point as given, before it is mapped into local coordinates.
    extent_.Include(x, y);
    if (!vertices_) return;
    double px = x, py = y;
    if (intoLocal_) intoLocal_->Map(px, py);
    // The array is later drawn as GL_LINES, so vertices must arrive in pairs, two for each
    // segment.
    vertices_->push_back(float(px));
    vertices_->push_back(float(py));
}

// Converts the caller's triangles in place, so they are no longer in the original coordinates
// afterwards. The mapping runs in double and only the result is cut to float.
void GrDrawCache::AddColorFill(std::vector<float>& triangles, COLORREF colour, const QgRect& extent) {
    if (intoLocal_)
        for (std::size_t i = 0; i + 1 < triangles.size(); i += 2) {
            double x = triangles[i], y = triangles[i + 1];
            intoLocal_->Map(x, y);
            triangles[i] = float(x);
            triangles[i + 1] = float(y);
        }
    // Fills of one colour share an array and are drawn in one call; 0xFF000000 goes to the
    // cleaning area, which is replayed before everything else.
    std::vector<float>& target = colour == 0xFF000000u ? cleaning_ : fills_[colour];
    target.insert(target.end(), triangles.begin(), triangles.end());
    extent_ |= extent;
}

// Takes ownership of the draw and converts it to local coordinates if a system is set. The extent
// is given in the caller's coordinates.
void GrDrawCache::AddCustomDraw(CacheCustomDraw* draw, const QgRect& extent, bool texture) {
    if (!draw) return;
    // One transparent draw marks the whole cache, and a view replay then defers it.
    if (!alpha_) alpha_ = draw->IsAlphaPresent();
    draw->owner = this;
    if (intoLocal_) draw->TranslateInCurLocaCS(*intoLocal_);
    extent_ |= extent;
    (texture ? textures_ : custom_).emplace_back(draw);
}

// Gives back spare memory only; the recorded content stays.
void GrDrawCache::EndCache() {
    if (vertices_) vertices_->shrink_to_fit();
    cleaning_.shrink_to_fit();
    custom_.shrink_to_fit();
    textures_.shrink_to_fit();
}

void GrDrawCache::SetCacheEmpty() {
    intoLocal_.reset();
    fromLocal_.reset();
    custom_.clear();
    textures_.clear();
    extent_.SetEmpty();
    fills_.clear();
    pens_.clear();
    cleaning_.clear();
    // The array it pointed to went with pens_, so a pen must be chosen again before new vertices
    // are stored.
    vertices_ = nullptr;
}

// ---- holders

GrCache::~GrCache() {
    // The holder owns its caches.
    for (Entry& e : entries_) delete e.second;
}

GrSingleCache::GrSingleCache(MdeObjectType type, bool single) {
    entries_.emplace_back(0.0f, new GrDrawCache(type, single));
}

GrDoubleCache::GrDoubleCache(MdeObjectType type) {
    entries_.emplace_back(0.0f, new GrDrawCache(type, true));
    entries_.emplace_back(0.0f, new GrDrawCache(type, true));
}

// The holder is allocated here and no pointer to it is kept, so whoever receives the reference has
// to delete it.
GrCache& CreateSingleGrCache(MdeObjectType type, bool single, const void*) { return *new GrSingleCache(type, single); }

GrCache& CreateDoubleGrCache(MdeObjectType type, const void*) { return *new GrDoubleCache(type); }

// ---- auxiliary textures

AuxTextureOGL::AuxTextureOGL(GrDraw* owner) : owner_(owner) { Gl().GenTextures(1, &name_); }

// Needs the owning context to be current. Zeroing the name makes a second call harmless.
void AuxTextureOGL::FlushContextData() {
    if (name_) Gl().DeleteTextures(1, &name_);
    name_ = 0;
    owner_ = nullptr;
}

AuxTexture* NewAuxTextureGDI(GrDraw&) { return nullptr; }

AuxTexture* NewAuxTextureOGL(GrDraw& tool) { return new AuxTextureOGL(&tool); }

// Returns a reference to the pointer, so callers can set it as well as read it. It is one value
// for the whole process, shared by all DrawOGL objects.
OglTexId*& CurrentOglTexture() {
    static OglTexId* texture = nullptr;
    return texture;
}

// ---- regions

QgRegion* CopyRegion(const QgRegion& region) {
    std::vector<outside::quetra::QgContour*> contours;
    for (std::size_t i = 0; i < region.GetContoursCount(); ++i)
        contours.push_back(static_cast<outside::quetra::QgContour*>(region.GetContour(i)->Duplicate()));
    return new QgRegion(contours);
}

void TransformRegion(QgRegion& region, const QgMatrix& m) {
    for (std::size_t i = 0; i < region.GetContoursCount(); ++i) region.GetContour(i)->Transform(m);
}

// ---- custom draws

SymbolCustomDraw::SymbolCustomDraw(WsStyleId s, const QgCartPoint& position, const QgDirection* direction,
                                   const PenState& p)
    : style(s), px(float(position.x)), py(float(position.y)), dx(direction ? direction->ax : 1.0),
      dy(direction ? direction->ay : 0.0) {
    pen = std::make_unique<PenState>(p);
}

void SymbolCustomDraw::TranslateInCurLocaCS(const QgMatrix& m) {
    double x = px, y = py;
    m.Map(x, y);
    px = float(x);
    py = float(y);
}

void SymbolCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double&, const double&,
                                  const DrawCacheData*) {
    // The image is shared by all symbols of the style, which is why place, angle and pen are kept
    // here.
    GrDrawCache* image = tool.GetSymbolCacheImage(style);
    if (!image) return;
    wantPen(tool);
    const double degrees = std::atan2(dy, dx) * 180.0 / M_PI;
    // The factor 1 / scale cancels the view's zoom, so the symbol keeps its size: at scale 4 the
    // image is drawn at 0.25. The image's own pens are ignored in favour of the one just set.
    ogl.DrawCache(*image, 1.0 / scale, px, py, -degrees, false);
}

TextCustomDraw::TextCustomDraw(OglFont* f, const char16_t* t, COLORREF c, float x, float y, const float b[4])
    : font(f), text(t ? t : u""), colour(c), px(x), py(y), box(b[0], b[3], b[2], b[1]) {
    // Keeps the font alive for as long as the text is recorded, even if another font becomes
    // current.
    if (font) font->AddRef();
}

TextCustomDraw::~TextCustomDraw() {
    if (font) font->Release();
}

void TextCustomDraw::TranslateInCurLocaCS(const QgMatrix& m) {
    double x = px, y = py;
    m.Map(x, y);
    px = float(x);
    py = float(y);
}

void TextCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double, const double&, const double&,
                                const DrawCacheData* data) {
    if (!font) return;
    const COLORREF strict = tool.GetStrictColor();
    // A strict colour, such as one for highlighting, wins over the recorded colour.
    ogl.SetColor(strict == 0xFF000000u ? colour : strict);
    QgRect b = box;
    // The box serves only the size and visibility tests, so it is taken through the placement to
    // be compared in the view.
    if (data && data->matrix) b.Transform(*data->matrix);
    ogl.JustTextOut(*font, text.c_str(), px, py, 0,
                    Rect_<float>(float(b.xmin), float(b.ymax), float(b.xmax), float(b.ymin)));
}

CurveCustomDraw::CurveCustomDraw(const outside::quetra::QgCurve& c, const WsStyleId& s, const PenState& p)
    : curve(const_cast<outside::quetra::QgCurve*>(&c)), style(s),
      localStyles(GetGrCurveStylesBank().GetLocalStyles()) {
    // The curve is shared with its owner, not copied; the reference keeps it alive until a local
    // system requires a changed copy.
    curve->AddRef();
    pen = std::make_unique<PenState>(p);
}

CurveCustomDraw::~CurveCustomDraw() { curve->Release(); }

void CurveCustomDraw::TranslateInCurLocaCS(const QgMatrix& m) {
    // The curve may be shared: the cache keeps a transformed copy of its own.
    outside::quetra::QgCurve* copy = curve->Duplicate();
    copy->AddRef();
    copy->Transform(m);
    curve->Release();
    curve = copy;
    // The old points belong to the untransformed curve; flushing them makes Approximate start
    // again.
    polygon.HardFlushPoints();
}

// Returns true only when the polygon was computed anew, which tells DashCurveCustomDraw to rebuild
// its dashes. Zooming out keeps the finer polygon.
bool CurveCustomDraw::Approximate(GrDraw& tool, double scale) {
    const double t = SyVars::DRAW_SAG / scale;
    if (polygon.Count() > 0 && polygon.GetTolerance() - t <= 1.1920929e-7) return false;
    polygon.HardFlushPoints();
    const double coef = tool.GetCoefPolygon();
    // The finer value itself is stored, unlike for regions. With factor 2, a polygon made at scale
    // 1 serves up to scale 2 before it is computed again.
    polygon.SetTolerance(t / (coef > 0 ? coef : 1.0));
    curve->CalculatePolygon(polygon.GetTolerance(), polygon);
    return true;
}

namespace {
// Switches the bank's local styles for a scope and always sets the previous container back, a
// null one too: a closed document's container must not stay current.
class LocalStylesScope {
public:
    explicit LocalStylesScope(WsStyleDefinitionContainer* container) : active_(container != nullptr) {
        if (active_) previous_ = GetGrCurveStylesBank().SetLocalStyles(container);
    }
    ~LocalStylesScope() {
        if (active_) GetGrCurveStylesBank().SetLocalStyles(previous_);
    }

private:
    bool active_;
    WsStyleDefinitionContainer* previous_ = nullptr;
};
} // namespace

void ContCurveCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double&, const double&,
                                     const DrawCacheData*) {
    Approximate(tool, scale);
    if (polygon.Count() == 0) return;
    wantPen(tool);
    LocalStylesScope styles(localStyles);
    ogl.DrawPolyline(polygon);
}

DashCurveCustomDraw::DashCurveCustomDraw(const outside::quetra::QgCurve& c, const WsStyleId& s, const PenState& p)
    : CurveCustomDraw(c, s, p) {}

void DashCurveCustomDraw::TranslateInCurLocaCS(const QgMatrix& m) {
    // The base class makes a private copy first, so the scaling below cannot reach a curve shared
    // with others. The negative factor turns the y axis round.
    CurveCustomDraw::TranslateInCurLocaCS(m);
    QgMatrix k;
    k.ScaleX(SyVars::XDiskrete);
    k.ScaleY(-SyVars::YDiskrete);
    curve->Transform(k);
}

void DashCurveCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double&, const double&,
                                     const DrawCacheData*) {
    // Dashes depend on the scale, so they are painted into the inner cache once per new
    // approximation and replayed from there in between.
    const bool renewed = Approximate(tool, scale);
    if (renewed && polygon.Count() > 0) {
        // Restrictions are lifted while recording, so that a highlight active at this moment does
        // not end up in the stored dashes.
        tool.SaveRestrictions();
        tool.DownAllRestrictions();
        inner.SetCacheEmpty();
        tool.SetCurrentCache(&inner);
        // Must follow SetCacheEmpty, which forgets the current vertex array.
        inner.SetCurrentVertexPenArray(pen.get());
        tool.StartCalcCache(true);
        wantPen(tool);
        {
            LocalStylesScope styles(localStyles);
            GrGeoCurvePainter painter(tool);
            tool.DrawNonScalableCurves(true);
            painter.PutUndefCurve(style, *curve, &polygon, false);
            tool.DrawNonScalableCurves(false);
        }
        tool.EndCalcCache();
        // Recording has to end before the replay below, or its output would be recorded instead of
        // drawn.
        tool.SetCurrentCache(nullptr);
        tool.RestoreRestrictions();
        ++builds;
    }
    if (polygon.Count() == 0) return;
    wantPen(tool);
    ogl.DrawGeomPrimitives(inner, 1.0, 0, 0, true, nullptr);
}

AuxLineCustomDraw::AuxLineCustomDraw(outside::quetra::QgLine* l, const PenState& p, bool f) : line(l), flag(f) {
    if (line) line->AddRef();
    pen = std::make_unique<PenState>(p);
}

AuxLineCustomDraw::~AuxLineCustomDraw() {
    if (line) line->Release();
}

void AuxLineCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                                   const DrawCacheData* data) {
    if (!line || !ogl.GetContext()) return;
    OglContext& context = *ogl.GetContext();
    context.PushMatrix();
    // The line is placed by hand below, so the view's matrix must not apply a second time.
    context.LoadIdentity();
    QgCartPoint origin = line->PointOn(0);
    QgCartPoint along = line->PointOn(1) - origin;
    if (data && data->matrix) {
        data->matrix->Map(origin.x, origin.y);
        const QgMatrix& m = *data->matrix;
        // A direction takes only the linear part of the matrix; adding the shift would turn it.
        along = QgCartPoint(along.x * m(0, 0) + along.y * m(1, 0), along.x * m(0, 1) + along.y * m(1, 1));
    }
    // Applies the view by hand: x = 3 at scale 2 with offset 10 becomes 16.
    origin = QgCartPoint(origin.x * scale + x, origin.y * scale + y);
    QgDirection unit;
    const bool valid = unit.Calculate(origin, origin + along * 100.0);
    // A line whose two points fall together has no direction and is skipped.
    if (valid && !(std::fabs(unit.ax) < outside::quetra::Geom::LengthEps &&
                   std::fabs(unit.ay) < outside::quetra::Geom::LengthEps)) {
        wantPen(tool);
        tool.DrawAuxLine(origin.x, origin.y, unit.ay, unit.ax, flag);
    }
    context.PopMatrix();
}

ColorFillCustomDraw::ColorFillCustomDraw(QgRegion* r, COLORREF fill)
    : region(r), reapproximate(r && r->IsAnyCurvilinear()) {
    // The pen only carries the fill colour, which JustColorFill reads back.
    pen = std::make_unique<PenState>(PenState{fill, 1, 1});
}

void ColorFillCustomDraw::TranslateInCurLocaCS(const QgMatrix& m) {
    if (region) TransformRegion(*region, m);
    // Emptying both makes the next replay compute them from the transformed region.
    polygons.clear();
    triangles.clear();
}

void ColorFillCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double&, const double&,
                                     const DrawCacheData*) {
    // The hatch appears only while a restriction such as selection is active.
    const COLORREF hatch = tool.RestrictionLevel() != GrDraw::RestrictNone ? tool.GetStrictColor() : 0xFF000000u;
    // The tolerance shrinks as the zoom grows: with DRAW_SAG at 0.5 and scale 10 it is 0.05 in
    // drawing units.
    ogl.JustColorFill(*this, SyVars::DRAW_SAG / scale, hatch, false);
}

BmpCustomDraw::BmpCustomDraw(OglTexId* t, float x, float y, float a, const FRect& tl, const FRect& ex, QgRegion* c)
    : texture(t), px(x), py(y), angle(a), tile(tl), extent(ex), clip(c), reapproximate(c && c->IsAnyCurvilinear()) {
    // Holds the texture, so it outlives the moment when another one becomes current.
    if (texture) texture->AddRef();
}

BmpCustomDraw::~BmpCustomDraw() {
    if (texture) texture->Release();
}

void BmpCustomDraw::TranslateInCurLocaCS(const QgMatrix& m) {
    // Position and angle go through the matrix together as one placement; the tile is relative to
    // that origin and stays as it is.
    QgPlacement placement(px, py, angle);
    placement.Transform(m);
    px = float(placement.Origin().x);
    py = float(placement.Origin().y);
    angle = float(placement.Angle());
    if (clip) TransformRegion(*clip, m);
    polygons.clear();
    triangles.clear();
}

// Tells whether highlighting is shown as an outline, which depends on the object type of the
// owning cache and its option. A draw outside a cache has no owner and gets no outline.
bool BmpCustomDraw::IsDrawOutline() const {
    if (!owner) return false;
    EnvDrawOpt& options = GetEnvDrawOpt();
    return (owner->GetObjType() == kRasterObject && bool(options.editRasterOnlyAsBorder)) ||
           (owner->GetObjType() == kColorFillObject && bool(options.editFillingOnlyAsBorder));
}

void BmpCustomDraw::CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double&, const double&,
                               const DrawCacheData*) {
    COLORREF colour = 0xFF000000u;
    // With an outline the image is left untinted, as JustDrawTexture then marks it by its border.
    if (!IsDrawOutline() && tool.RestrictionLevel() != GrDraw::RestrictNone) colour = tool.GetStrictColor();
    // Not undone here, so each further image of the cache lies slightly beyond the last in z,
    // until EndDrawCache pops the matrix.
    if (ogl.GetContext()) ogl.GetContext()->Translate(0, 0, 1e-7f);
    ogl.JustDrawTexture(*this, colour, SyVars::DRAW_SAG / scale);
}

} // namespace ornil2
