#pragma once
// Raster data: the pixels of one image kept in the host's raster engine, with rotated and
// colour-converted copies for drawing tools that cannot rotate or recolour by themselves, the form
// kept in documents, and the bitmap drawer of the raster drawing tool, which paints large images in
// blocks.
//
// The raster engine (decoding, encoding, resampling, painting) is the host's: it registers a factory
// with RegCreator_RasterOutput, and every engine object comes from CreateRasterOutput.
#include <memory>

#include "ornil2/drawing/gdi/Dib.h"
#include "ornil2/drawing/gdi/GrDrawGDI.h"

namespace outside::ornil1 {
class reader;
class writer;
}

namespace ornil2 {

// One image in the host's raster engine: part 0 the image, part 1 its mask.
class RasterOutput {
public:
    virtual void Release() = 0;
    // A one-colour image painted in a given colour.
    virtual bool IsMonochrome() const = 0;
    // A 1-bit image whose set pixels are transparent.
    virtual bool IsMaskImage() const = 0;
    virtual long GetMaxColors() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Dots per inch across and down.
    virtual TSize GetResolution() const = 0;
    virtual bool HasMask() const = 0;
    // 1, 4, 8, 24 or 32.
    virtual int GetBitsPixel() const = 0;
    virtual unsigned long GetImageType() const = 0;
    virtual int GetColorsCount() const = 0;
    virtual bool IsEqualRaster(const RasterOutput& other) const = 0;
    virtual bool LoadFile(const char16_t* path, int* error) = 0;
    virtual bool LoadMemory(const void* data, unsigned long length, int, int) = 0;
    // The engine copies the packed bitmap; a null resolution keeps the one it has.
    virtual bool SetDib(HGLOBAL dib, int part, const TSize* resolution) = 0;
    virtual bool SetBitmaps(HBITMAP image, HBITMAP mask) = 0;
    virtual bool SetTDib(const TDib& dib) = 0;
    virtual bool SaveAs(const char16_t* path) = 0;
    // copy false: the engine keeps the block; copy true: the caller frees it (GlobalFree).
    virtual HGLOBAL GetDib(bool copy, int part) = 0;
    // A new bitmap of the part, owned by the caller.
    virtual TDib* CreateTDIB(bool, bool, int part) = 0;
    // Pixels in red, green, blue, alpha order, freed by the caller with delete[].
    virtual std::uint8_t* GetRGBA(COLORREF transparent, int, int) = 0;
    virtual bool Decode(const void* data, unsigned long length, int format, ItDib* out) = 0;
    // The length of the new buffer *out (freed by the caller with delete[]), 0 or less on failure.
    virtual int Encode(const ItDib& dib, int format, unsigned char** out, int) = 0;
    // A new engine object of the image resampled (mode 1 fast, 2 fine), released by the caller.
    virtual RasterOutput* Resample(int width, int height, unsigned char mode, int) = 0;
    virtual const std::uint8_t* GetBits() const = 0;
    virtual const RGBQUAD* GetPalette() const = 0;
    // True when the file states a resolution, which is stored.
    virtual bool ReadFileResolution(const char16_t* path, TSize* resolution) = 0;
    // The image, or its part falling in `part`, stretched to `whole` on the tool's context or on dc.
    virtual bool Paint(GrDraw* tool, GDC* dc, double angle, const RECT& whole, const RECT* part,
                       COLORREF transparent) const = 0;
    virtual bool PaintMonochrome(GrDraw* tool, double angle, const RECT& whole, const RECT* part,
                                 COLORREF colour) const = 0;

protected:
    virtual ~RasterOutput() = default;
};

using RasterOutputCreator = RasterOutput* (*)();
void RegCreator_RasterOutput(RasterOutputCreator creator);
// Null while no factory is registered.
RasterOutput* CreateRasterOutput();
// Document versions: below the first the pixels are stored as a raw packed bitmap, from it encoded.
inline constexpr std::int32_t kRasterEncodedVersion = 0x06000041;
// The format code of encoded pixels: PNG.
inline constexpr int kRasterFormatPng = 4;

// Draws a raster engine's image through a raster drawing tool, in blocks.
class BitmapDrawerGDI : public BitmapDrawer {
public:
    explicit BitmapDrawerGDI(GrDrawGDI& tool) : tool_(&tool) {}
    BitmapDrawerGDI(const BitmapDrawerGDI&) = default;
    bool IsContextData() const override { return false; }
    void FlushContextData() override {}
    void UpdateBitmap(const RasterOutput& raster, COLORREF transparent) override;
    void RenderBitmap(float x, float y, float width, float height, float angle, COLORREF colour,
                      const outside::quetra::QgRegion* clip, bool yDown) const override;
    bool IsNeedPrepare() const override { return true; }
    bool IsNeedUpdate() const override { return raster_ == nullptr; }
    GrDraw* GetOwnerTool() const override { return tool_; }
    virtual bool NeedPrepare() const { return false; }

private:
    void CalcSplitParam(int& columns, int& rows, int& width, int& height) const;
    GrDrawGDI* tool_;
    const RasterOutput* raster_ = nullptr;
    COLORREF transparent_ = 0xFF000000u;
};

// A drawer for a raster tool, null for any other tool; the caller deletes it through
// GrDraw::DeleteBitmapDrawer.
BitmapDrawer* NewBitmapDrawerGDI(GrDraw& tool);

class CSRaster {
public:
    // Angles closer than this count as equal, and one below it as no rotation.
    static constexpr double AngleEps = 0.00175;
    struct ForReading {};

    explicit CSRaster(const char16_t* path);
    CSRaster(const CSRaster& other);
    CSRaster(HBITMAP image, HBITMAP mask);
    explicit CSRaster(const TDib& dib);
    // Empty and valid, to be read.
    explicit CSRaster(ForReading);
    // A copy of the other's image and state; each raster owns its engine, bitmaps and drawer.
    CSRaster& operator=(const CSRaster& other);
    virtual ~CSRaster();

    bool LoadRaster(const char16_t* path, int& error);
    bool IsValidRaster(int* error = nullptr) const;
    TSize GetRasterSize() const;
    TSize GetSourceSize() const;
    bool RasterSaveAs(const char16_t* path);
    unsigned long GetImageType() const;
    TDib* CreateTDIB(bool a, bool b, int part) const;
    bool IsEqualRaster(const CSRaster& other) const;
    long GetMaxColors() const;
    bool PaintDC(GDC& dc, double angle, const RECT& whole, const RECT* part, COLORREF transparent);
    bool PaintDC(GrDraw& tool, double angle, const RECT& whole, const RECT* part, COLORREF transparent);
    void SetTransparentColor(COLORREF colour);
    COLORREF GetTransparentColor() const { return transparent_; }
    // Mirrors the image about its horizontal axis.
    void HMirrorData();
    void Read(outside::ornil1::reader& in);
    void Write(outside::ornil1::writer& out) const;
    // Through a drawer kept between calls (remade when the tool changes or asks for it).
    void RenderRaster(GrDraw& tool, double x, double y, double width, double height, double angle, COLORREF colour,
                      const outside::quetra::QgRegion* clip, bool yDown);
    // Through a drawer made for this call; a raster tool gets the image rotated and colour-converted.
    void DrawRaster(GrDraw& tool, double x, double y, double width, double height, double angle, COLORREF colour,
                    COLORREF transparent, const outside::quetra::QgRegion* clip, bool yDown);

    // True when the (normalised) angle rotates the image; the rotated copy is set into the engine.
    bool PrepareAngle(double angle);
    double PreparedAngle() const { return angle_; }
    COLORREF PreparedColor() const { return colour_; }
    bool HasKeptImage() const { return image_ != nullptr; }
    const BitmapDrawer* Drawer() const { return drawer_; }
    RasterOutput* Engine() const { return engine_; }

private:
    void ClearGdiData();
    void FlushDrawData();
    void PrepareColor(COLORREF* = nullptr);
    bool UpdateDrawData(GrDraw& tool, COLORREF transparent);
    void copyImageFrom(const CSRaster& other);

    RasterOutput* engine_ = nullptr;
    TDib* image_ = nullptr;
    TDib* mask_ = nullptr;
    TDib* freeImage_ = nullptr;
    TDib* freeMask_ = nullptr;
    double angle_ = 0;
    COLORREF colour_ = 0xFF000000u;
    int valid_ = 0;
    int error_ = 0;
    BitmapDrawer* drawer_ = nullptr;
    COLORREF transparent_ = 0xFF000000u;
};

} // namespace ornil2
