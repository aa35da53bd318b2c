#pragma once
// What a drawing tool drew for one object of the host, recorded so that the OpenGL back end can draw
// it again many times under a placement without computing its geometry: line segments grouped by
// pen, triangles grouped by colour, a cleaning area, and custom draws (objects whose look depends on
// the scale or on the tool's state: symbols, texts, curves with line styles, auxiliary lines, region
// fills, texture tiles). The content is kept in a local coordinate system with the extent of all of
// it. GrSingleCache and GrDoubleCache hold one or two caches for an object.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ornil2/drawing/GrDraw.h"
#include "ornil2/drawing/GrFilter.h"
#include "ornil2/drawing/ogl/OglContext.h"
#include "ornil2/drawing/styles/WsStyle.h"

namespace ornil2 {

class DrawOGL;
class OglFont;
class WsStyleDefinitionContainer;

// Colour, width in pixels, pen style; ordered by colour, then style, then width.
struct PenState {
    COLORREF color = 0;
    std::uint8_t width = 1;
    std::uint8_t style = 0;
    friend bool operator<(const PenState& a, const PenState& b) {
        if (a.color != b.color) return a.color < b.color;
        if (a.style != b.style) return a.style < b.style;
        return a.width < b.width;
    }
    friend bool operator==(const PenState&, const PenState&) = default;
};

// The host's placement of one cached object: the matrix (may be null), its depth and its flags
// (bit 0: marked, drawn raised and in the select colour).
struct DrawCacheData {
    const outside::quetra::QgMatrix* matrix = nullptr;
    float z = 0;
    std::uint32_t flags = 0;
};

// Object types of the host the cache reads.
constexpr MdeObjectType kColorFillObject = 14;
constexpr MdeObjectType kRasterObject = 39;
constexpr MdeObjectType kDashInnerCache = 63;

class CacheCustomDraw {
public:
    virtual ~CacheCustomDraw() = default;
    virtual void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                            const DrawCacheData* data) = 0;
    virtual void TranslateInCurLocaCS(const outside::quetra::QgMatrix&) {}
    virtual bool IsAlphaPresent() const { return false; }

    std::unique_ptr<PenState> pen;
    GrDrawCache* owner = nullptr;

protected:
    void wantPen(GrDraw& tool) const;
};

class GrDrawCache {
public:
    using QgMatrix = outside::quetra::QgMatrix;
    using QgRect = outside::quetra::QgRect;
    using QgCartPoint = outside::quetra::QgCartPoint;
    using PenGroups = std::map<PenState, std::vector<float>>;
    using ColorFills = std::map<std::uint32_t, std::vector<float>>;

    explicit GrDrawCache(MdeObjectType type = 0, bool single = false, const void* object = nullptr);
    ~GrDrawCache();
    GrDrawCache(const GrDrawCache&) = delete;
    GrDrawCache& operator=(const GrDrawCache&) = delete;

    // ---- recording
    void SetLocalCS(const QgCartPoint& origin, double angle);
    void SetCurrentVertexPenArray(const PenState* pen);
    void GoUp(const double& x, const double& y);
    void GoDn(const double& x, const double& y) { GoUp(x, y); }
    void AddColorFill(std::vector<float>& triangles, COLORREF colour, const QgRect& extent);
    // The cache takes the custom draw.
    void AddCustomDraw(CacheCustomDraw* draw, const QgRect& extent, bool texture);
    void EndCache();
    void SetCacheEmpty();

    // ---- content
    std::pair<PenGroups::const_iterator, PenGroups::const_iterator> GetPenVertices() const {
        return {pens_.begin(), pens_.end()};
    }
    std::pair<ColorFills::const_iterator, ColorFills::const_iterator> GetColorFills() const {
        return {fills_.begin(), fills_.end()};
    }
    const std::vector<float>& CleaningArea() const { return cleaning_; }
    const std::vector<std::unique_ptr<CacheCustomDraw>>& CustomDraws() const { return custom_; }
    const std::vector<std::unique_ptr<CacheCustomDraw>>& TextureDraws() const { return textures_; }
    bool IsAlphaPresent() const { return alpha_; }
    bool IsSingleColorFill() const { return single_ && type_ == kColorFillObject; }
    void SetSingleObject(bool single) { single_ = single; }
    MdeObjectType GetObjType() const { return type_; }
    const QgRect& GetGabarit() const { return extent_; }
    const QgMatrix* GetMatrixFromCS() const { return fromLocal_.get(); }
    bool IsCacheEmpty() const { return extent_.IsEmpty(); }
    void SetStrictColor(COLORREF colour) { strict_ = colour; }
    COLORREF GetStrictColor() const { return strict_; }

private:
    std::unique_ptr<QgMatrix> intoLocal_;
    std::unique_ptr<QgMatrix> fromLocal_;
    PenGroups pens_;
    std::vector<float>* vertices_ = nullptr;
    ColorFills fills_;
    QgRect extent_;
    bool single_;
    MdeObjectType type_;
    COLORREF strict_ = 0xFF000000u;
    std::vector<float> cleaning_;
    std::vector<std::unique_ptr<CacheCustomDraw>> custom_;
    std::vector<std::unique_ptr<CacheCustomDraw>> textures_;
    bool alpha_ = false;
};

// ---- custom draws

class SymbolCustomDraw : public CacheCustomDraw {
public:
    SymbolCustomDraw(WsStyleId style, const outside::quetra::QgCartPoint& position,
                     const outside::quetra::QgDirection* direction, const PenState& pen);
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;
    void TranslateInCurLocaCS(const outside::quetra::QgMatrix& m) override;

    WsStyleId style;
    float px, py;
    double dx, dy;
};

class TextCustomDraw : public CacheCustomDraw {
public:
    TextCustomDraw(OglFont* font, const char16_t* text, COLORREF colour, float x, float y, const float box[4]);
    ~TextCustomDraw() override;
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;
    void TranslateInCurLocaCS(const outside::quetra::QgMatrix& m) override;
    bool IsAlphaPresent() const override { return true; }

    OglFont* font;
    std::u16string text;
    COLORREF colour;
    float px, py;
    outside::quetra::QgRect box;  // xmin left, ymin bottom, xmax right, ymax top
};

class CurveCustomDraw : public CacheCustomDraw {
public:
    CurveCustomDraw(const outside::quetra::QgCurve& curve, const WsStyleId& style, const PenState& pen);
    ~CurveCustomDraw() override;
    void TranslateInCurLocaCS(const outside::quetra::QgMatrix& m) override;
    // The approximation for the scale; true when it was made again.
    bool Approximate(GrDraw& tool, double scale);

    outside::quetra::QgCurve* curve;
    WsStyleId style;
    WsStyleDefinitionContainer* localStyles;
    outside::quetra::QgPolygon polygon;
};

class ContCurveCustomDraw : public CurveCustomDraw {
public:
    using CurveCustomDraw::CurveCustomDraw;
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;
};

class DashCurveCustomDraw : public CurveCustomDraw {
public:
    DashCurveCustomDraw(const outside::quetra::QgCurve& curve, const WsStyleId& style, const PenState& pen);
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;
    void TranslateInCurLocaCS(const outside::quetra::QgMatrix& m) override;

    GrDrawCache inner{kDashInnerCache, false};
    int builds = 0;  // how often the dashes were drawn into the inner cache
};

class AuxLineCustomDraw : public CacheCustomDraw {
public:
    AuxLineCustomDraw(outside::quetra::QgLine* line, const PenState& pen, bool flag);
    ~AuxLineCustomDraw() override;
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;

    outside::quetra::QgLine* line;
    bool flag;
};

class ColorFillCustomDraw : public CacheCustomDraw {
public:
    // Takes the region.
    ColorFillCustomDraw(outside::quetra::QgRegion* region, COLORREF fill);
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;
    void TranslateInCurLocaCS(const outside::quetra::QgMatrix& m) override;

    std::unique_ptr<outside::quetra::QgRegion> region;
    std::vector<outside::quetra::QgPolygon> polygons;
    std::vector<float> triangles;
    bool reapproximate;
};

class BmpCustomDraw : public CacheCustomDraw {
public:
    // Takes the clip region (may be null); one reference to the texture.
    BmpCustomDraw(OglTexId* texture, float x, float y, float angle, const FRect& tile, const FRect& extent,
                  outside::quetra::QgRegion* clip);
    ~BmpCustomDraw() override;
    void CustomDraw(GrDraw& tool, DrawOGL& ogl, double scale, const double& x, const double& y,
                    const DrawCacheData* data) override;
    void TranslateInCurLocaCS(const outside::quetra::QgMatrix& m) override;
    bool IsAlphaPresent() const override { return true; }
    bool IsDrawOutline() const;

    OglTexId* texture;
    float px, py, angle;
    FRect tile, extent;
    std::vector<float> triangles;
    std::vector<outside::quetra::QgPolygon> polygons;
    std::unique_ptr<outside::quetra::QgRegion> clip;
    bool reapproximate;
};

// A copy of a region (its contours duplicated).
outside::quetra::QgRegion* CopyRegion(const outside::quetra::QgRegion& region);
void TransformRegion(outside::quetra::QgRegion& region, const outside::quetra::QgMatrix& m);

// ---- holders

class GrCache {
public:
    using Entry = std::pair<float, GrDrawCache*>;
    virtual ~GrCache();
    virtual GrDrawCache* GetDrawCache() = 0;
    virtual void SelectCache(int mode) = 0;
    virtual bool IsEmpty() = 0;
    virtual void SetEmpty() = 0;
    virtual void SetTag(float tag) = 0;
    virtual float GetTag() = 0;
    std::vector<Entry>& GetEntries() { return entries_; }
    virtual void SetSingleObject(bool) {}

protected:
    std::vector<Entry> entries_;
};

class GrSingleCache : public GrCache {
public:
    GrSingleCache(MdeObjectType type, bool single);
    GrDrawCache* GetDrawCache() override { return entries_[0].second; }
    void SelectCache(int) override {}
    bool IsEmpty() override { return entries_[0].second->IsCacheEmpty(); }
    void SetEmpty() override { entries_[0].second->SetCacheEmpty(); }
    void SetTag(float tag) override { entries_[0].first = tag; }
    float GetTag() override { return entries_[0].first; }
    void SetSingleObject(bool single) override { entries_[0].second->SetSingleObject(single); }
};

class GrDoubleCache : public GrCache {
public:
    explicit GrDoubleCache(MdeObjectType type);
    GrDrawCache* GetDrawCache() override { return entries_[current_].second; }
    void SelectCache(int mode) override { current_ = mode == 2 ? 1 : 0; }
    bool IsEmpty() override { return entries_[0].second->IsCacheEmpty() && entries_[1].second->IsCacheEmpty(); }
    void SetEmpty() override {
        entries_[0].second->SetCacheEmpty();
        entries_[1].second->SetCacheEmpty();
    }
    void SetTag(float tag) override { entries_[current_].first = tag; }
    float GetTag() override { return entries_[current_].first; }

private:
    std::size_t current_ = 0;
};

// The caller owns the holder.
GrCache& CreateSingleGrCache(MdeObjectType type, bool single, const void* object);
GrCache& CreateDoubleGrCache(MdeObjectType type, const void* object);

// One texture name of a tool's context for auxiliary images.
class AuxTextureOGL : public AuxTexture {
public:
    explicit AuxTextureOGL(GrDraw* owner);
    bool IsContextData() const override { return name_ != 0; }
    void FlushContextData() override;
    unsigned GetTexture() override { return name_; }
    GrDraw* GetOwnerTool() override { return owner_; }

private:
    GrDraw* owner_;
    GLuint name_ = 0;
};

// The raster tool makes no texture.
AuxTexture* NewAuxTextureGDI(GrDraw& tool);
AuxTexture* NewAuxTextureOGL(GrDraw& tool);

// The texture tile being rendered by a bitmap drawer (recorded by DrawTexture into a cache).
OglTexId*& CurrentOglTexture();

} // namespace ornil2
