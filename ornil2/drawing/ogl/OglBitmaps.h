#pragma once
// Rasters drawn through OpenGL: the bitmap drawer cuts a raster into tiles that fit the largest
// texture, makes each a texture once and renders the tiles through the tool's DrawTexture; the pixel
// buffer copies a rectangle of the frame buffer and hands it out as a bitmap.
#include <vector>

#include "ornil2/drawing/ogl/OglContext.h"

namespace ornil2 {

class BitmapDrawerGL : public BitmapDrawer {
public:
    // context may be null: textures are then bound directly and the limit asked each time.
    BitmapDrawerGL(GrDraw* tool, OglContext* context);
    ~BitmapDrawerGL() override;
    bool IsContextData() const override { return !tiles_.empty(); }
    void FlushContextData() override;
    void UpdateBitmap(const RasterOutput& raster, COLORREF transparent) override;
    void RenderBitmap(float x, float y, float width, float height, float angle, COLORREF colour,
                      const outside::quetra::QgRegion* clip, bool yDown) const override;
    bool IsNeedPrepare() const override { return false; }
    bool IsNeedUpdate() const override { return !(columns_ && rows_ && !tiles_.empty()); }
    GrDraw* GetOwnerTool() const override { return tool_; }

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    const std::vector<OglTexId*>& Tiles() const { return tiles_; }
    // The raster size the tiles were made from (after resampling).
    TSize PreparedSize() const { return prepared_; }

private:
    // rgba: the whole raster's 32-bit pixels, top row first, when its tiles take those; null otherwise.
    GLuint makeTile(const RasterOutput& raster, const std::uint8_t* rgba, int x, int y, int tw, int th) const;
    GLint maxTextureSize() const;

    GrDraw* tool_;
    OglContext* context_;
    std::vector<OglTexId*> tiles_;
    int columns_ = 0, rows_ = 0;
    TSize prepared_;
};

BitmapDrawer* NewBitmapDrawerOGL(GrDraw& tool);

class BufferPixelsGL : public BufferPixels {
public:
    // The rectangle (top-left (x, y) in window pixels) of the current frame buffer.
    BufferPixelsGL(GrDraw& tool, int x, int y, int width, int height);
    // A 24-bit bitmap of the pixels; null for an empty buffer.
    HBITMAP CreateBitmap(RasterDevice* device) const override;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows bottom first, blue, green, red, each padded to 4 bytes.
    const std::vector<unsigned char>& Pixels() const { return pixels_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

BufferPixels* NewBufferPixelsOGL(GrDraw& tool, int x, int y, int width, int height);

} // namespace ornil2
