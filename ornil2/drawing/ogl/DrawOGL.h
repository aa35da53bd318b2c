/*
 * Declares the back end that either sends geometry to OpenGL at once or, while a draw cache is
 * set, hands it to that cache for later replay. ShowColorFill, DrawTexture and GlTextOut look at
 * cache_ first; the DrawCache overloads play a recorded cache back through the Just methods, which
 * draw immediately. Both ways share the context with its matrix stack, the tessellator and the
 * frustum used to skip what is out of view. A view is replayed between BeginDrawViewFromCache and
 * EndDrawViewFromCache, and transparent caches wait in deferred_ until the second call.
 */
#pragma once
// The OpenGL back end of a drawing tool: a plain class that the host's OpenGL tool (a GrDraw of its
// own) creates once, forwards its operations to, and answers the calls made back through GrDraw.
// It keeps the context with its shadow state, draws lines, rectangles, texts and bitmaps, and (while
// a draw cache is set) records into the cache instead of drawing.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ornil2/drawing/GrDraw.h"
#include "ornil2/drawing/ogl/OglContext.h"

namespace ornil2 {

class GrDrawCache;
struct DrawCacheData;
class OglFontCache;
class OglFont;
class OglTexFont;
class ColorFillCustomDraw;
class BmpCustomDraw;
class CacheCustomDraw;

// Not copyable, because it holds raw pointers and counted fonts that two copies would both
// release.
class DrawOGL {
public:
    using QgCartPoint = outside::quetra::QgCartPoint;
    using QgPolygon = outside::quetra::QgPolygon;
    using QgRegion = outside::quetra::QgRegion;
    using QgRect = outside::quetra::QgRect;
    using QgMatrix = outside::quetra::QgMatrix;
    using PolygonList = std::vector<QgPolygon>;

    DrawOGL(GrDraw& tool, bool accelerated);
    ~DrawOGL();
    DrawOGL(const DrawOGL&) = delete;
    DrawOGL& operator=(const DrawOGL&) = delete;

    // ---- context and frame
    bool Create(GDC* dc, bool window);
    void Destroy();
    void ShareData(const DrawOGL&) {}
    void SetDrawDC(GDC* dc);
    bool ApplyPalette();
    void MakeCurrentDraw() const;
    bool IsCurrentDraw() const;
    void BeginDraw(bool front);
    void EndDraw();
    // Updates nest and only the outermost pair reports true: two begins return true, false while
    // the count goes 0, 1, 2, and their two ends return false, true. Every begin needs exactly one
    // end.
    bool BeginUpdate() { return updates_++ == 0; }
    bool EndUpdate() { return updates_-- == 1; }
    bool IsUpdateNow() const { return updates_ > 0; }
    void Flush() const;
    void SaveContext();
    void RestoreContext();
    unsigned short GetOglVersion() const { return version_; }
    bool IsAccelerated() const { return accelerated_; }
    bool IsDoubleBuffered() const { return doubleBuffered_; }
    // The driver description appended to out, cut to outSize characters with its terminator.
    bool GetOglInfo(char16_t* out, std::size_t outSize) const;
    OglContext* GetContext() const { return context_; }
    GrDraw& Tool() const { return tool_; }

    // ---- viewport and matrices
    void SetViewport(const Viewport& viewport);
    void GetViewport(Viewport& viewport) const;
    void GetClipBox(Viewport& box) const;
    void InitMatrix();
    void StartDrawInLocalCS(const QgCartPoint& origin, double angle);
    void EndDrawInLocalCS() {}
    void DepthTest(bool enable, bool write);
    void ClearDepth();
    OglFrustum* Frustum() const { return frustum_.get(); }

    // ---- state
    void SetBkgColor(COLORREF colour);
    void SetColor(COLORREF colour) const;
    // Only stores the colour, with no OpenGL call; GlTextOut applies it or records it with the
    // text. The previous colour is returned so that the caller can put it back.
    COLORREF SetTextColor(COLORREF colour) {
        const COLORREF previous = textColor_;
        textColor_ = colour;
        return previous;
    }
    void SetLineWidth(unsigned pixels);
    void SetLineStyle(unsigned style);
    void GlWantPen(const DCPen& pen);
    void SetROP2(GrDraw::enLogicOp op);
    GrDraw::enLogicOp GetROP2() const;

    // ---- output
    void GoUp(double x, double y, double z = 0);
    void GoDn(double x, double y, double z = 0);
    void DrawRect(float x, float y, float z, float width, float height);
    void DrawPolyline(const QgPolygon& polygon) const;
    void DrawBitmap(HBITMAP bitmap, int x, int y, const RECT& dst, const RECT& src, double angle);

    // ---- fills, textures and caches
    void ShowColorFill(const QgPolygon& polygon, COLORREF colour);
    void ShowColorFill(const QgRegion& region, COLORREF fill, COLORREF hatch);
    // The draw is taken non-const because its polygons and triangles are computed here on demand
    // and kept in it for the next replay.
    void JustColorFill(ColorFillCustomDraw& draw, double tolerance, COLORREF hatch, bool noFill);
    void DrawTexture(float x, float y, float z, float angle, unsigned texture, const FRect& tile,
                     const QgRegion* clip, COLORREF colour);
    void JustDrawTexture(BmpCustomDraw& draw, COLORREF colour, double tolerance);
    // Returns the cache just set, not the previous one, so a caller that wants to restore must
    // read GetCurrentCache first.
    GrDrawCache* SetCurrentCache(GrDrawCache* cache);
    GrDrawCache* GetCurrentCache() const { return cache_; }
    bool IsCalcCacheNow() const { return cache_ != nullptr; }
    // Takes over the draw: it goes to the current cache, or is deleted when there is none.
    void AddCustomDraw(CacheCustomDraw* draw, const QgRect& extent);
    // The angle here is in degrees, unlike DrawTexture, which takes radians.
    void DrawCache(const GrDrawCache& cache, double scale, double x, double y, double angle, bool pens);
    void DrawGeomPrimitives(const GrDrawCache& cache, double scale, double x, double y, bool pens,
                            const DrawCacheData* data);
    void DrawCache(const GrDrawCache& cache, double scale, double x, double y, const DrawCacheData& data);
    void DrawCache(const std::vector<std::pair<DrawCacheData, const GrDrawCache*>>& list, double scale, double x,
                   double y);
    // Must be paired with EndDrawViewFromCache, since matrices and texture levels pushed here are
    // popped there.
    void BeginDrawViewFromCache(double scale, double x, double y);
    void EndDrawViewFromCache(double scale, double x, double y);
    // The polygons tessellated into triangles (x, y pairs) appended to out, or drawn at once when out is null.
    void Tessellate(const PolygonList& polygons, std::vector<float>* out) const;

    // ---- bitmaps (the drawers made are listed until released)
    BitmapDrawer* CreateBitmapDrawer();
    void ReleaseContextData(ContextData& data);
    unsigned BitmapTexture() const { return bitmapTexture_; }

    // ---- texts
    void GlSetFont(HFONT font);
    void RemoveFont(HFONT font);
    void GlTextOut(float x, float y, float z, const char16_t* text);
    void JustTextOut(const OglFont& font, const char16_t* text, float x, float y, float z,
                     const Rect_<float>& box) const;
    void GuiTextOut(int x, int y, const char16_t* text, COLORREF colour, HFONT font);
    OglFontCache* FontMap() const { return fontMap_.get(); }

    void DrawVertexArray2f(GLenum mode, const float* xy, unsigned count) const;
    // Pushes nest: replaying a list pushes once around all its caches, and DrawGeomPrimitives
    // pushes again inside. Each push needs its own pop.
    void PushVertexArray() const;
    void PopVertexArray() const;

private:
    void InitOGL();
    void SetLocalCS(const QgMatrix* m, double x, double y, double scale, double z);
    void BeginDrawCache(const GrDrawCache& cache, bool& restricted, double scale, double x, double y,
                        const DrawCacheData& data);
    void EndDrawCache(bool restricted);
    void JustColorFill(const PolygonList& polygons, COLORREF colour, double z);
    void JustJustColorFill(const std::vector<float>& triangles, COLORREF fill, COLORREF hatch, bool noFill);
    void JustJustDrawTexture(float x, float y, float angle, unsigned texture, const FRect& tile,
                             const PolygonList* clip, const std::vector<float>* clipTriangles, const FRect& extent,
                             COLORREF colour);

    // Held by reference, so the tool must outlive this object.
    GrDraw& tool_;
    GDC* dc_ = nullptr;
    OglContext* context_ = nullptr;
    HPALETTE palette_ = nullptr;
    unsigned short version_ = 0;
    bool accelerated_;
    double curX_ = 0, curY_ = 0;
    GLuint bitmapTexture_ = 0;
    bool window_ = true;
    bool doubleBuffered_ = false;
    bool front_ = false;
    std::unique_ptr<OglFontCache> fontMap_;
    // Holds one reference, taken in GlSetFont and given back when another font is set.
    OglFont* font_ = nullptr;
    // The handle guiFont_ was made for; GuiTextOut builds a new font only when the handle differs.
    HFONT guiFontHandle_ = nullptr;
    OglTexFont* guiFont_ = nullptr;
    COLORREF textColor_ = 0;
    GLUtesselator* tess_ = nullptr;
    // Non-null means recording. Setting another cache does not delete this one, so its holder
    // stays responsible for it.
    GrDrawCache* cache_ = nullptr;
    // Works from the matrices of its last Refresh, so it has to be refreshed after the view's
    // matrix changes and before extents are tested.
    std::unique_ptr<OglFrustum> frustum_;
    // Points into the list given to DrawCache, which must therefore live until
    // EndDrawViewFromCache.
    std::vector<std::pair<const DrawCacheData*, const GrDrawCache*>> deferred_;
    bool viewFromCache_ = false;
    mutable int vertexArrayDepth_ = 0;
    int updates_ = 0;
    // Non-owning list; ReleaseContextData takes an entry out without deleting it.
    std::vector<BitmapDrawer*> drawers_;
};

} // namespace ornil2
