// Fills, tessellation, texture tiles and the replay of draw caches.
#include <algorithm>
#include <cmath>
#include <list>
#include <memory>

#include "ornil2/base/options/HostOptions.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "outside/quetra/Geom.h"
#include "outside/quetra/Region.h"

namespace ornil2 {

using outside::quetra::QgPolygon;
using outside::quetra::QgRect;
using outside::quetra::QgRegion;

namespace {

// A one-pixel checkerboard: rows alternate 0xAAAAAAAA and 0x55555555.
const GLubyte* halftone() {
    // 32 rows of 4 bytes give the 32 by 32 bits that PolygonStipple reads. The table is filled on
    // the first call and stays valid, so callers may keep the pointer.
    static GLubyte pattern[128];
    static bool made = false;
    if (!made) {
        for (int row = 0; row < 32; ++row)
            for (int b = 0; b < 4; ++b) pattern[row * 4 + b] = row % 2 ? 0x55 : 0xAA;
        made = true;
    }
    return pattern;
}

// What the tessellator's callbacks write to: the triangles' vector, or OpenGL at once.
struct TessTarget {
    // Null selects drawing at once; otherwise x, y pairs are pushed here.
    std::vector<float>* out = nullptr;
    // Vertices made where edges cross. A list is used because the tessellator keeps their
    // addresses, and adding to a list never moves earlier elements.
    std::list<std::array<double, 3>> combined;
};

// When collecting, the mode can be dropped, as tessEdge limits the output to plain triangles. When
// drawing, Begin is issued here, so Tessellate must not be called inside another Begin and End.
void GLAPIENTRY tessBegin(GLenum mode, void* data) {
    if (!static_cast<TessTarget*>(data)->out) Gl().Begin(mode);
}
void GLAPIENTRY tessEnd(void* data) {
    if (!static_cast<TessTarget*>(data)->out) Gl().End();
}
// Empty but needed: registering an edge flag callback makes GLU emit only separate triangles,
// never fans or strips. Without it the collected vertices could not be drawn as GL_TRIANGLES.
void GLAPIENTRY tessEdge(GLboolean) {}
void GLAPIENTRY tessVertex(void* vertex, void* data) {
    const double* v = static_cast<const double*>(vertex);
    auto* target = static_cast<TessTarget*>(data);
    if (target->out) {
        target->out->push_back(float(v[0]));
        target->out->push_back(float(v[1]));
    } else {
        Gl().Vertex2d(v[0], v[1]);
    }
}
// Called where contours cross or touch and a new vertex is needed. Its coordinates are stored in
// the target, so they outlive this call and can be passed on to tessVertex.
void GLAPIENTRY tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* target = static_cast<TessTarget*>(data);
    target->combined.push_back({coords[0], coords[1], coords[2]});
    *out = target->combined.back().data();
}

// Bounds of the region from its approximated polygons. CalculatePolygons hands over allocated
// polygons, which are deleted here; a region without any gives the default rectangle.
QgRect regionExtent(const QgRegion& region) {
    QgRect extent;
    std::vector<QgPolygon*> polygons;
    region.CalculatePolygons(SyVars::DRAW_SAG > 0 ? SyVars::DRAW_SAG : 0.1, polygons);
    for (QgPolygon* p : polygons) {
        extent |= p->GetRect();
        delete p;
    }
    return extent;
}

// Replaces out with copies of the region's polygons and stamps each with the tolerance used, which
// needsNewPolygons reads later.
void regionPolygons(const QgRegion& region, double tolerance, std::vector<QgPolygon>& out) {
    out.clear();
    std::vector<QgPolygon*> polygons;
    region.CalculatePolygons(tolerance, polygons);
    for (QgPolygon* p : polygons) {
        p->SetTolerance(tolerance);
        out.push_back(*p);
        delete p;
    }
}

// Polygons are rebuilt when there are none yet, or when a curved region is now wanted finer than
// before. Stored at 0.1 and asked for 0.05, they are rebuilt; asked for 0.2, the finer ones are
// kept. Straight-edged regions have reapproximate false and are computed once.
bool needsNewPolygons(const std::vector<QgPolygon>& polygons, bool reapproximate, double tolerance) {
    return polygons.empty() || (reapproximate && polygons.front().GetTolerance() - tolerance > 1.1920929e-7);
}

} // namespace

void DrawOGL::Tessellate(const PolygonList& polygons, std::vector<float>* out) const {
    // An empty list returns before out is cleared, so old triangles would remain; JustDrawTexture
    // clears its own vector first for that reason.
    if (polygons.empty() || polygons.front().Count() == 0) return;
    // The result replaces what out held.
    if (out) out->clear();
    OglApi& gl = Gl();
    TessTarget target{out, {}};
    gl.TessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&tessBegin));
    gl.TessCallback(tess_, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&tessEnd));
    gl.TessCallback(tess_, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(&tessEdge));
    gl.TessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&tessVertex));
    gl.TessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&tessCombine));
    // Keeps the input points alive until TessEndPolygon, because the tessellator stores only
    // pointers to them.
    std::vector<std::vector<std::array<double, 3>>> contours;
    contours.reserve(polygons.size());
    gl.TessBeginPolygon(tess_, &target);
    for (const QgPolygon& polygon : polygons) {
        contours.emplace_back();
        auto& points = contours.back();
        // Reserving the full count keeps push_back from moving points whose addresses the
        // tessellator already has.
        points.reserve(polygon.Count());
        gl.TessBeginContour(tess_);
        for (const auto& p : polygon.Points()) {
            points.push_back({p.x, p.y, 0.0});
            gl.TessVertex(tess_, points.back().data(), points.back().data());
        }
        gl.TessEndContour(tess_);
    }
    gl.TessEndPolygon(tess_);
}

// While recording, the polygon is stored as triangles under its colour; otherwise it is drawn at
// the tool's current z.
void DrawOGL::ShowColorFill(const QgPolygon& polygon, COLORREF colour) {
    const PolygonList one{polygon};
    if (cache_) {
        std::vector<float> triangles;
        Tessellate(one, &triangles);
        cache_->AddColorFill(triangles, colour, polygon.GetRect());
        return;
    }
    JustColorFill(one, colour, tool_.GetZCoord());
}

void DrawOGL::ShowColorFill(const QgRegion& region, COLORREF fill, COLORREF hatch) {
    const QgRect extent = regionExtent(region);
    // The draw works on a copy of the region, since entering a cache may transform it into local
    // coordinates and the caller's region must not change.
    auto* draw = new ColorFillCustomDraw(CopyRegion(region), fill);
    if (cache_) {
        // The cache now owns the draw. The hatch is not recorded: ColorFillCustomDraw works it out
        // from the restriction level at each replay.
        cache_->AddCustomDraw(draw, extent, false);
        return;
    }
    // Without a cache the draw serves once and is freed on return. A fill of 0xFF000000 together
    // with a real hatch means hatching only, so what lies beneath shows through.
    std::unique_ptr<ColorFillCustomDraw> local(draw);
    JustColorFill(*local, SyVars::DRAW_SAG, hatch, fill == 0xFF000000u && hatch != 0xFF000000u);
}

void DrawOGL::JustColorFill(const PolygonList& polygons, COLORREF colour, double z) {
    if (polygons.empty() || polygons.front().Count() == 0) return;
    OglApi& gl = Gl();
    gl.PushAttrib(GL_CURRENT_BIT);
    // 0xFF000000 is no real colour here but asks for the area cleaning colour.
    SetColor(colour == 0xFF000000u ? GetColorForAreaCleaning() : colour);
    // GL_POLYGON is only defined for convex shapes, so concave outlines and outlines with holes go
    // through the tessellator.
    if (polygons.size() == 1 && polygons.front().IsConvex()) {
        gl.PushMatrix();
        gl.Translatef(0, 0, float(z));
        gl.Begin(GL_POLYGON);
        for (const auto& p : polygons.front().Points()) gl.Vertex2f(float(p.x), float(p.y));
        gl.End();
        gl.PopMatrix();
    } else {
        Tessellate(polygons, nullptr);
    }
    gl.PopAttrib();
}

// Paints x, y pairs as triangles, first solid and then, if a hatch is given, again through the
// checkerboard. Twelve floats are 6 vertices, or two triangles. With noFill set and hatch
// 0xFF000000 nothing is drawn.
void DrawOGL::JustJustColorFill(const std::vector<float>& triangles, COLORREF fill, COLORREF hatch, bool noFill) {
    if (triangles.size() < 2) return;
    OglApi& gl = Gl();
    // Saving the enable bits is what switches the stipple off again at the end.
    gl.PushAttrib(GL_ENABLE_BIT);
    PushVertexArray();
    const unsigned count = unsigned(triangles.size() / 2);
    if (!noFill) {
        SetColor(fill == 0xFF000000u ? tool_.GetBkgColor() : fill);
        DrawVertexArray2f(GL_TRIANGLES, triangles.data(), count);
    }
    if (hatch != 0xFF000000u) {
        SetColor(hatch);
        gl.PolygonStipple(halftone());
        gl.Enable(GL_POLYGON_STIPPLE);
        DrawVertexArray2f(GL_TRIANGLES, triangles.data(), count);
    }
    PopVertexArray();
    gl.PopAttrib();
}

void DrawOGL::JustColorFill(ColorFillCustomDraw& draw, double tolerance, COLORREF hatch, bool noFill) {
    if (draw.region && needsNewPolygons(draw.polygons, draw.reapproximate, tolerance)) {
        // The polygons are made finer than asked by this factor: tolerance 0.1 with factor 2
        // computes at 0.05. A factor of zero or less counts as 1.
        const double coef = tool_.GetCoefPolygon();
        regionPolygons(*draw.region, tolerance / (coef > 0 ? coef : 1.0), draw.polygons);
        // The stored tolerance is the one asked for, so that the same scale does not approximate again.
        for (QgPolygon& p : draw.polygons) p.SetTolerance(tolerance);
        Tessellate(draw.polygons, &draw.triangles);
    }
    const COLORREF penColour = draw.pen ? draw.pen->color : 0xFF000000u;
    if (noFill) {
        JustJustColorFill(draw.triangles, penColour, hatch, true);
        return;
    }
    // In border-only mode a highlighted fill keeps its own colour, and its outline is drawn with
    // the current pen in place of the hatch.
    if (bool(GetEnvDrawOpt().editFillingOnlyAsBorder) && hatch != 0xFF000000u) {
        JustJustColorFill(draw.triangles, penColour, 0xFF000000u, false);
        tool_.WantObjectPen(tool_.GetCurrentPen());
        for (const QgPolygon& p : draw.polygons) DrawPolyline(p);
        return;
    }
    // A fill without a colour of its own takes no hatch unless its cache is a single colour fill.
    if (penColour == 0xFF000000u && draw.owner && !draw.owner->IsSingleColorFill()) hatch = 0xFF000000u;
    JustJustColorFill(draw.triangles, penColour, hatch, false);
}

void DrawOGL::DrawTexture(float x, float y, float z, float angle, unsigned texture, const FRect& tile,
                          const QgRegion* clip, COLORREF colour) {
    QgRect box;
    // A rotated tile needs the bounds of its turned corners: 10 wide and 4 high becomes 4 wide and
    // 10 high at a right angle. The tile is relative to (x, y), so it is rotated about zero first
    // and moved afterwards.
    if (std::fabs(angle) > outside::quetra::Geom::AngleEps) {
        QgPolygon corners;
        corners.AddPoint(tile.left, tile.bottom);
        corners.AddPoint(tile.right, tile.bottom);
        corners.AddPoint(tile.right, tile.top);
        corners.AddPoint(tile.left, tile.top);
        corners.Rotate(outside::quetra::QgCartPoint(0, 0), angle);
        corners.Move(x, y);
        box = corners.GetRect();
    } else {
        box.Include(tile.left + x, tile.top + y);
        box.Include(tile.right + x, tile.bottom + y);
    }
    const FRect extent(float(box.xmin), float(box.ymin), float(box.xmax), float(box.ymax));
    if (cache_) {
        // Recording takes the texture from CurrentOglTexture, not from the name passed in, so that
        // pointer must be set before the call. The draw adds its own reference to it.
        auto* draw = new BmpCustomDraw(CurrentOglTexture(), x, y, angle, tile, extent, clip ? CopyRegion(*clip) : nullptr);
        cache_->AddCustomDraw(draw, box, true);
        return;
    }
    Gl().PushMatrix();
    Gl().Translatef(0, 0, z);
    PolygonList polygons;
    if (clip) regionPolygons(*clip, SyVars::DRAW_SAG, polygons);
    JustJustDrawTexture(x, y, angle, texture, tile, clip ? &polygons : nullptr, nullptr, extent, colour);
    Gl().PopMatrix();
}

// Draws one textured tile, clipped if asked, around (x, y) with the angle in radians. The clip may
// come as polygons or as ready triangles; non-empty triangles are preferred. Every push and
// texture level entered here is undone in reverse order before returning.
void DrawOGL::JustJustDrawTexture(float x, float y, float angle, unsigned texture, const FRect& tile,
                                  const PolygonList* clip, const std::vector<float>* clipTriangles, const FRect&,
                                  COLORREF colour) {
    if (!context_) return;
    OglApi& gl = Gl();
    context_->EnterTextureLevel();
    gl.PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // A logic operation left on by SetROP2 would combine the image with the background and
    // override blending.
    gl.Disable(GL_COLOR_LOGIC_OP);
    gl.Enable(GL_TEXTURE_2D);
    context_->BindTexture(texture);
    // Only tiles up to four times min_image_size in both directions count as small; they are
    // tinted and sampled differently below.
    const float limit = float(4 * GrDraw::min_image_size);
    const bool small = tile.right - tile.left <= limit && tile.bottom - tile.top <= limit;
    bool colourUnused = colour != 0xFF000000u;
    // A small tile takes the highlight colour through the texture environment. A larger one keeps
    // its own colours and gets the highlight as a checkerboard on top, which colourUnused
    // remembers.
    if (colour != 0xFF000000u && small) {
        SetColor(colour);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
        colourUnused = false;
    } else {
        SetColor(0);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    const bool clipping = (clipTriangles && !clipTriangles->empty()) || clip;
    if (clipping) {
        // Clipping uses the depth buffer: the clip shape is drawn with colour writes off, leaving
        // only its depth. The tile then passes only where the depth is equal, that is inside the
        // shape. Both must lie at the same z, so no z shift may come between them.
        gl.PushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.DepthMask(GL_TRUE);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        if (clipTriangles && !clipTriangles->empty()) {
            PushVertexArray();
            DrawVertexArray2f(GL_TRIANGLES, clipTriangles->data(), unsigned(clipTriangles->size() / 2));
            PopVertexArray();
        } else {
            Tessellate(*clip, nullptr);
        }
        gl.DepthFunc(GL_EQUAL);
        gl.DepthMask(GL_FALSE);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Blending is set after the clip pass, so that transparent texels leave the background
    // visible.
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Enable(GL_BLEND);
    float t = 1.0f;
    // Small tiles are sampled without smoothing and placed on whole coordinates, for example x =
    // 10.4 goes to 10.
    if (small) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        t = 1.001f;
        x = std::round(x);
        y = std::round(y);
    }
    gl.PushMatrix();
    gl.Translatef(x, y, 0);
    gl.Rotatef(float(angle * 180.0 / M_PI), 0, 0, 1);
    auto quad = [&](bool textured) {
        gl.Begin(GL_QUADS);
        if (textured) gl.TexCoord2f(0, 0);
        gl.Vertex2f(tile.left, tile.bottom);
        if (textured) gl.TexCoord2f(t, 0);
        gl.Vertex2f(tile.right, tile.bottom);
        if (textured) gl.TexCoord2f(t, t);
        gl.Vertex2f(tile.right, tile.top);
        if (textured) gl.TexCoord2f(0, t);
        gl.Vertex2f(tile.left, tile.top);
        gl.End();
    };
    quad(true);
    // The same quad is drawn again untextured through the checkerboard. It is still inside the
    // clip, as the depth state has not been popped yet.
    if (colourUnused) {
        gl.Disable(GL_TEXTURE_2D);
        gl.Disable(GL_BLEND);
        SetColor(colour);
        gl.PolygonStipple(halftone());
        gl.Enable(GL_POLYGON_STIPPLE);
        quad(false);
    }
    gl.PopMatrix();
    // This pops the depth and colour state pushed last; the enable and current bits below were
    // pushed before it.
    if (clipping) gl.PopAttrib();
    context_->BindTexture(0);
    gl.PopAttrib();
    context_->LeaveTextureLevel();
}

void DrawOGL::JustDrawTexture(BmpCustomDraw& draw, COLORREF colour, double tolerance) {
    // Without a frustum there is no matrix to judge the tile's size by, and without a texture
    // nothing to show.
    if (!frustum_ || !draw.texture) return;
    const OglMatrix& m = frustum_->ModelView();
    if ((draw.tile.right - draw.tile.left) * m[0] < GrDraw::min_image_size &&
        (draw.tile.bottom - draw.tile.top) * m[5] < GrDraw::min_image_size)
        return;
    // Clip polygons and their triangles are kept in the draw and made again only for a finer
    // tolerance, as for colour fills.
    if (draw.clip && needsNewPolygons(draw.polygons, draw.reapproximate, tolerance)) {
        const double coef = tool_.GetCoefPolygon();
        regionPolygons(*draw.clip, tolerance / (coef > 0 ? coef : 1.0), draw.polygons);
        for (QgPolygon& p : draw.polygons) p.SetTolerance(tolerance);
        draw.triangles.clear();
        Tessellate(draw.polygons, &draw.triangles);
    }
    JustJustDrawTexture(draw.px, draw.py, draw.angle, draw.texture->Name(), draw.tile, nullptr,
                        draw.triangles.empty() ? nullptr : &draw.triangles, draw.extent, colour);
    const GrDraw::Restrictions level = tool_.RestrictionLevel();
    // The outline replaces the tint for selected or chosen objects in border-only mode. It follows
    // the clip polygons, so a draw without a clip gets none.
    if (draw.IsDrawOutline() && (level == GrDraw::RestrictSelect || level == GrDraw::RestrictChoose)) {
        tool_.WantObjectPen(tool_.GetCurrentPen());
        for (const QgPolygon& p : draw.polygons) DrawPolyline(p);
    }
}

GrDrawCache* DrawOGL::SetCurrentCache(GrDrawCache* cache) {
    // Ending the old cache trims its spare memory; passing null returns to direct drawing.
    if (cache_) cache_->EndCache();
    cache_ = cache;
    return cache_;
}

void DrawOGL::AddCustomDraw(CacheCustomDraw* draw, const QgRect& extent) {
    if (cache_)
        cache_->AddCustomDraw(draw, extent, false);
    else
        delete draw;
}

void DrawOGL::DrawCache(const GrDrawCache& cache, double scale, double x, double y, double angle, bool pens) {
    OglApi& gl = Gl();
    gl.PushMatrix();
    // Scaling comes first, so the offset is divided by the scale to come out unscaled: with scale
    // 2 and x = 10 the shift is 5, doubled back to 10.
    gl.Scalef(float(scale), float(scale), 1);
    gl.Translatef(float(x / scale), float(y / scale), 0);
    gl.Rotatef(float(angle), 0, 0, 1);
    DrawGeomPrimitives(cache, 1.0, 0, 0, pens, nullptr);
    gl.PopMatrix();
}

// Draws the recorded lines pen by pen, then the custom draws in recording order. With pens false
// the current pen is left alone, which lets SymbolCustomDraw show a shared image in its own pen.
void DrawOGL::DrawGeomPrimitives(const GrDrawCache& cache, double scale, double x, double y, bool pens,
                                 const DrawCacheData* data) {
    PushVertexArray();
    for (auto [it, end] = cache.GetPenVertices(); it != end; ++it) {
        if (it->second.size() < 2) continue;
        if (pens) tool_.WantObjectPen(it->first.color, it->first.width, it->first.style);
        DrawVertexArray2f(GL_LINES, it->second.data(), unsigned(it->second.size() / 2));
    }
    PopVertexArray();
    for (const auto& draw : cache.CustomDraws()) draw->CustomDraw(tool_, *this, scale, x, y, data);
}

void DrawOGL::BeginDrawCache(const GrDrawCache& cache, bool& restricted, double scale, double x, double y,
                             const DrawCacheData& data) {
    if (!context_) return;
    context_->PushMatrix();
    // The cache's own matrix leads from its local coordinates back to the drawing and is followed
    // by the placement in data. With only one of them present, that one is used alone.
    const QgMatrix* own = cache.GetMatrixFromCS();
    if (own && data.matrix) {
        const QgMatrix product = *own * *data.matrix;
        SetLocalCS(&product, x, y, scale, data.z);
    } else {
        SetLocalCS(own ? own : data.matrix, x, y, scale, data.z);
    }
    tool_.SetZCoord(data.z);
    // Remembers whether a restriction was really entered, so that EndDrawCache leaves one only in
    // that case.
    restricted = false;
    if (data.flags & 1u) {
        context_->Translate(0, 0, 1);
        restricted = tool_.SelectRestriction();
    }
}

void DrawOGL::EndDrawCache(bool restricted) {
    if (restricted) tool_.DownRestriction();
    if (context_) context_->PopMatrix();
}

// Replays one cache in a fixed order: cleaning area, lines and custom draws, colour fills, then
// texture draws, which include texts. The cleaning area has to come first or it would cover the
// object's own lines.
void DrawOGL::DrawCache(const GrDrawCache& cache, double scale, double x, double y, const DrawCacheData& data) {
    if (!context_) return;
    bool restricted = false;
    BeginDrawCache(cache, restricted, scale, x, y, data);
    const COLORREF strict = tool_.GetStrictColor();
    if (!cache.CleaningArea().empty()) JustJustColorFill(cache.CleaningArea(), GetWorkWindowColor(), 0xFF000000u, false);
    DrawGeomPrimitives(cache, scale, x, y, true, &data);
    // A strict colour, when set, overrides each recorded fill colour.
    for (auto [it, end] = cache.GetColorFills(); it != end; ++it)
        JustJustColorFill(it->second, strict != 0xFF000000u ? strict : it->first, 0xFF000000u, false);
    context_->EnterTextureLevel();
    for (const auto& draw : cache.TextureDraws()) draw->CustomDraw(tool_, *this, scale, x, y, &data);
    context_->LeaveTextureLevel();
    EndDrawCache(restricted);
}

void DrawOGL::DrawCache(const std::vector<std::pair<DrawCacheData, const GrDrawCache*>>& list, double scale,
                        double x, double y) {
    if (!context_ || !frustum_) return;
    context_->PushMatrix();
    // Inside a view replay BeginDrawViewFromCache has already set the matrix and refreshed the
    // frustum, so both are skipped here.
    if (!viewFromCache_) {
        SetLocalCS(nullptr, x, y, scale, 0);
        frustum_->Refresh();
    }
    context_->EnterTextureLevel();
    PushVertexArray();
    for (const auto& [data, cache] : list) {
        if (!cache) continue;
        QgRect extent = cache->GetGabarit();
        if (extent.IsEmpty()) continue;
        // The extent is brought into the placement of data before it is tested; testing it
        // unplaced could drop visible objects.
        if (data.matrix) extent.Transform(*data.matrix);
        const double eps = outside::quetra::Geom::LengthEps;
        // An extent that is practically a point skips the size and visibility tests and is drawn
        // in full.
        if (!(extent.xmax - extent.xmin < eps && extent.ymax - extent.ymin < eps)) {
            if (frustum_->IsRejected(float(extent.xmin), float(extent.ymin), float(extent.xmax), float(extent.ymax)))
                continue;
            if (frustum_->IsTiny(float(extent.xmin), float(extent.ymin), float(extent.xmax), float(extent.ymax), 2.0f)) {
                Gl().Begin(GL_POINTS);
                Gl().Vertex3f(0, 0, 0);
                Gl().End();
                continue;
            }
        }
        // Transparent caches are held back until everything opaque is drawn, as blending needs the
        // background in place. The strict colour is stored in the cache because the tool's may
        // have changed by then.
        if (viewFromCache_ && cache->IsAlphaPresent()) {
            const_cast<GrDrawCache*>(cache)->SetStrictColor(tool_.GetStrictColor());
            deferred_.emplace_back(&data, cache);
            continue;
        }
        DrawCache(*cache, scale, x, y, data);
    }
    PopVertexArray();
    context_->LeaveTextureLevel();
    context_->PopMatrix();
    // The matrix was just popped, so the frustum is brought back in line with it.
    if (!viewFromCache_) frustum_->Refresh();
}

void DrawOGL::BeginDrawViewFromCache(double scale, double x, double y) {
    if (!context_ || !frustum_) return;
    viewFromCache_ = true;
    context_->PushMatrix();
    SetLocalCS(nullptr, x, y, scale, 0);
    frustum_->Refresh();
    context_->EnterTextureLevel();
}

void DrawOGL::EndDrawViewFromCache(double scale, double x, double y) {
    if (!context_ || !frustum_) return;
    viewFromCache_ = false;
    // Lower z is drawn first, so higher transparent objects blend over it. The stable sort keeps
    // the list's order for equal z: z values 2, 1, 1 replay as second, third, first.
    std::stable_sort(deferred_.begin(), deferred_.end(),
                     [](const auto& a, const auto& b) { return a.first->z < b.first->z; });
    for (const auto& [data, cache] : deferred_) {
        tool_.WantStrictColor(cache->GetStrictColor(), ColorConvertObject);
        DrawCache(*cache, scale, x, y, *data);
        // Clears the colour lent to the cache for this view, so that it does not stay behind.
        const_cast<GrDrawCache*>(cache)->SetStrictColor(0xFF000000u);
    }
    deferred_.clear();
    ClearDepth();
    context_->LeaveTextureLevel();
    context_->PopMatrix();
    // Comes after the pop, so that the frustum matches the restored matrix.
    frustum_->Refresh();
}

} // namespace ornil2
